/*
 * Checks that the Chinese and English message tables stay interchangeable. Both must hold the same
 * keys, without duplicates or blanks, and each pair of texts must use the same numbered markers,
 * so that one set of arguments suits either language. Further tests fix the wording of some texts,
 * the filling of markers, the choice of language and the turning of stored milestone texts into
 * another language.
 */
#include "texts/message_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace apo::texts {
namespace {

// Looks at UTF-8 bytes without decoding them. Continuation bytes lie between 0x80 and 0xBF, so
// they cannot be mistaken for the lead bytes tested here.
bool HasCjk(std::string_view text) {
    // U+2E80 and up in the ranges the game's Chinese uses: CJK, punctuation, full-width forms.
    for (std::size_t i = 0; i + 2 < text.size() + 2 && i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // U+2E80 is encoded as E2 BA 80, so a smaller second byte means other symbols; a long
        // dash, E2 80 94, is not counted.
        if (c == 0xE2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0xBA)
            return true;
        // These lead bytes cover U+3000 to U+9FFF.
        if (c >= 0xE3 && c <= 0xE9) return true;
        if (c == 0xEF && i + 1 < text.size() &&
            (static_cast<unsigned char>(text[i + 1]) == 0xBC ||
             static_cast<unsigned char>(text[i + 1]) == 0xBD))
            return true;
    }
    return false;
}

TEST(MessageTable, EveryKeyHasBothLanguagesWithTheSameMarkers) {
    const auto& zh = MessageTable::Of(Language::Chinese);
    const auto& en = MessageTable::Of(Language::English);
    std::set<std::string_view> zhKeys, enKeys;
    for (const Entry& e : ChineseEntries()) {
        // insert reports false in second when the key is already there, which is how a duplicate
        // shows.
        EXPECT_TRUE(zhKeys.insert(e.key).second) << "duplicate key " << e.key;
        EXPECT_FALSE(e.text.empty()) << e.key;
    }
    for (const Entry& e : EnglishEntries()) {
        EXPECT_TRUE(enKeys.insert(e.key).second) << "duplicate key " << e.key;
        EXPECT_FALSE(e.text.empty()) << e.key;
    }
    // Equal sets mean neither language lacks a key, so the loop below need only walk one of them.
    EXPECT_EQ(zhKeys, enKeys);
    for (std::string_view key : zhKeys)
        EXPECT_EQ(FormatMarkers(zh.Get(key)), FormatMarkers(en.Get(key))) << key;
}

TEST(MessageTable, EnglishHasNoChineseGlyph) {
    // The entry naming the Chinese language is exempt, as its text may be written in Chinese.
    for (const Entry& e : EnglishEntries())
        if (e.key != "language.Chinese") {
            EXPECT_FALSE(HasCjk(e.text)) << e.key << ": " << e.text;
        }
}

TEST(MessageTable, KeepsTheTextsTheGameAlwaysShowed) {
    const auto& zh = MessageTable::Default();
    EXPECT_EQ(zh.Format("resource.none", {"燃料"}), "没有 燃料");
    // The default table is the Chinese one, yet this text is English in it and must stay so.
    EXPECT_EQ(zh.Get("control.none"), "No control");
    EXPECT_EQ(zh.Format("warp.stopped", {"25"}), "无法在此高度以下改变时间速率: 25km");
    EXPECT_EQ(MessageTable::Of(Language::English).Format("warp.rate", {"5"}), "5x time warp");
}

TEST(MessageTable, FormatsMarkersByNumber) {
    struct Case {
        std::string_view text;
        std::vector<std::string> args;
        std::string out;
    };
    // Only a number with a matching argument is replaced; other braces pass through unchanged.
    const Case cases[] = {
        {"{1} then {0}", {"a", "b"}, "b then a"}, {"{0}{0}", {"x"}, "xx"},
        {"{2} stays", {"a"}, "{2} stays"},  // no argument: the marker stays visible
        {"{x} {} {", {"a"}, "{x} {} {"},          {"100%", {}, "100%"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatText(c.text, c.args), c.out) << c.text;
    // Markers come back sorted with repeats kept, so a translation may reorder them but not drop
    // one.
    EXPECT_EQ(FormatMarkers("{1} {0} {0}"), (std::vector<int>{0, 0, 1}));
}

TEST(MessageTable, UnknownKeyShowsItsName) {
    // Get answers an unknown key with the key itself; Has is what tells the two apart.
    EXPECT_EQ(MessageTable::Default().Get("no.such.key"), "no.such.key");
    EXPECT_FALSE(MessageTable::Default().Has("no.such.key"));
}

TEST(MessageTable, LanguageNamesAndDeviceCodes) {
    // Starts as Chinese so that the change to English is visible.
    Language l = Language::Chinese;
    EXPECT_TRUE(LanguageFromName("English", l));
    EXPECT_EQ(l, Language::English);
    EXPECT_FALSE(LanguageFromName("../etc/passwd", l));
    EXPECT_EQ(LanguageForDevice("zh"), Language::Chinese);
    EXPECT_EQ(LanguageForDevice("en"), Language::English);
    EXPECT_EQ(LanguageForDevice("fr"), Language::English);
}

}  // namespace
}  // namespace apo::texts

namespace apo::texts {
namespace {

// A milestone is stored as finished text, so Retranslate has to recognise it and carry over names
// such as Moon.
TEST(MessageTable, MilestonesKeptInTheDefaultWordsShowInTheChosenLanguage) {
    const auto& en = MessageTable::Of(Language::English);
    const auto& zh = MessageTable::Default();
    struct Case {
        std::string stored, english;
    };
    const Case cases[] = {
        {zh.Get("milestone.10km").data(), "Reached 10 km altitude."},
        {zh.Format("milestone.landed", {"Moon"}), "Landed on Moon."},
        {zh.Format("milestone.enteredSoi", {"Mars"}), "Entered Mars's sphere of influence"},
        {"a milestone from elsewhere", "a milestone from elsewhere"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Retranslate(c.stored, en, MilestoneKeys()), c.english) << c.stored;
        // Going to the default language must give back the stored text unchanged, including one
        // that matches no milestone.
        EXPECT_EQ(Retranslate(c.stored, zh, MilestoneKeys()), c.stored);
    }
}

}  // namespace
}  // namespace apo::texts
