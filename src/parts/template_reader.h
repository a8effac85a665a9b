#pragma once
// Reads the references inside a part template's module records: value fields that point at a
// ValuesModule slot, and subscribers that name a component of the same part.
//
// A value field is written as a number (kept locally), {"value": v}, or {"slot": i} with an
// optional "module": m (index of a ValuesModule among the part's modules; the first one when
// absent). A component is "Part" or a module index.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json.h"

namespace apo::parts {

class Component;
class Module;
class Part;
class ValuesModule;
struct FloatValueHolder;

class TemplateReader {
  public:
    TemplateReader(Part& part, const std::vector<Module*>& modules)
        : part_(part), modules_(modules) {}

    Component* ComponentAt(const json::Json& ref) const;
    // The component a reference names when it is a T, else none with the error "<key> names
    // something that is not a <typeName> of this part".
    template <typename T>
    T* ComponentAs(const json::Json& ref, std::string_view key, std::string_view typeName,
                   std::string& error) const {
        T* typed = dynamic_cast<T*>(ComponentAt(ref));
        if (!typed)
            error = std::string(key) + " names something that is not a " + std::string(typeName) +
                    " of this part";
        return typed;
    }
    // record[key], when present, as a list of references to Ts, appended to out; false with the
    // error when it is no list or names something that is not a T.
    template <typename T>
    bool ComponentListAs(const json::Json& record, std::string_view key, std::string_view typeName,
                         std::vector<T*>& out, std::string& error) const {
        auto it = record.find(key);
        if (it == record.end()) return true;
        if (!it->is_array()) {
            error = std::string(key) + " must be a list of module indices";
            return false;
        }
        for (const auto& ref : *it) {
            T* typed = ComponentAs<T>(ref, key, typeName, error);
            if (!typed) return false;
            out.push_back(typed);
        }
        return true;
    }
    // Reads record[key] when present; an absent member keeps out as it is.
    bool ReadHolder(const json::Json& record, std::string_view key, FloatValueHolder& out,
                    std::string& error) const;
    bool ReadHolderValue(const json::Json& value, FloatValueHolder& out, std::string& error) const;
    // An authored event: [{"component": "Part" | index, "method": name, "argument": number}].
    // Each call finds its method when it runs, so any module may be named.
    bool ReadEvent(const json::Json& record, std::string_view key,
                   std::vector<std::function<void()>>& out, std::string& error) const;

  private:
    Part& part_;
    const std::vector<Module*>& modules_;
};

}  // namespace apo::parts
