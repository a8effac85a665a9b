/*
 * Checks how translation files are laid over the built-in sharing texts. LoadTranslations reads
 * the Translations folder, writes an English file on first start, and makes the chosen language
 * current through ZVRT::T, using English when the choice has no table. Bad files and unsuitable
 * entries are passed over and the built-in words stay. The current table is state shared by the
 * whole program, so each test that depends on it chooses a language first. Labels and SharingText
 * then follow that choice.
 */
#include "texts/translation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/app/data_directory.h"
#include "platform/json/json.h"

namespace apo::texts {
namespace {

// Gives each test a data directory of its own under the system's temporary folder, named after the
// test and removed afterwards.
class TranslationFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("apo-trans-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An aborted run may have left files here; they would spoil tests that count on an empty
        // directory.
        std::filesystem::remove_all(root_);
        dir_ = std::make_unique<app::DataDirectory>(root_.string());
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    void Write(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(root_ / "Translations");
        // Binary mode keeps the bytes as given. The unnamed stream closes at the end of the
        // statement, so the file is complete before it is loaded.
        std::ofstream(root_ / "Translations" / name, std::ios::binary) << text;
    }
    std::filesystem::path root_;
    std::unique_ptr<app::DataDirectory> dir_;
};

TEST_F(TranslationFiles, FirstStartWritesTheEnglishTable) {
    LoadTranslations(*dir_, "English");
    ASSERT_TRUE(std::filesystem::exists(root_ / "Translations" / "English.trans"));
    ASSERT_TRUE(ZVRT::T);
    EXPECT_EQ(ZVRT::T->Get("Sharing_No_Connection"), "No connection");
    const auto written = dir_->ReadAllText("Translations/English.trans");
    ASSERT_TRUE(written);
    const auto parsed = json::Parse(*written);
    ASSERT_TRUE(parsed);
    // Checked before the loop so that the index into kKeys stays below 17.
    ASSERT_EQ(parsed->size(), 17u);
    std::size_t i = 0;
    // Walks the file and kKeys in step, so the order of the written members matters as well as
    // their presence.
    for (auto it = parsed->begin(); it != parsed->end(); ++it, ++i) {
        EXPECT_EQ(it.key(), ZVRT::kKeys[i]);
        EXPECT_FALSE(it->get<std::string>().empty()) << it.key();  // no message shows blank
    }
    // The next start reads that file and writes nothing new.
    LoadTranslations(*dir_, "English");
    EXPECT_EQ(Translation::translations.size(), 1u);
}

TEST_F(TranslationFiles, AFileOverridesOnlyItsMembers) {
    // Bogus is not a known key and must be dropped, while keys the file leaves out keep their
    // built-in words.
    Write("English.trans", R"({"Sharing_No_Connection": "Offline", "Bogus": "x"})");
    LoadTranslations(*dir_, "English");
    EXPECT_EQ(ZVRT::T->Get("Sharing_No_Connection"), "Offline");
    EXPECT_EQ(ZVRT::T->Get("STP_Reconnected"), "Reconnected");
    EXPECT_EQ(ZVRT::T->Find("Bogus"), nullptr);
}

TEST_F(TranslationFiles, TheChosenLanguageStaysCurrentWhateverWasReadLast) {
    Write("Chinese.trans", R"({"Sharing_No_Connection": "没有网络"})");
    Write("English.trans", R"({"Sharing_No_Connection": "Offline"})");
    Write("French.trans", R"({"Sharing_No_Connection": "Hors ligne"})");
    LoadTranslations(*dir_, "Chinese");
    EXPECT_EQ(ZVRT::T->Get("Sharing_No_Connection"), "没有网络");
    // Chinese was current until now, so this also shows that the fallback goes to English and does
    // not stay with the previous choice.
    LoadTranslations(*dir_, "German");  // no file of its own: English
    EXPECT_EQ(ZVRT::T->Get("Sharing_No_Connection"), "Offline");
}

TEST_F(TranslationFiles, BadFilesAreSkippedAndTheGoodOneLoads) {
    Write("Chinese.trans", "{ not json");
    Write("Klingon.trans", R"({"Sharing_No_Connection": "x"})");
    Write("English.trans", R"({"Sharing_No_Connection": "Offline"})");
    // Leading spaces are valid JSON, so the size limit is the one reason to refuse this file.
    Write("Dutch.trans", std::string(Translation::kMaxFileBytes + 1, ' ') + "{}");
    // Well-formed JSON, but a list has no members to take texts from.
    Write("Polish.trans", "[1, 2]");
    Write("notes.txt", "ignored");
    LoadTranslations(*dir_, "Japanese");
    // Of the files written above only the English one may leave a table behind.
    EXPECT_EQ(Translation::translations.size(), 1u);
    EXPECT_EQ(Translation::translations.count("English"), 1u);
    EXPECT_EQ(ZVRT::T->Get("Sharing_No_Connection"), "Offline");
    // The game's own languages keep their built-in texts when their file is bad.
    LoadTranslations(*dir_, "Chinese");
    EXPECT_EQ(ZVRT::T->Get("Sharing_Old_Version"), "此版本已覆盖，请更新");
}

TEST_F(TranslationFiles, ATextWithOtherMarkersIsRefusedForItsKey) {
    ZVRT table(Language::English);
    // Refusal is per key. The built-in Title has no marker, so a text with {0} is rejected, and a
    // number is no text, but the valid entry between them is still taken.
    table.ReadFile(
        R"({"Title": "{0} rockets", "STP_Reconnected": "Back online", "Sharing_No_Server": 5})",
        "English.trans");
    EXPECT_EQ(table.Get("Title"), "Kestavor");
    EXPECT_EQ(table.Get("STP_Reconnected"), "Back online");
    EXPECT_EQ(table.Get("Sharing_No_Server"), "Connection to server lost");
}

TEST(Translation, AutoExecResolvesReferencesOnce) {
    ZVRT table(Language::English);
    // The second text refers to Title and to itself; with repeated passes the self-reference would
    // never run out.
    table.ReadFile(R"({"Title": "T", "STP_Reconnected": "%R:Title% back %R:STP_Reconnected%"})",
                   "x");
    table.autoExec();
    // One pass over the texts as they were: the inserted text keeps its own references.
    EXPECT_EQ(table.Get("STP_Reconnected"), "T back %R:Title% back %R:STP_Reconnected%");
}

TEST(Translation, LabelsFollowTheCurrentTable) {
    ChooseTranslation("Chinese");
    TranslationRefrence label;
    label.TranslationTarget = "Sharing_Old_Version";
    // A label that has not yet fetched its text counts as out of date. LabelText clears that
    // state, and choosing another table brings it back.
    EXPECT_TRUE(label.NeedsRefresh());
    EXPECT_EQ(label.LabelText(), "此版本已覆盖，请更新");
    EXPECT_FALSE(label.NeedsRefresh());
    ChooseTranslation("English");
    EXPECT_TRUE(label.NeedsRefresh());
    EXPECT_EQ(label.LabelText(), "This version is out of date, please update");
    label.UpdateRef();
    EXPECT_EQ(label.TranslationPreview, label.LabelText());
    // The target is changed without choosing a table again, so LabelText must look the key up
    // anew; an unknown key is named in the text.
    label.TranslationTarget = "Nope";
    EXPECT_EQ(label.LabelText(), "Failed to translate Nope");
}

// What the sharing connection and browser show: every key has words (none shows as a blank),
// and the texts that are no translation key format in the current table's language.
TEST(Translation, SharingTextsFollowTheCurrentTableAndAreNeverBlank) {
    for (const char* language : {"Chinese", "English"}) {
        ChooseTranslation(language);
        // Only a starting value: the ASSERT below requires LanguageFromName to accept the name
        // before it is used.
        Language expected = Language::Chinese;
        ASSERT_TRUE(LanguageFromName(language, expected));
        EXPECT_EQ(SharingTable().GetLanguage(), expected);
        // Each sharing text must equal the message table's entry under the key with "sharing." put
        // in front, so the two cannot drift apart.
        for (std::string_view key : ZVRT::kKeys) {
            EXPECT_FALSE(SharingText(key).empty()) << language << " " << key;
            EXPECT_EQ(SharingText(key),
                      MessageTable::Of(expected).Get("sharing." + std::string(key)))
                << language << " " << key;
        }
    }
    // English was the last language chosen in the loop, so these fixed texts depend on the order
    // of that list.
    EXPECT_EQ(SharingText("Sharing_Vote_Placed"), "Vote placed");
    EXPECT_EQ(SharingTable().Format("share.signInFailed", {"busy"}),
              "Could not sign in to the sharing server: busy");
}

}  // namespace
}  // namespace apo::texts
