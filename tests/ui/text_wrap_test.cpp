// Line breaking for fixed boxes, measured with a stand-in font: every narrow character is 1 unit
// wide and every wide (Chinese) character 2, so the expected breaks can be counted by hand.

#include <gtest/gtest.h>

#include <string>

#include "ui/text_wrap.h"

namespace apo::game {
namespace {

float Width(std::string_view s) {
    float w = 0;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        w += n >= 3 ? 2 : 1;
        i += n;
    }
    return w;
}

TEST(WrapText, BreaksWhereTheBoxEnds) {
    struct Case {
        const char* text;
        float width;
        const char* wrapped;
    };
    const Case cases[] = {
        // Fits: unchanged; "\r\n" from the line splitter becomes "\n".
        {"Clear all debris?", 40, "Clear all debris?"},
        {"Delete?\r\nKept.", 40, "Delete?\nKept."},
        // At spaces, the space not carried to the next line.
        {"Clear all debris? This destroys every craft", 18,
         "Clear all debris?\nThis destroys\nevery craft"},
        // Existing breaks stay, each paragraph wrapped on its own.
        {"one two three\nfour five six", 9, "one two\nthree\nfour five\nsix"},
        // Chinese breaks between any two characters (2 units each: 4 per line of 8 units).
        {"删除存档设计和快速存档", 8, "删除存档\n设计和快\n速存档"},
        // Mixed: "m/s" stays whole.
        {"速度超过 100m/s", 8, "速度超过\n100m/s"},
        // A word wider than the box is left whole for the renderer to shrink.
        {"a verylongwordindeed b", 6, "a\nverylongwordindeed\nb"},
        // No room given: only the carriage returns go.
        {"a b\r\nc", 0, "a b\nc"},
    };
    for (const Case& c : cases) EXPECT_EQ(WrapText(c.text, c.width, Width), c.wrapped) << c.text;
}

TEST(WrapText, EveryLineFitsUnlessOneWordCannot) {
    const std::string text =
        "移动速度超过100米时不能部署降落伞 250m/s and a long English tail that keeps going on";
    for (float width : {6.0f, 10.0f, 17.0f, 33.0f}) {
        const std::string wrapped = WrapText(text, width, Width);
        std::size_t start = 0;
        while (start <= wrapped.size()) {
            std::size_t end = wrapped.find('\n', start);
            if (end == std::string::npos) end = wrapped.size();
            const std::string line = wrapped.substr(start, end - start);
            const bool oneWord = line.find(' ') == std::string::npos;
            EXPECT_TRUE(Width(line) <= width || oneWord) << width << ": " << line;
            EXPECT_FALSE(line.empty()) << width;
            start = end + 1;
        }
    }
}

}  // namespace
}  // namespace apo::game
