/*
 * Breaks text greedily into lines: the text is split into paragraphs at '\n', a paragraph into
 * unbreakable pieces, and pieces are added to a line until the caller's measure says the next one
 * no longer fits. The UTF-8 decoder and the wide-character test serve both the splitting and the
 * estimated measure used when no font is loaded. Malformed bytes are tolerated, since the decoder
 * moves forward by at least one byte.
 */
#include "ui/text_wrap.h"

#include "platform/render/renderer.h"

namespace apo::game {
namespace {

// The code point starting at text[i] and its length in bytes (a stray byte counts as one).
char32_t Decode(std::string_view text, std::size_t i, std::size_t& length) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Payload of the k-th byte after the lead, or 0 past the end of the text. A cut-off sequence
    // still reports its full length, so callers may step beyond the end and must compare with <
    // rather than !=.
    auto cont = [&](std::size_t k) {
        return i + k < text.size() ? char32_t(static_cast<unsigned char>(text[i + k]) & 0x3F) : 0;
    };
    if (c < 0x80) {
        length = 1;
        return c;
    }
    if ((c & 0xE0) == 0xC0) {
        length = 2;
        return (char32_t(c & 0x1F) << 6) | cont(1);
    }
    if ((c & 0xF0) == 0xE0) {
        length = 3;
        // The bytes E4 BD A0 give 0x4000 | 0xF40 | 0x20 = U+4F60.
        return (char32_t(c & 0x0F) << 12) | (cont(1) << 6) | cont(2);
    }
    if ((c & 0xF8) == 0xF0) {
        length = 4;
        return (char32_t(c & 0x07) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
    }
    length = 1;
    return c;
}

bool IsWide(char32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xFF00 && cp <= 0xFFEF) ||
           (cp >= 0x3000 && cp <= 0x303F);
}

// Punctuation that stays on the line of the character before it: the full-width comma, stop,
// enumeration comma, colon, semicolon, exclamation and question marks, closing parenthesis and
// corner brackets, and their Latin counterparts.
bool ClosesLine(char32_t cp) {
    static constexpr char32_t kClosing[] = {0xFF0C, 0x3002, 0x3001, 0xFF1A, 0xFF1B, 0xFF01,
                                            0xFF1F, 0xFF09, 0x300D, 0x300F, ',',    '.',
                                            ':',    ';',    '!',    '?',    ')'};
    for (char32_t c : kClosing)
        if (c == cp) return true;
    return false;
}

// Splits one paragraph (no '\n') into pieces that may not be broken: words with the space
// after them, and single wide characters with any closing punctuation after them.
std::vector<std::string> Pieces(std::string_view paragraph) {
    std::vector<std::string> pieces;
    std::string current;
    for (std::size_t i = 0; i < paragraph.size();) {
        std::size_t length = 1;
        const char32_t cp = Decode(paragraph, i, length);
        const std::string_view bytes = paragraph.substr(i, length);
        // A wide character closes the piece before it and opens a new one; narrow text that
        // follows joins it up to a space. "你好, ok" becomes "你", "好, " and "ok".
        if (IsWide(cp) && !ClosesLine(cp)) {
            if (!current.empty()) pieces.push_back(std::move(current));
            current = std::string(bytes);
        } else {
            current += bytes;
            if (cp == U' ') {
                pieces.push_back(std::move(current));
                current.clear();
            }
        }
        i += length;
    }
    if (!current.empty()) pieces.push_back(std::move(current));
    return pieces;
}

std::string TrimEnd(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

std::vector<std::string> WrapLines(std::string_view original, float maxWidth,
                                   const TextWidth& width) {
    std::string text;
    text.reserve(original.size());
    for (char c : original)
        if (c != '\r') text += c;
    const bool fit = maxWidth > 0 && width;
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The <= gives an empty text one empty line and keeps the empty line after a final '\n': "a\n"
    // yields "a" and "".
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view paragraph = std::string_view(text).substr(start, end - start);
        if (!fit) {
            lines.emplace_back(paragraph);
            start = end + 1;
            continue;
        }
        std::string line;
        for (std::string& piece : Pieces(paragraph)) {
            const std::string tried = line + piece;
            // Measured without trailing spaces, so the space after a word cannot push that word to
            // the next line. A first piece is accepted whatever its width. At 5 units a letter,
            // "ab cd" measures 25: it fits a width of 25 but splits at 20.
            if (!line.empty() && width(TrimEnd(tried)) > maxWidth) {
                lines.push_back(TrimEnd(std::move(line)));
                line = std::move(piece);
            } else {
                line = tried;
            }
        }
        // Also reached for an empty paragraph, which keeps blank lines in the result.
        lines.push_back(TrimEnd(std::move(line)));
        start = end + 1;
    }
    return lines;
}

std::string WrapText(std::string_view text, float maxWidth, const TextWidth& width) {
    const std::vector<std::string> lines = WrapLines(text, maxWidth, width);
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) joined += '\n';
        joined += lines[i];
    }
    return joined;
}

TextWidth TextWidthAt(render::Renderer* renderer, float sizePx) {
    // The font is checked once, here, and the returned function holds the bare renderer pointer,
    // so the renderer must outlive it.
    if (renderer && renderer->FontLoaded())
        return
            [renderer, sizePx](std::string_view s) { return renderer->MeasureText(s, sizePx).x; };
    return [sizePx](std::string_view s) {
        float w = 0;
        for (std::size_t i = 0; i < s.size();) {
            std::size_t length = 1;
            // At size 20, "Hi 你" is estimated as 10 + 10 + 10 + 20 = 50.
            w += IsWide(Decode(s, i, length)) ? sizePx : sizePx * 0.5f;
            i += length;
        }
        return w;
    };
}

}  // namespace apo::game
