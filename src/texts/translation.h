#pragma once
// The translation tables of the sharing texts. A table is a list of keys with their texts;
// ZVRT's built-in texts are the message table's "sharing.<key>" entries of a language. Files
// "<Language>.trans" in the data directory's "Translations" folder override them: a JSON object
// with one string member per key. Translation files are outside input: a file over
// kMaxFileBytes, one that does not parse, one whose name is no system language, or a second one
// for a language is skipped with a log line; a member whose format markers differ from the
// built-in text's is refused for that key. A file name is only ever matched against the list
// of languages, never used to build a path.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "texts/message_table.h"

namespace apo::app {
class DataDirectory;
}

namespace apo::texts {

class Translation {
  public:
    static constexpr std::size_t kMaxFileBytes = 64 * 1024;
    static constexpr std::string_view kFolder = "Translations";
    static constexpr std::string_view kExtension = ".trans";

    virtual ~Translation() = default;
    // Called on a table when it is chosen.
    virtual void Init() = 0;

    // The keys, in declaration order.
    std::vector<std::string> getTranslatables() const;
    std::map<std::string, std::string> getTranslations() const;
    // The key's text, or none.
    const std::string* Find(std::string_view key) const;
    // Replaces "%R:key%" by that key's text as it was before the call (one pass).
    void autoExec();
    // Sets the members of a file that are keys; refused members are logged and keep their text.
    // False (logged, nothing set) when the text is no JSON object.
    bool ReadFile(std::string_view json, std::string_view fileName);
    std::string ToJson() const;

    // Tables loaded from files, by system-language name, and the one chosen.
    static std::map<std::string, std::shared_ptr<Translation>> translations;
    static std::shared_ptr<Translation> mainTranslation;

  protected:
    std::vector<std::pair<std::string, std::string>> fields_;
};

class ZVRT : public Translation {
  public:
    static constexpr std::string_view kKeys[] = {
        "Title",
        "Sharing_No_Connection",
        "Sharing_No_Server",
        "Sharing_Upload_Success",
        "Sharing_Upload_Failed",
        "Sharing_Vote_Placed",
        "Sharing_Vote_Revoked",
        "Sharing_Vote_Failed",
        "Sharing_Nothing_To_See",
        "Sharing_Wait_Request",
        "Sharing_Old_Version",
        "Sharing_New_Version",
        "Sharing_Old_Protocol",
        "Sharing_New_Protocol",
        "STP_Request_Timeout",
        "STP_Old_Credentials",
        "STP_Reconnected",
    };

    explicit ZVRT(Language language = Language::Chinese);
    void Init() override;
    // The key's text; the key itself for a key the table lacks.
    std::string Get(std::string_view key) const;

    // The current table (none before the first loading), and a counter that changes whenever
    // another table becomes current, for labels that follow the language.
    static std::shared_ptr<ZVRT> T;
    static int Generation();

    // The language whose built-in texts the table started from.
    Language GetLanguage() const { return language_; }

  private:
    Language language_;
};

// The current sharing table's text of a ZVRT key; the default table's before any is current.
std::string SharingText(std::string_view key);
// The message table in the current sharing table's language (the default before any is
// current): the sharing texts that are no ZVRT key format through it.
const MessageTable& SharingTable();

// A system-language name as the platform names it ("English", "Chinese", ...).
bool IsSystemLanguageName(std::string_view name);
// The system-language name of a device language code ("zh" -> "Chinese"; unknown -> "").
std::string SystemLanguageForCode(std::string_view code);

// Loads every "<Language>.trans" file, then chooses the table for `language` (a system-language
// name): its file, else English's, else writes the built-in English table to "English.trans".
// ZVRT::T is the chosen table, whatever order the files were read in.
void LoadTranslations(const app::DataDirectory& dir, std::string_view language);
// Makes the table of a language current: its loaded file, else the built-in texts.
void ChooseTranslation(std::string_view language);

// A label's key into ZVRT::T.
class TranslationRefrence {
  public:
    std::string TranslationTarget;
    std::string TranslationPreview;
    // The keys of mainTranslation (empty when none is loaded).
    std::vector<std::string> TransTargets() const;
    // TranslationPreview from ZVRT::T, or "<Empty>" without a current table.
    void UpdateRef();
    // What the label reads: the key's text, or "Failed to translate <key>".
    std::string LabelText() const;
    // True once after the current table changed since the last call (and at the first).
    bool NeedsRefresh();

  private:
    int seenGeneration_ = -1;
};

}  // namespace apo::texts
