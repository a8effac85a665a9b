#pragma once
// JSON records. Every record is an ordered_json so members keep their declaration order on the
// wire and on disk. Readers take members by name, ignore unknown ones and keep defaults for absent
// ones. Numbers are written in shortest round-trip form with '.', and never as NaN or infinity.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace apo::json {

using Json = nlohmann::ordered_json;

// Serialises with non-finite numbers replaced by 0 (logged), so nothing unreadable is written.
std::string Dump(const Json& value, int indent = -1);

// Parses text; nullopt (and a logged reason in *error when given) on malformed input, depth
// beyond maxDepth, or text longer than maxBytes. Never throws.
std::optional<Json> Parse(std::string_view text, std::string* error = nullptr,
                          std::size_t maxBytes = 64u << 20, int maxDepth = 64);

// A single-precision value as the double with the same shortest decimal form, so 0.1f is
// written as 0.1 and not as 0.10000000149011612.
double FloatForJson(float value);

// True when every number in the tree is finite.
bool AllFinite(const Json& value);

// Readers for members of an object: the default when the member is absent or of the wrong type.
double GetDouble(const Json& object, std::string_view key, double fallback);
float GetFloat(const Json& object, std::string_view key, float fallback);
int GetInt(const Json& object, std::string_view key, int fallback);
bool GetBool(const Json& object, std::string_view key, bool fallback);
std::string GetString(const Json& object, std::string_view key, std::string_view fallback);

}  // namespace apo::json
