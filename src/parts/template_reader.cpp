/*
 * Turns the references in a part template's records into live links: components, value holders
 * bound to a shared slot, and event callbacks. ReadHolder finds a key and leaves its value to
 * ReadHolderValue, while ReadEvent resolves its targets through ComponentAt. An absent key counts
 * as success and leaves the output as it was; a malformed entry returns false with a message in
 * error.
 */
#include "parts/template_reader.h"

#include <cmath>

#include "parts/part.h"
#include "parts/values_module.h"

namespace apo::parts {

Component* TemplateReader::ComponentAt(const json::Json& ref) const {
    if (ref.is_string() && (ref == "Part" || ref == "part")) return &part_;
    if (ref.is_number_integer()) {
        const auto i = ref.get<long long>();
        if (i >= 0 && i < (long long)modules_.size()) return modules_[std::size_t(i)];
    }
    return nullptr;
}

bool TemplateReader::ReadHolder(const json::Json& record, std::string_view key,
                                FloatValueHolder& out, std::string& error) const {
    if (!record.is_object()) return true;
    auto it = record.find(std::string(key));
    if (it == record.end()) return true;
    if (!ReadHolderValue(*it, out, error)) {
        error = std::string(key) + ": " + error;
        return false;
    }
    return true;
}

bool TemplateReader::ReadHolderValue(const json::Json& value, FloatValueHolder& out,
                                     std::string& error) const {
    if (value.is_number()) {
        const double d = value.get<double>();
        if (!std::isfinite(d)) {
            error = "value is not a finite number";
            return false;
        }
        out = FloatValueHolder(float(d));
        return true;
    }
    if (!value.is_object()) {
        error = "value must be a number or an object";
        return false;
    }
    // "slot" takes precedence over "value": when both are given, the number only becomes the local
    // fallback set below.
    if (value.contains("slot")) {
        const int slot = json::GetInt(value, "slot", -1);
        ValuesModule* holder = nullptr;
        if (value.contains("module")) {
            const int m = json::GetInt(value, "module", -1);
            // A missing, negative or too large index leaves holder null, and so does a module of
            // another type; both end in the error below.
            if (m >= 0 && m < int(modules_.size()))
                holder = dynamic_cast<ValuesModule*>(modules_[std::size_t(m)]);
        } else {
            for (Module* m : modules_)
                if ((holder = dynamic_cast<ValuesModule*>(m))) break;
        }
        if (!holder) {
            error = "slot reference names no ValuesModule of this part";
            return false;
        }
        // The count covers the slots loaded so far, so the ValuesModule must have read its values
        // before this field is read. With three slots loaded, 2 passes and 3 fails.
        if (slot < 0 || slot >= int(holder->values.size())) {
            error = "slot " + std::to_string(slot) + " is out of range (the ValuesModule has " +
                    std::to_string(holder->values.size()) + ", listed before this module)";
            return false;
        }
        out = FloatValueHolder();
        out.useExternalReference = true;
        out.valuesHolder = holder;
        out.index = slot;
        out.localFloat = json::GetFloat(value, "value", 0);
        return true;
    }
    out = FloatValueHolder(json::GetFloat(value, "value", 0));
    return true;
}

bool TemplateReader::ReadEvent(const json::Json& record, std::string_view key,
                               std::vector<std::function<void()>>& out, std::string& error) const {
    if (!record.is_object()) return true;
    auto it = record.find(std::string(key));
    if (it == record.end()) return true;
    if (!it->is_array()) {
        error = std::string(key) + " must be a list of calls";
        return false;
    }
    // Calls are appended one by one, so when a later one fails, out keeps those before it.
    for (const auto& call : *it) {
        Component* c =
            call.is_object() ? ComponentAt(call.value("component", json::Json())) : nullptr;
        const std::string method = json::GetString(call, "method", "");
        if (!c || method.empty()) {
            error = std::string(key) + ": a call needs a component of this part and a method";
            return false;
        }
        const float argument = json::GetFloat(call, "argument", 0);
        // Method and argument are captured by value because the callback outlives this loop. The
        // component is a raw pointer and must live as long as the callback; a method name it
        // doesn't know makes the call do nothing.
        out.push_back([c, method, argument] {
            if (auto f = c->EventMethod(method, argument)) f();
        });
    }
    return true;
}

}  // namespace apo::parts
