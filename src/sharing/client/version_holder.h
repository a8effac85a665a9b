#pragma once
// This client's versions and their comparison with what the master-info document announces.

#include <string_view>

namespace apo::sharing {

struct VersionHolder {
    static constexpr std::string_view SharingVersion = "0.5";
    static constexpr std::string_view ProtocolVersion = "1.0";
    static constexpr std::string_view ClientVersion = "1.35";

    // Compares dot-separated numbers component by component over the components both have: 1
    // when subject is newer, -1 when older, 0 when equal ("1.0" equals "1" and "1.0.5"). A
    // component that is not a whole number makes the versions differ (-1, "please update")
    // unless it is the same text on both sides.
    static int CompareVersion(std::string_view subject, std::string_view toCompareTo);
};

}  // namespace apo::sharing
