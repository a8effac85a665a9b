/*
 * Writes and parses JSON text and reads single members out of parsed objects. Dump looks through
 * the tree for NaN and infinity, which JSON cannot express, and swaps them for 0 in a copy. Parse
 * puts a size check and a nesting check in front of the library's parser. The Get functions share
 * one lookup and give the fallback when the member is missing or of another type, so callers need
 * no checks of their own.
 */
#include "platform/json/json.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/log/log.h"

namespace apo::json {
namespace {

// Works in place and counts the changes. Iterating an object yields its member values, so objects
// and arrays take the same path; integers cannot be non-finite and are passed over.
int ReplaceNonFinite(Json& value) {
    int replaced = 0;
    if (value.is_number_float()) {
        if (!std::isfinite(value.get<double>())) {
            value = 0.0;
            ++replaced;
        }
    } else if (value.is_structured()) {
        for (auto& child : value) replaced += ReplaceNonFinite(child);
    }
    return replaced;
}

// Nesting depth found by scanning brackets outside strings, before handing text to the parser.
int NestingDepth(std::string_view text) {
    // The text [{"a":"]"}] gives 2, as the bracket inside the string does not count. An escaped
    // quote does not end a string.
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
            deepest = std::max(deepest, ++depth);
        else if (c == ']' || c == '}')
            --depth;
    }
    return deepest;
}

}  // namespace

std::string Dump(const Json& value, int indent) {
    // A clean tree is written without being copied. The replace handler puts U+FFFD where a string
    // holds invalid UTF-8; the library's default would throw.
    if (AllFinite(value)) return value.dump(indent, ' ', false, Json::error_handler_t::replace);
    Json copy = value;
    int replaced = ReplaceNonFinite(copy);
    log::Warning("json: ", replaced, " non-finite number(s) written as 0");
    return copy.dump(indent, ' ', false, Json::error_handler_t::replace);
}

std::optional<Json> Parse(std::string_view text, std::string* error, std::size_t maxBytes,
                          int maxDepth) {
    auto fail = [&](std::string reason) -> std::optional<Json> {
        if (error) *error = std::move(reason);
        return std::nullopt;
    };
    if (text.size() > maxBytes)
        return fail("text of " + std::to_string(text.size()) + " bytes is over the limit of " +
                    std::to_string(maxBytes));
    // Comes after the size check, which bounds this scan, and before the parse, so that too deep a
    // text never reaches the parser.
    if (NestingDepth(text) > maxDepth)
        return fail("nesting deeper than " + std::to_string(maxDepth));
    // With exceptions turned off, malformed text yields a discarded value instead of a throw.
    Json parsed = Json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded()) return fail("not valid JSON");
    return parsed;
}

double FloatForJson(float value) {
    if (!std::isfinite(value)) return value;
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return value;
    double result = value;
    // result already holds the widened value, and from_chars leaves it alone on failure.
    std::from_chars(buffer, end, result);
    return result;
}

bool AllFinite(const Json& value) {
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    if (value.is_structured()) {
        for (const auto& child : value)
            if (!AllFinite(child)) return false;
    }
    return true;
}

namespace {
const Json* Member(const Json& object, std::string_view key) {
    // Anything but an object has no named members, so it reads as if the member were absent.
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}
}  // namespace

double GetDouble(const Json& object, std::string_view key, double fallback) {
    const Json* m = Member(object, key);
    return m && m->is_number() ? m->get<double>() : fallback;
}

float GetFloat(const Json& object, std::string_view key, float fallback) {
    return static_cast<float>(GetDouble(object, key, fallback));
}

int GetInt(const Json& object, std::string_view key, int fallback) {
    const Json* m = Member(object, key);
    if (!m || !m->is_number()) return fallback;
    double d = m->get<double>();
    // Converting a double outside int's range is undefined, so 3e9 gives the fallback. A value in
    // range loses its fraction towards zero: 2.9 becomes 2 and -2.9 becomes -2.
    if (!std::isfinite(d) || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max())
        return fallback;
    return static_cast<int>(d);
}

bool GetBool(const Json& object, std::string_view key, bool fallback) {
    const Json* m = Member(object, key);
    return m && m->is_boolean() ? m->get<bool>() : fallback;
}

std::string GetString(const Json& object, std::string_view key, std::string_view fallback) {
    const Json* m = Member(object, key);
    return m && m->is_string() ? m->get<std::string>() : std::string(fallback);
}

}  // namespace apo::json
