#pragma once
// Shared numbers between the modules of one part. A FloatValueHolder either keeps its value
// itself or points at a slot of the part's ValuesModule, which several fields of several
// modules may share; writing a shared slot calls its subscribers in their listed order.

#include <string>
#include <vector>

namespace apo::parts {

class ValuesModule;

struct FloatValueHolder {
    bool useExternalReference = false;
    float localFloat = 0;
    int index = -1;
    ValuesModule* valuesHolder = nullptr;

    FloatValueHolder() = default;
    explicit FloatValueHolder(float value) : localFloat(value) {}

    float FloatValue() const;
    // Equal values notify nobody; a shared slot calls its subscribers with the new value.
    void SetFloatValue(float value);
    // True when it names a slot that exists (a dangling reference reads and writes localFloat).
    bool RefersToHolder() const;
};

struct BoolValueHolder {
    bool boolValue = false;
};

// One entry of a module's saved values.
struct SaveVariable {
    FloatValueHolder* single = nullptr;
    std::vector<FloatValueHolder>* array = nullptr;
    BoolValueHolder* boolean = nullptr;

    static SaveVariable Of(FloatValueHolder& h) { return {&h, nullptr, nullptr}; }
    static SaveVariable Of(std::vector<FloatValueHolder>& a) { return {nullptr, &a, nullptr}; }
    static SaveVariable Of(BoolValueHolder& b) { return {nullptr, nullptr, &b}; }
};
using SaveVariables = std::vector<SaveVariable>;

// Float text that reads back to the same float on any platform and locale ('.' separator).
std::string FloatToSaveText(float value);
// Parses saved float text: the '.' form, and also the comma form that decimal-comma systems
// wrote. Non-finite or malformed text gives false.
bool ParseSaveFloat(const std::string& text, float& value);

}  // namespace apo::parts
