/*
 * Checks the module records of a part template against the rules of their types. CheckModules
 * makes a Checker, whose Run goes through the records in list order and hands each to Module, a
 * chain of branches over type names. Module calls small helpers for numbers, slots, module
 * references, picture paths, calls and curves. Run sets index_ and where_ before each record;
 * Holder uses the first to judge slot order and Fail the second to name the place. The first false
 * ends the run.
 */
#include "design/module_check.h"

#include <algorithm>
#include <cmath>

#include "design/module_values.h"

namespace apo::design::detail {

namespace {

const json::Json* Find(const json::Json& o, std::string_view key) {
    if (!o.is_object()) return nullptr;
    auto it = o.find(std::string(key));
    return it == o.end() ? nullptr : &*it;
}

// Keeps references to the part and its template, so it must not outlive them. index_ and where_
// describe the record being checked and have no meaning outside Run.
class Checker {
  public:
    Checker(const PartData& part, std::string* error)
        : part_(part), t_(*part.partTemplate), error_(error) {}

    bool Run() {
        for (std::size_t i = 0; i < t_.modules.size(); ++i) {
            index_ = i;
            where_ = "template.modules[" + std::to_string(i) + "] (" + t_.modules[i].type + ")";
            if (!Module(t_.modules[i])) return false;
        }
        return true;
    }

  private:
    // A null error_ still makes the check fail, only without text. Otherwise the message is
    // replaced, not added to, so a caller can restate a fault more exactly. It reads like
    // "template.modules[2] (TorqueModule).torque: is missing".
    bool Fail(std::string_view key, const std::string& why) {
        if (!error_) return false;
        std::string text = where_;
        if (!key.empty()) text.append(".").append(key);
        text.append(": ").append(why);
        *error_ = std::move(text);
        return false;
    }

    // A value field: a number, {"value": v} or {"slot": i[, "module": m]} naming a slot of a
    // ValuesModule listed before this module.
    bool Holder(const json::Json& record, std::string_view key, bool required = false,
                bool positive = false) {
        // The form and the slot reference are checked first, then the number they lead to, so the
        // message names the nearest cause. positive is tested on the value TemplateFloat finds,
        // whichever form gave it.
        const json::Json* v = Find(record, key);
        if (!v) return required ? Fail(key, "is missing") : true;
        if (v->is_object() && v->contains("slot")) {
            const json::Json& slot = (*v)["slot"];
            // Starts one past the last index, meaning no module found; without a "module" member
            // the first ValuesModule in the list is taken.
            std::size_t m = t_.modules.size();
            if (const json::Json* module = Find(*v, "module")) {
                if (!module->is_number_integer()) return Fail(key, "module must be an index");
                m = std::size_t(std::max<long long>(0, module->get<long long>()));
            } else {
                for (std::size_t j = 0; j < t_.modules.size(); ++j)
                    if (t_.modules[j].type == "ValuesModule") {
                        m = j;
                        break;
                    }
            }
            // For a FlowModule at index 1, a ValuesModule at 0 passes and one at 2 is refused. A
            // ValuesModule is exempt, so its links may name its own slots.
            if (m >= index_ && t_.modules[index_].type != "ValuesModule")
                return Fail(key, "names no ValuesModule listed before this module");
            // The size test must stand before the index into modules: a ValuesModule skips the
            // refusal above, so m may still be past the end.
            if (m >= t_.modules.size() || t_.modules[m].type != "ValuesModule")
                return Fail(key, "names no ValuesModule");
            const json::Json* values = Find(t_.modules[m].record, "values");
            // With 3 values, slots 0 to 2 pass. A ValuesModule can name a later one that Run has
            // not reached yet, so the values list cannot be taken for granted.
            if (!slot.is_number_integer() || !values || slot.get<long long>() < 0 ||
                slot.get<long long>() >= (long long)values->size())
                return Fail(key, "slot is out of range");
        } else if (!v->is_number() && !(v->is_object() && v->contains("value"))) {
            return Fail(key, "must be a number, {\"value\": v} or {\"slot\": i}");
        }
        const auto value = TemplateFloat(t_, *v);
        if (!value) return Fail(key, "has no finite value");
        if (positive && !(*value > 0)) return Fail(key, "must be above 0");
        return true;
    }

    // Unlike Holder, this takes only a plain number, and a missing member fails as well.
    bool Positive(const json::Json& record, std::string_view key) {
        const json::Json* v = Find(record, key);
        if (!v || !v->is_number() || !(v->get<double>() > 0))
            return Fail(key, "must be a number above 0");
        return true;
    }

    bool NumberAtLeast(const json::Json& record, std::string_view key, double min, bool required) {
        const json::Json* v = Find(record, key);
        if (!v) return required ? Fail(key, "is missing") : true;
        if (!v->is_number() || !(v->get<double>() >= min))
            return Fail(key, "must be a number of at least " + FloatText(float(min)));
        return true;
    }

    // Unlike a slot in Holder, the module may stand anywhere in the list, even after this one. The
    // range test must come first, as the type is read through the index. An empty type accepts any
    // module.
    bool ModuleRef(const json::Json& v, std::string_view key, std::string_view type) {
        if (!v.is_number_integer() || v.get<long long>() < 0 ||
            v.get<long long>() >= (long long)t_.modules.size())
            return Fail(key, "must be the index of a module of this part");
        if (!type.empty() && t_.modules[std::size_t(v.get<long long>())].type != type)
            return Fail(key, "must name a " + std::string(type));
        return true;
    }

    bool ModuleRefMember(const json::Json& record, std::string_view key, std::string_view type,
                         bool required) {
        const json::Json* v = Find(record, key);
        if (!v) return required ? Fail(key, "is missing") : true;
        return ModuleRef(*v, key, type);
    }

    bool ModuleRefList(const json::Json& record, std::string_view key, std::string_view type,
                       bool nonEmpty) {
        const json::Json* v = Find(record, key);
        if (!v || !v->is_array() || (nonEmpty && v->empty()))
            return Fail(key, nonEmpty ? "must list at least one module" : "must be a list");
        for (const auto& e : *v)
            if (!ModuleRef(e, key, type)) return false;
        return true;
    }

    bool Path(const json::Json& record, std::string_view key, bool required) {
        const json::Json* v = Find(record, key);
        if (!v) return required ? Fail(key, "is missing") : true;
        std::vector<int> path;
        if (!v->is_array()) return Fail(key, "must be a list of child indices");
        for (const auto& e : *v) {
            if (!e.is_number_integer()) return Fail(key, "must be a list of child indices");
            // Clamping before the cast keeps a huge index from wrapping into a small int, while a
            // negative one stays negative as -1 for ByPath to judge.
            path.push_back(int(std::clamp<long long>(e.get<long long>(), -1, 100000)));
        }
        if (!t_.visual.ByPath(path)) return Fail(key, "leads to no node of the picture");
        return true;
    }

    // [{"component": "Part" | module index, "method": name}, ...]
    bool Event(const json::Json& record, std::string_view key) {
        const json::Json* v = Find(record, key);
        if (!v) return true;
        if (!v->is_array()) return Fail(key, "must be a list of calls");
        for (const auto& call : *v) {
            const json::Json* c = Find(call, "component");
            const json::Json* m = Find(call, "method");
            if (!c || !m || !m->is_string())
                return Fail(key, "a call needs a component and a method");
            // Either the text "Part" or a module index is accepted. The empty type lets the index
            // name any kind of module, and ModuleRef words the error.
            if (!(c->is_string() && *c == "Part") && !ModuleRef(*c, key, "")) return false;
        }
        return true;
    }

    bool Curve(const json::Json& v, std::string_view key) {
        if (!v.is_array() || v.empty()) return Fail(key, "must be a list of [time, value] keys");
        // Far below ordinary key times, so the first key passes the test; from there equal times
        // fail too, as in 0, 0.5, 0.5.
        double last = -1e30;
        for (const auto& k : v) {
            if (!k.is_array() || k.size() != 2 || !k[0].is_number() || !k[1].is_number())
                return Fail(key, "must be a list of [time, value] keys");
            if (!(k[0].get<double>() > last)) return Fail(key, "key times must increase");
            last = k[0].get<double>();
        }
        return true;
    }

    bool Module(const PartData::ModuleRecord& m) {
        const json::Json& r = m.record;
        const auto& types = KnownModuleTypes();
        // Unknown names stop here because the chain below has no final else: a type added to
        // KnownModuleTypes without a branch of its own passes on its name alone.
        if (std::find(types.begin(), types.end(), m.type) == types.end())
            return Fail("type", "'" + m.type + "' is not a module type");
        if (m.type == "ValuesModule") {
            const json::Json* values = Find(r, "values");
            if (!values || !values->is_array()) return Fail("values", "must be a list of slots");
            for (const auto& slot : *values) {
                const json::Json* f = Find(slot, "floatValue");
                if (f && !f->is_number()) return Fail("values", "floatValue must be a number");
                if (!Event(slot, "methods")) return false;
            }
            if (const json::Json* links = Find(r, "links")) {
                if (!links->is_array()) return Fail("links", "must be a list");
                for (const auto& link : *links) {
                    const std::string op = json::GetString(link, "operation", "Add");
                    if (op != "Add" && op != "Multiply")
                        return Fail("links", "operation must be Add or Multiply");
                    if (!Holder(link, "a", true) || !Holder(link, "b", true) ||
                        !Holder(link, "output", true))
                        return false;
                }
            }
        } else if (m.type == "LinkModule") {
            const json::Json* mods = Find(r, "modifiers");
            if (mods && !mods->is_array()) return Fail("modifiers", "must be a list");
            if (!Holder(r, "Out", true)) return false;
        } else if (m.type == "ResourceModule") {
            const std::string type = json::GetString(r, "resourceType", "");
            if (ResourceNameKey(type).empty())
                return Fail("resourceType", "must be Fuel, SolidFuel or Power");
            if (!NumberAtLeast(r, "resourceSpace", 0, true) || !Holder(r, "resourceAmount", true))
                return false;
            // Both members are known to be present here. The amount may come from a slot, so its
            // resolved value is compared: in a space of 50, 50 passes and 60 fails. The fallback
            // -1 lies outside the range and fails as well.
            const float amount = TemplateFloat(t_, m, "resourceAmount").value_or(-1);
            if (amount < 0 || amount > json::GetFloat(r, "resourceSpace", 0))
                return Fail("resourceAmount", "must lie between 0 and resourceSpace");
        } else if (m.type == "FlowModule") {
            if (ResourceNameKey(json::GetString(r, "resourceType", "")).empty())
                return Fail("resourceType", "must be Fuel, SolidFuel or Power");
            const std::string flow = json::GetString(r, "flowType", "");
            if (flow != "Negative" && flow != "Positive")
                return Fail("flowType", "must be Negative or Positive");
            // flowPerSecond may be zero or negative, while maxFlow must be above 0.
            if (!Holder(r, "flowPerSecond", true) || !Holder(r, "maxFlow", true, true) ||
                !Event(r, "onStateChange"))
                return false;
        } else if (m.type == "EngineModule") {
            // An engine without a cover path counts as covered: it could never be ignited.
            if (!Positive(r, "thrust") || !Holder(r, "consumption", true, true) ||
                !Holder(r, "throttle", true) ||
                !ModuleRefList(r, "resourceSources", "FlowModule", true) ||
                !Path(r, "interstagePath", true) ||
                !ModuleRefMember(r, "nozzleMove", "MoveModule", false))
                return false;
            // Path has passed with required set, so the member exists and is a list, and the
            // pointer needs no test. An empty list is refused separately, as Path has no rule of
            // its own against one.
            const json::Json* path = Find(r, "interstagePath");
            if (path->empty()) return Fail("interstagePath", "must name the cover node");
        } else if (m.type == "RcsModule") {
            if (!Positive(r, "thrust") || !Positive(r, "resourceConsuption") ||
                !NumberAtLeast(r, "torqueAngle", 0, true) ||
                !NumberAtLeast(r, "directionAngle", 0, true) ||
                !ModuleRefMember(r, "effect", "MoveModule", true) || !Path(r, "thrustNode", true))
                return false;
        } else if (m.type == "TorqueModule") {
            if (!Holder(r, "torque", true)) return false;
        } else if (m.type == "SeparatorModule") {
            // Only the form is checked; either component may be negative or 0.
            const json::Json* f = Find(r, "separationForce");
            if (!f || !f->is_array() || f->size() != 2 || !(*f)[0].is_number() ||
                !(*f)[1].is_number())
                return Fail("separationForce", "must be [x, y]");
            if (!Event(r, "onSeparate")) return false;
        } else if (m.type == "FairingModule") {
            if (!Path(r, "front", true) || !Path(r, "back", true) ||
                !NumberAtLeast(r, "pushForce", 0, true))
                return false;
            // These indices count the part's attachmentSurfaces, not the template's modules, so
            // ModuleRef does not fit: with 4 surfaces, 0 to 3 pass. An empty list is allowed.
            for (const char* key : {"leftJoints", "rightJoints"}) {
                const json::Json* list = Find(r, key);
                if (!list || !list->is_array())
                    return Fail(key, "must be a list of surface indices");
                for (const auto& s : *list)
                    if (!s.is_number_integer() || s.get<long long>() < 0 ||
                        s.get<long long>() >= (long long)part_.attachmentSurfaces.size())
                        return Fail(key, "names a surface this part does not have");
            }
        } else if (m.type == "ParachuteModule") {
            if (!Positive(r, "maxDeployVelocity") || !Positive(r, "minDeployHeight") ||
                !NumberAtLeast(r, "drag", 0, true) ||
                !ModuleRefMember(r, "moveModule", "MoveModule", true) ||
                !Path(r, "parachute", true))
                return false;
            // Curve has already written its message when it fails, so only an absent curve needs
            // one here.
            const json::Json* curve = Find(r, "dragCurve");
            if (!curve || !Curve(*curve, "dragCurve"))
                return curve ? false : Fail("dragCurve", "is missing");
        } else if (m.type == "DockingPortModule") {
            if (!Positive(r, "pullDistance") || !Positive(r, "pullForce") ||
                !Positive(r, "dockDistance"))
                return false;
        } else if (m.type == "LandingLegModule") {
            // The floor of -1e9 lets closed and open be negative, so this mainly makes sure that
            // both are present and are numbers.
            if (!ModuleRefMember(r, "moveModule", "MoveModule", true) ||
                !NumberAtLeast(r, "closed", -1e9, true) || !NumberAtLeast(r, "open", -1e9, true))
                return false;
        } else if (m.type == "WheelModule") {
            if (!ModuleRefList(r, "resourceSources", "FlowModule", true) ||
                !Holder(r, "throttle", true))
                return false;
            const json::Json* wheel = Find(r, "wheel");
            if (!wheel || !wheel->is_object()) return Fail("wheel", "must describe the wheel");
            // Positive reports the bare key, so the second Fail writes over it with "wheel.power"
            // and the like.
            for (const char* key : {"power", "traction", "maxAngularVelocity", "wheelSize"})
                if (!Positive(*wheel, key))
                    return Fail(std::string("wheel.") + key, "must be above 0");
            if (!Path(*wheel, "node", true)) return false;
        } else if (m.type == "MoveModule") {
            // time and targetTime may come from slots and have no lower bound; animationTime must
            // be a plain number above 0.
            if (!Holder(r, "time", true) || !Holder(r, "targetTime", true) ||
                !Positive(r, "animationTime"))
                return false;
            const json::Json* elements = Find(r, "animationElements");
            if (elements && !elements->is_array())
                return Fail("animationElements", "must be a list");
            static const std::vector<std::string_view> kinds = {
                "RotationZ",   "Scale",      "Position", "CenterOfMass", "CenterOfDrag",
                "SpriteColor", "ImageColor", "Active",   "Inactive",     "SoundVolume"};
            // The list is optional, and so are node, X and Y in each element, but type is not. A
            // member that is present must still lead to a node or hold a valid curve.
            if (elements)
                for (const auto& e : *elements) {
                    const std::string type = json::GetString(e, "type", "");
                    if (std::find(kinds.begin(), kinds.end(), type) == kinds.end())
                        return Fail("animationElements", "'" + type + "' is not an animation type");
                    if (!Path(e, "node", false)) return false;
                    for (const char* key : {"X", "Y"})
                        if (const json::Json* c = Find(e, key); c && !Curve(*c, key)) return false;
                }
        }
        return true;
    }

    const PartData& part_;
    const PartData::Template& t_;
    std::string* error_;
    std::size_t index_ = 0;
    std::string where_;
};

}  // namespace

bool CheckModules(const PartData& part, std::string* error) {
    // A part without a template has no modules to check and passes. The test must come before
    // Checker is built, since its constructor dereferences the pointer.
    if (!part.partTemplate) return true;
    return Checker(part, error).Run();
}

}  // namespace apo::design::detail
