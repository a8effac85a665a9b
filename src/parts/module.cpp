/*
 * Flattens a module's live values into strings and reads them back, with the order of
 * GetSaveVariables as the only key. Both directions use one slot for a single float or a boolean
 * and one per element for an array, so reordering or inserting a variable changes what existing
 * saves mean.
 */
#include "parts/module.h"

namespace apo::parts {

Module::Save::Save(std::string name, const SaveVariables& variablesToSave)
    : moduleName(std::move(name)) {
    for (const SaveVariable& v : variablesToSave) {
        if (v.single) {
            valuesList.push_back(FloatToSaveText(v.single->FloatValue()));
        } else if (v.array) {
            for (const FloatValueHolder& h : *v.array)
                valuesList.push_back(FloatToSaveText(h.FloatValue()));
        } else if (v.boolean) {
            valuesList.push_back(v.boolean->boolValue ? "True" : "False");
        }
    }
}

json::Json Module::Save::ToJson() const {
    json::Json j = json::Json::object();
    j["moduleName"] = moduleName;
    j["valuesList"] = json::Json::array();
    for (const std::string& s : valuesList) j["valuesList"].push_back(s);
    return j;
}

Module::Save Module::Save::FromJson(const json::Json& j) {
    Save s;
    s.moduleName = json::GetString(j, "moduleName", "");
    if (j.is_object()) {
        auto it = j.find("valuesList");
        // An entry that is not a string still takes a slot, so later values keep their positions.
        if (it != j.end() && it->is_array())
            for (const auto& e : *it)
                s.valuesList.push_back(e.is_string() ? e.get<std::string>() : std::string());
    }
    return s;
}

void Module::Load(const Save& loadedSave) {
    const std::vector<std::string>& list = loadedSave.valuesList;
    std::size_t k = 0;
    for (const SaveVariable& v : GetSaveVariables()) {
        if (v.single) {
            float value;
            if (k < list.size() && ParseSaveFloat(list[k], value)) v.single->SetFloatValue(value);
            // Advances even when the text was missing or unparsable, or later variables would read
            // the wrong slots.
            k += 1;
        } else if (v.array) {
            // The module's own array size decides how many slots are used. For a float, an array
            // of 3 and a boolean, the slots are 0, 1 to 3, and 4.
            const std::size_t n = v.array->size();
            for (std::size_t j = 0; j < n; ++j) {
                float value;
                if (k + j < list.size() && ParseSaveFloat(list[k + j], value))
                    (*v.array)[j].SetFloatValue(value);
            }
            k += n;
        } else if (v.boolean) {
            if (k < list.size()) v.boolean->boolValue = list[k] == "True";
            k += 1;
        }
    }
}

bool Module::ReadTemplate(const json::Json&, TemplateReader&, std::string&) {
    return true;
}

}  // namespace apo::parts
