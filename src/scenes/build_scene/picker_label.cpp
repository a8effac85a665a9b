/*
 * Breaks part names into lines and finds the one text size at which a whole list of names fits its
 * picker cells. WrapLabel is the shared core: PickerLabelSize calls it again and again while
 * lowering the size, and LabelLines calls it once at a given size and then folds surplus lines
 * together. TextEms gives a width relative to the text size, so it is multiplied by the size
 * before it is compared with a limit. A single piece is never split, so a long word can still be
 * wider than its line.
 */
#include "scenes/build_scene/picker_label.h"

#include <algorithm>

#include "scenes/build_scene/build_panels.h"

namespace apo::design {
namespace {

// The pieces a name may break between: words with the spaces before them, and single CJK
// characters (three-byte and longer UTF-8 sequences).
std::vector<std::string> Pieces(std::string_view name) {
    std::vector<std::string> pieces;
    std::string current;
    for (std::size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        // The lead byte gives the length of the UTF-8 sequence, so a character stays whole: 0xE4
        // means three bytes. The min below keeps a sequence cut off at the end of the name inside
        // the string.
        std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        length = std::min(length, name.size() - i);
        const std::string_view glyph = name.substr(i, length);
        if (c >= 0xE0) {
            if (!current.empty()) pieces.push_back(std::move(current));
            current.clear();
            pieces.emplace_back(glyph);
        } else if (c == ' ' && !current.empty() && current.back() != ' ') {
            pieces.push_back(std::move(current));
            current = " ";
        } else {
            current += glyph;
        }
        i += length;
    }
    if (!current.empty()) pieces.push_back(std::move(current));
    return pieces;
}

std::string_view TrimmedFront(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

}  // namespace

std::vector<std::string> WrapLabel(std::string_view name, float size, float width) {
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& piece : Pieces(name)) {
        const std::string joined = line + piece;
        // An empty line takes its piece however wide it is; otherwise an overlong word would push
        // out empty lines.
        if (line.empty() || TextEms(joined) * size <= width) {
            line = line.empty() ? std::string(TrimmedFront(piece)) : joined;
            continue;
        }
        lines.push_back(std::move(line));
        line = std::string(TrimmedFront(piece));
    }
    // An empty name still yields one empty line, so callers may use back() on the result.
    if (!line.empty() || lines.empty()) lines.push_back(std::move(line));
    return lines;
}

std::vector<std::string> LabelLines(std::string_view name, float size) {
    std::vector<std::string> lines = WrapLabel(name, size, PickerLabels::kWidth);
    while (static_cast<int>(lines.size()) > PickerLabels::kMostLines) {
        const bool cjk =
            !lines.back().empty() && static_cast<unsigned char>(lines.back()[0]) >= 0xE0;
        // Wrapping trimmed the spaces at the break, so one is put back before a word; a CJK
        // character is joined directly.
        if (!cjk) lines[lines.size() - 2] += ' ';
        lines[lines.size() - 2] += lines.back();
        lines.pop_back();
    }
    return lines;
}

float PickerLabelSize(const std::vector<std::string_view>& names) {
    // Carried from name to name and only ever lowered, so the final size suits the earlier names
    // too.
    float size = PickerLabels::kUsualSize;
    for (std::string_view name : names) {
        // Shrink in small steps until the name takes at most two lines, each within the width.
        while (size > PickerLabels::kSmallestSize) {
            const auto lines = WrapLabel(name, size, PickerLabels::kWidth);
            // The line count alone is not enough, since one unbreakable word makes a single line
            // that may be too wide.
            const bool fits = static_cast<int>(lines.size()) <= PickerLabels::kMostLines &&
                              std::all_of(lines.begin(), lines.end(), [&](const std::string& l) {
                                  return TextEms(l) * size <= PickerLabels::kWidth;
                              });
            if (fits) break;
            size = std::max(size - 0.005f, PickerLabels::kSmallestSize);
        }
    }
    return size;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

}  // namespace apo::design
