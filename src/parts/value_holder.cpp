/*
 * Reads and writes numbers that live either in the holder itself or in a ValuesModule slot, and
 * converts floats to and from save text. RefersToHolder makes that choice afresh on each access,
 * so reads and writes agree on the place.
 */
#include "parts/value_holder.h"

#include <charconv>
#include <cmath>

#include "parts/values_module.h"

namespace apo::parts {

bool FloatValueHolder::RefersToHolder() const {
    return useExternalReference && valuesHolder && index >= 0 &&
           index < int(valuesHolder->values.size());
}

float FloatValueHolder::FloatValue() const {
    if (RefersToHolder()) return valuesHolder->values[std::size_t(index)].floatValue;
    return localFloat;
}

void FloatValueHolder::SetFloatValue(float value) {
    // This check also ends notification loops: a subscriber that writes back the same number stops
    // here. NaN equals nothing, so it is written each time.
    if (FloatValue() == value) return;
    if (RefersToHolder()) {
        valuesHolder->Write(index, value);
        return;
    }
    localFloat = value;
}

std::string FloatToSaveText(float value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return "0";
    return std::string(buffer, end);
}

bool ParseSaveFloat(const std::string& text, float& value) {
    std::size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    std::string t = text.substr(b, e - b);
    // std::from_chars accepts no leading plus sign.
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    if (t.find('.') == std::string::npos) {
        const auto comma = t.find(',');
        // Only a lone comma is a decimal separator: "1,5" becomes 1.5, while "1,234,5" stays as it
        // is and is rejected below.
        if (comma != std::string::npos && t.find(',', comma + 1) == std::string::npos)
            t[comma] = '.';
    }
    if (t.empty()) return false;
    float parsed = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), parsed);
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

}  // namespace apo::parts
