#pragma once
// UTF-8 checks for text that crosses the network.

#include <string>
#include <string_view>

namespace apo::net {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);
// The text with every byte that is not part of a well-formed sequence replaced by U+FFFD.
std::string RepairUtf8(std::string_view text);

}  // namespace apo::net
