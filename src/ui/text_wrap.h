#pragma once
// Breaking a text into lines no wider than a width, for boxes of a fixed size (the dialog, the
// message line, instruction panels, tutorial pages): at spaces in English, between the
// characters of Chinese (never before closing punctuation), always at '\n'; "\r" is dropped. A
// single word wider than the width keeps a line of its own (the renderer shrinks what still does
// not fit). Widths come from the caller's measure, in the caller's units.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace apo::render {
class Renderer;
}

namespace apo::game {

using TextWidth = std::function<float(std::string_view)>;

// The lines; with no width to fit (maxWidth not above 0, or no measure) only the given breaks.
std::vector<std::string> WrapLines(std::string_view text, float maxWidth, const TextWidth& width);

// The same lines joined by '\n', as the renderer takes them.
std::string WrapText(std::string_view text, float maxWidth, const TextWidth& width);

// The width of a line at sizePx: measured by the renderer's font when there is one, else
// estimated (half a size per Latin letter, a full size per Chinese character).
TextWidth TextWidthAt(render::Renderer* renderer, float sizePx);

}  // namespace apo::game
