/*
 * Builds a part from its definition in a fixed order: mass and colliders, then empty modules, then
 * their template records, and last the wiring of shared values. Wiring adds subscribers to the
 * value slots and then walks from slot to slot through the methods that write further slots,
 * refusing any loop. A failure at any step discards the part and reports a reason if the caller
 * gave a place for it.
 */
#include "parts/part_template.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "parts/module_registry.h"
#include "parts/template_reader.h"
#include "parts/values_module.h"

namespace apo::parts {
namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast matters because tolower is undefined for negative char values.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Gives null for a holder that has its own plain value. The pointer goes into the values vector,
// so that vector must not be resized while slots are in use.
ValuesModule::Holder* SlotOf(const FloatValueHolder& h) {
    return h.RefersToHolder() ? &h.valuesHolder->values[std::size_t(h.index)] : nullptr;
}

// A null component matches any subscriber with that method name.
bool HasSubscriber(const ValuesModule::Holder& slot, const Component* c, std::string_view method) {
    return std::any_of(slot.methodsHolder.begin(), slot.methodsHolder.end(), [&](const auto& r) {
        return (!c || r.component == c) && r.methodName == method;
    });
}

// Boxes and polygons are both built from their corner points; only circles keep a shape of their
// own.
physics::Collider ToCollider(const PartData::Collider& c) {
    switch (c.kind) {
        case PartData::Collider::Kind::Circle:
            return physics::Collider::Circle(c.center, c.radius);
        case PartData::Collider::Kind::Box:
        case PartData::Collider::Kind::Polygon:
            break;
    }
    return physics::Collider::Polygon(c.points);
}

}  // namespace

bool WireSubscribers(Part& part, std::string* error) {
    std::vector<Component*> components{&part};
    for (const auto& m : part.modules) components.push_back(m.get());

    // Value fields subscribe the methods of their component with the same name.
    for (const auto& m : part.modules) {
        for (auto [field, holder] : m->FloatFields()) {
            ValuesModule::Holder* slot = SlotOf(*holder);
            if (!slot) continue;
            // A field "thrust" that refers to a slot would subscribe a method "Thrust" of the same
            // module. The subscriber check keeps a method from being added twice when the template
            // already lists it or two fields share the slot.
            for (std::string_view method : m->FloatMethodNames())
                if (SameIgnoringCase(field, method) && !HasSubscriber(*slot, m.get(), method))
                    slot->methodsHolder.emplace_back(m.get(), std::string(method));
        }
    }
    for (const auto& m : part.modules) {
        if (auto* values = dynamic_cast<ValuesModule*>(m.get())) {
            for (const auto& link : values->links)
                for (const FloatValueHolder* in : {&link.a, &link.b})
                    if (ValuesModule::Holder* slot = SlotOf(*in);
                        slot && !HasSubscriber(*slot, nullptr, "Recalculate"))
                        slot->methodsHolder.emplace_back(values, "Recalculate");
        } else if (auto* link = dynamic_cast<LinkModule*>(m.get())) {
            // Gives each modifier a type. With three modifiers and one type given, the other two
            // become Multiply; surplus types are cut off.
            link->types.resize(link->modifiers.size(), LinkModule::Type::Multiply);
            for (const FloatValueHolder& mod : link->modifiers)
                if (ValuesModule::Holder* slot = SlotOf(mod);
                    slot && !HasSubscriber(*slot, link, "Calculate"))
                    slot->methodsHolder.emplace_back(link, "Calculate");
        }
    }

    // Loop check over slots: a slot's subscribers write other slots at once.
    std::map<const ValuesModule::Holder*, int> state;  // 1 on the path, 2 done
    std::vector<const ValuesModule::Holder*> path;
    // Depth-first walk that returns false at the first loop. If A writes B and B writes A, the
    // second visit to A finds state 1 and reports 'A' -> 'B' -> 'A'. A slot in state 2 has been
    // fully explored and is not walked again, so slots reached by several routes are no error.
    std::function<bool(const ValuesModule::Holder*)> visit = [&](const ValuesModule::Holder* slot) {
        int& s = state[slot];
        if (s == 2) return true;
        if (s == 1) {
            std::string loop;
            auto from = std::find(path.begin(), path.end(), slot);
            for (auto it = from; it != path.end(); ++it) loop += "'" + (*it)->name + "' -> ";
            if (error)
                *error =
                    "shared values feed back into themselves: " + loop + "'" + slot->name + "'";
            return false;
        }
        s = 1;
        path.push_back(slot);
        for (const auto& ref : slot->methodsHolder) {
            // A subscriber that is not a module, such as the part itself, ends the walk here.
            auto* m = dynamic_cast<Module*>(ref.component);
            if (!m) continue;
            for (const FloatValueHolder* written : m->HoldersWrittenBy(ref.methodName))
                if (const ValuesModule::Holder* next = SlotOf(*written); next && !visit(next))
                    return false;
        }
        path.pop_back();
        state[slot] = 2;
        return true;
    };
    // Starts from every slot, since a loop need not be reachable from the first one.
    for (const auto& m : part.modules)
        if (auto* values = dynamic_cast<ValuesModule*>(m.get()))
            for (const auto& slot : values->values)
                if (!visit(&slot)) return false;
    return true;
}

std::unique_ptr<Part> InstantiatePart(const PartData& definition, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<Part> {
        if (error) *error = "part " + definition.name + ": " + why;
        return nullptr;
    };
    const PartData::Template* t = definition.partTemplate.get();
    if (!t) return fail("no template");
    auto part = std::make_unique<Part>();
    part->partData = &definition;
    part->mass = t->mass;
    part->centerOfMass = {t->centerOfMass.x, t->centerOfMass.y, t->centerOfMass.z};
    part->centerOfDrag = t->centerOfDrag;
    // NaN has to be caught by isfinite, because comparing it with 0 is false.
    if (!std::isfinite(part->mass) || part->mass < 0)
        return fail("mass must be a number of at least 0");
    for (const auto& c : t->colliders) {
        Part::Collider collider;
        collider.shape = ToCollider(c);
        // Zero or less leaves the break velocity unset, which marks the shape as the part's own.
        if (c.breakVelocity > 0) collider.breakVelocity = c.breakVelocity;
        part->colliders.push_back(std::move(collider));
    }
    std::vector<Module*> modules;
    for (const auto& record : t->modules) {
        std::unique_ptr<Module> m = CreateModule(record.type);
        // An unknown type still gets a module, which keeps the modules at the same indexes as the
        // template records read below.
        if (!m) m = std::make_unique<PlaceholderModule>(record.type);
        m->part = part.get();
        modules.push_back(m.get());
        part->modules.push_back(std::move(m));
    }
    // Slots first, so that the other modules can name them.
    TemplateReader reader(*part, modules);
    // Pass 0 reads only values modules and pass 1 the rest. With an engine record at index 0 and a
    // values record at index 1, index 1 is read first.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < modules.size(); ++i) {
            const bool isValues = dynamic_cast<ValuesModule*>(modules[i]) != nullptr;
            if (isValues != (pass == 0)) continue;
            std::string why;
            const json::Json& record = t->modules[i].record;
            if (!record.is_object())
                return fail("module " + std::to_string(i) + " is not an object");
            if (!modules[i]->ReadTemplate(record, reader, why))
                return fail("module " + std::to_string(i) + " (" + t->modules[i].type +
                            "): " + why);
        }
    }
    std::string why;
    // Must come after both passes, because the holders refer to their slots only once the records
    // are read.
    if (!WireSubscribers(*part, &why)) return fail(why);
    return part;
}

}  // namespace apo::parts
