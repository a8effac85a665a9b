/*
 * Keeps a part's shared slots and spreads changes through them. Templates supply slots, subscriber
 * names and links; BindSubscribers then turns the names into callbacks, and from there a write to
 * a slot runs its callbacks synchronously. Links and LinkModule compute new values from holders
 * and store them through SetFloatValue, so one change can set off further writes before the first
 * returns.
 */
#include "parts/values_module.h"

#include "parts/template_reader.h"
#include "platform/log/log.h"

namespace apo::parts {

void ValuesModule::Link::Recalculate() {
    const float v =
        operation == Type::Add ? a.FloatValue() + b.FloatValue() : a.FloatValue() * b.FloatValue();
    output.SetFloatValue(v);
}

FloatCallback ValuesModule::FloatMethod(std::string_view name) {
    if (name == "Recalculate") return [this](float v) { Recalculate(v); };
    return {};
}

// Names the outputs the method may change, without running it; an unknown method gives an empty
// list.
std::vector<const FloatValueHolder*> ValuesModule::HoldersWrittenBy(std::string_view method) {
    std::vector<const FloatValueHolder*> out;
    if (method == "Recalculate")
        for (const Link& l : links) out.push_back(&l.output);
    return out;
}

void ValuesModule::Recalculate(float) {
    // Order matters, since a link sees what earlier ones wrote. With slots 3 and 4, a first link
    // adding them stores 7, and a second doubling that result stores 14.
    for (std::size_t i = 0; i < links.size(); ++i) links[i].Recalculate();
}

void ValuesModule::Write(int index, float value) {
    if (index < 0 || index >= int(values.size())) return;
    Holder& h = values[std::size_t(index)];
    // Stored before the callbacks run, so a subscriber that reads the slot instead of its argument
    // gets the new value. Without bound subscribers the write ends here.
    h.floatValue = value;
    if (!h.hasValidDelegate) return;
    // By index: a subscriber may read other slots, never reshapes the lists during play.
    for (std::size_t i = 0; i < h.updateDelegate.size(); ++i) h.updateDelegate[i](value);
}

void ValuesModule::BindSubscribers() {
    for (Holder& h : values) {
        // Clearing first keeps a repeated binding from calling subscribers twice.
        h.updateDelegate.clear();
        for (const auto& ref : h.methodsHolder) {
            FloatCallback cb =
                ref.component ? ref.component->FloatMethod(ref.methodName) : FloatCallback{};
            if (!cb) {
                // A placeholder can't offer the method, so it is passed over without a warning.
                if (ref.component && ref.component->IsPlaceholder()) continue;
                log::Warning("values: slot '", h.name, "' names no method '", ref.methodName,
                             "' on ", ref.component ? ref.component->ClassName() : "nothing");
                continue;
            }
            h.updateDelegate.push_back(std::move(cb));
        }
    }
    // A second pass, so that all slots have their callbacks before any of them runs. On a first
    // binding, a callback that writes to a later slot only stores the number there, because that
    // slot's flag is still false; its own turn then hands the stored number on.
    for (Holder& h : values) {
        h.hasValidDelegate = !h.updateDelegate.empty();
        if (!h.hasValidDelegate) continue;
        for (std::size_t i = 0; i < h.updateDelegate.size(); ++i) h.updateDelegate[i](h.floatValue);
    }
}

bool ValuesModule::ReadTemplate(const json::Json& record, TemplateReader& reader,
                                std::string& error) {
    if (auto it = record.find("values"); it != record.end() && it->is_array()) {
        for (const auto& v : *it) {
            Holder h;
            h.name = json::GetString(v, "name", "");
            h.floatValue = json::GetFloat(v, "floatValue", 0);
            if (auto m = v.find("methods"); m != v.end() && m->is_array()) {
                for (const auto& ref : *m) {
                    // The component must resolve now, but the method name is only looked up in
                    // BindSubscribers, when a wrong one costs a warning and not the load.
                    Component* c = reader.ComponentAt(
                        ref.is_object() ? ref.value("component", json::Json()) : json::Json());
                    const std::string method = json::GetString(ref, "method", "");
                    if (!c || method.empty()) {
                        error = "values slot '" + h.name +
                                "' has a subscriber without a component or method";
                        return false;
                    }
                    h.methodsHolder.emplace_back(c, method);
                }
            }
            values.push_back(std::move(h));
        }
    }
    // Links come after the values because ReadHolder checks slot numbers against the slots already
    // loaded.
    if (auto it = record.find("links"); it != record.end() && it->is_array()) {
        for (const auto& l : *it) {
            Link link;
            const std::string op = json::GetString(l, "operation", "Add");
            if (op != "Add" && op != "Multiply") {
                error = "link operation '" + op + "' is neither Add nor Multiply";
                return false;
            }
            link.operation = op == "Add" ? Link::Type::Add : Link::Type::Multiply;
            if (!reader.ReadHolder(l, "a", link.a, error) ||
                !reader.ReadHolder(l, "b", link.b, error) ||
                !reader.ReadHolder(l, "output", link.output, error))
                return false;
            links.push_back(link);
        }
    }
    return true;
}

FloatCallback LinkModule::FloatMethod(std::string_view name) {
    if (name == "Calculate") return [this](float v) { Calculate(v); };
    return {};
}

void LinkModule::Calculate(float) {
    float v = In;
    for (std::size_t i = 0; i < modifiers.size(); ++i) {
        // A modifier without a matching type multiplies. With In 2, modifiers 3 and 4 and types
        // Add and Multiply, v goes 2, 5, 20.
        const bool add = i < types.size() && types[i] == Type::Add;
        v = add ? v + modifiers[i].FloatValue() : v * modifiers[i].FloatValue();
    }
    // Written once at the end, so subscribers of a shared slot never see intermediate results.
    Out.SetFloatValue(v);
}

bool LinkModule::ReadTemplate(const json::Json& record, TemplateReader& reader,
                              std::string& error) {
    In = json::GetFloat(record, "In", 0);
    if (auto it = record.find("modifiers"); it != record.end() && it->is_array()) {
        for (const auto& m : *it) {
            FloatValueHolder h;
            if (!reader.ReadHolderValue(m, h, error)) return false;
            modifiers.push_back(h);
        }
    }
    if (auto it = record.find("types"); it != record.end() && it->is_array()) {
        for (const auto& t : *it) {
            const std::string s = t.is_string() ? t.get<std::string>() : "";
            if (s != "Add" && s != "Multiply") {
                error = "link type '" + s + "' is neither Add nor Multiply";
                return false;
            }
            types.push_back(s == "Add" ? Type::Add : Type::Multiply);
        }
    }
    return reader.ReadHolder(record, "Out", Out, error);
}

}  // namespace apo::parts
