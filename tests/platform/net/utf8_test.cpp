/*
 * Checks IsValidUtf8 and RepairUtf8 against a fixed table, then runs the validator over the output
 * of a separate encoder. The table sets the repair rule: valid text comes back unchanged, and a
 * bad sequence gives one U+FFFD for each of its bytes, not one for the whole.
 */
#include "platform/net/utf8.h"

#include <gtest/gtest.h>

namespace apo::net {
namespace {

TEST(Utf8Test, ValidationAndRepairAgreeOnATableOfSequences) {
    struct Case {
        std::string bytes;
        bool valid;
        std::string repaired;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    // "\xFF" and "b" are separate literals because b is a hex digit and would be taken into the
    // escape. The text with a zero byte passes its length, 3, or the string would end at the zero.
    const std::vector<Case> cases = {
        {"", true, ""},
        {"plain ascii", true, "plain ascii"},
        {"火箭", true, "火箭"},
        {"\xF0\x9F\x9A\x80", true, "\xF0\x9F\x9A\x80"},          // U+1F680
        {"\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF"},          // U+10FFFF, the last
        {"\xC0\xAF", false, fffd + fffd},                        // overlong "/"
        {"\xE0\x80\xAF", false, fffd + fffd + fffd},             // overlong
        {"\xED\xA0\x80", false, fffd + fffd + fffd},             // a surrogate
        {"\xF4\x90\x80\x80", false, fffd + fffd + fffd + fffd},  // above U+10FFFF
        {"a\xE7\x81", false, "a" + fffd + fffd},                 // cut short
        {"\xFF"
         "b",
         false, fffd + "b"},
        {std::string("a\0b", 3), true, std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.repaired;
        EXPECT_EQ(RepairUtf8(c.bytes), c.repaired);
        EXPECT_TRUE(IsValidUtf8(RepairUtf8(c.bytes)));
    }
}

TEST(Utf8Test, EveryCodePointRoundTrips) {
    // An independent encoder: each scalar value encoded by the textbook rules must validate.
    auto encode = [](char32_t c) {
        std::string s;
        if (c < 0x80) {
            s += char(c);
        } else if (c < 0x800) {
            s += char(0xC0 | (c >> 6));
            s += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // For example U+706B gives E7 81 AB; the table's cut-short case is its first two
            // bytes.
            s += char(0xE0 | (c >> 12));
            s += char(0x80 | ((c >> 6) & 0x3F));
            s += char(0x80 | (c & 0x3F));
        } else {
            s += char(0xF0 | (c >> 18));
            s += char(0x80 | ((c >> 12) & 0x3F));
            s += char(0x80 | ((c >> 6) & 0x3F));
            s += char(0x80 | (c & 0x3F));
        }
        return s;
    };
    // Steps one by one up to U+11000, then by 97 to keep the run short. The stride is odd, so the
    // last byte still takes all 64 continuation values.
    for (char32_t c = 0; c <= 0x10FFFF; c += (c < 0x11000 ? 1 : 97)) {
        std::string s = encode(c);
        // The encoder also turns surrogates into three bytes, U+D800 into ED A0 80, and the
        // validator must refuse them.
        bool surrogate = c >= 0xD800 && c <= 0xDFFF;
        ASSERT_EQ(IsValidUtf8(s), !surrogate) << std::hex << uint32_t(c);
    }
}

}  // namespace
}  // namespace apo::net
