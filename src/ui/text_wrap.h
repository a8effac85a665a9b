#pragma once
// Breaks a text into lines no wider than a width, for boxes of a fixed size (the dialog, the
// message line). Existing line breaks stay; "\r" is dropped. Lines break at spaces, and between
// any two characters of Chinese (or other wide) script, where no space is written; a word wider
// than the box is left whole (the renderer shrinks what still does not fit). Widths come from
// the caller's measure, in the caller's units.

#include <functional>
#include <string>
#include <string_view>

namespace apo::game {

std::string WrapText(std::string_view utf8, float maxWidth,
                     const std::function<float(std::string_view)>& width);

}  // namespace apo::game
