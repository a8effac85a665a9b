#pragma once
// Breaking a text into lines no wider than a width: at spaces in English, between the
// characters of Chinese (never before closing punctuation), always at '\n'. A single word wider
// than the width keeps a line of its own. Widths are pixels at the size the caller measures with.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace apo::render {
class Renderer;
}

namespace apo::game {

using TextWidth = std::function<float(std::string_view)>;

std::vector<std::string> WrapText(std::string_view text, float maxWidth, const TextWidth& width);

// The width of a line at sizePx: measured by the renderer's font when there is one, else
// estimated (half a size per Latin letter, a full size per Chinese character).
TextWidth TextWidthAt(render::Renderer* renderer, float sizePx);

}  // namespace apo::game
