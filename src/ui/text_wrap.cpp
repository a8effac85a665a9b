#include "ui/text_wrap.h"

#include <vector>

namespace apo::game {
namespace {

// Bytes of the UTF-8 sequence that starts with this byte (1 for a stray continuation byte).
std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Breakable units of one paragraph: runs of narrow characters without spaces, single wide
// characters, and single spaces.
std::vector<std::string_view> Units(std::string_view text) {
    std::vector<std::string_view> units;
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ' ') {
            units.push_back(text.substr(i, 1));
            ++i;
        } else if (c >= 0xE0) {  // three- and four-byte sequences: CJK and other wide script
            const std::size_t n = std::min(SequenceLength(c), text.size() - i);
            units.push_back(text.substr(i, n));
            i += n;
        } else {
            std::size_t j = i;
            while (j < text.size()) {
                const unsigned char d = static_cast<unsigned char>(text[j]);
                if (d == ' ' || d >= 0xE0) break;
                j += std::min(SequenceLength(d), text.size() - j);
            }
            units.push_back(text.substr(i, j - i));
            i = j;
        }
    }
    return units;
}

void WrapParagraph(std::string_view paragraph, float maxWidth,
                   const std::function<float(std::string_view)>& width, std::string& out) {
    std::string line;
    for (std::string_view unit : Units(paragraph)) {
        if (unit == " " && line.empty()) continue;  // no line starts with a space
        std::string candidate = line + std::string(unit);
        if (line.empty() || width(candidate) <= maxWidth) {
            line = std::move(candidate);
            continue;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line;
        out += '\n';
        line = unit == " " ? std::string() : std::string(unit);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
}

}  // namespace

std::string WrapText(std::string_view utf8, float maxWidth,
                     const std::function<float(std::string_view)>& width) {
    std::string text;
    for (char c : utf8)
        if (c != '\r') text += c;
    if (!(maxWidth > 0) || !width) return text;
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        WrapParagraph(std::string_view(text).substr(start, end - start), maxWidth, width, out);
        if (end == std::string::npos) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

}  // namespace apo::game
