#pragma once
// Strict readers for the authored catalogue records: every fault is reported with the path of
// the member at fault ("areas[1].size: ..."). Internal to the build library.

#include <string>
#include <string_view>
#include <vector>

#include "design/part_art.h"
#include "design/part_data.h"
#include "platform/json/json.h"

namespace apo::design::detail {

class Reader {
  public:
    explicit Reader(std::string* error) : error_(error) {}

    bool Fail(const std::string& where, const std::string& why);
    std::string* error() const { return error_; }

    // Absent members keep out; present ones must have the right type.
    bool Number(const json::Json& o, std::string_view key, float& out, const std::string& where);
    bool Int(const json::Json& o, std::string_view key, int& out, const std::string& where);
    bool Bool(const json::Json& o, std::string_view key, bool& out, const std::string& where);
    bool String(const json::Json& o, std::string_view key, std::string& out,
                const std::string& where);
    // [x, y]
    bool Vector(const json::Json& o, std::string_view key, engine::Vec2& out,
                const std::string& where);
    bool VectorValue(const json::Json& v, engine::Vec2& out, const std::string& where);
    bool IntList(const json::Json& o, std::string_view key, std::vector<int>& out,
                 const std::string& where);
    // "#rrggbb" or "#rrggbbaa"
    bool Color(const json::Json& v, ArtColor& out, const std::string& where);
    // Array member: absent gives nullptr and true.
    bool List(const json::Json& o, std::string_view key, const json::Json*& out,
              const std::string& where);

    bool Node(const json::Json& v, ArtNode& out, const std::string& where, int depth);
    bool Shape(const json::Json& v, ArtShape& out, const std::string& where);

  private:
    std::string* error_;
};

std::string Member(const std::string& where, std::string_view key);
std::string Index(const std::string& where, std::size_t i);

}  // namespace apo::design::detail
