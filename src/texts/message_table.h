#pragma once
// The message table: every text the player reads, keyed by name ("engine.on"), one built-in
// table per language. Tables are immutable; a scene chooses one and hands it to whatever shows
// texts, so the simulation formats its messages without knowing which language is in use.
//
// Texts carry composite-format markers "{0}", "{1}", ... replaced by Format's arguments in
// order of their number. Every key has a text in every language with the same markers.

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace apo::texts {

enum class Language { Chinese, English };

struct Entry {
    std::string_view key;
    std::string_view text;
};

class MessageTable {
  public:
    static const MessageTable& Of(Language language);
    // The table the game starts with and tests run with unless they choose another.
    static const MessageTable& Default() { return Of(Language::Chinese); }

    Language GetLanguage() const { return language_; }
    // The text of a key; the key itself when the table has no such key (so a missing text
    // shows as its name, never as a blank).
    std::string_view Get(std::string_view key) const;
    bool Has(std::string_view key) const;
    // The key's text with "{n}" replaced by args[n]; a marker without an argument stays.
    std::string Format(std::string_view key, std::initializer_list<std::string_view> args) const;
    std::string Format(std::string_view key, const std::vector<std::string>& args) const;
    const std::vector<Entry>& Entries() const { return entries_; }

    MessageTable(Language language, std::vector<Entry> entries);

  private:
    Language language_;
    std::vector<Entry> entries_;  // sorted by key
};

// "{n}" of text replaced by args[n].
std::string FormatText(std::string_view text, const std::vector<std::string>& args);
// The marker numbers of a text, sorted, duplicates kept ("{1} {0} {0}" -> 0, 0, 1).
std::vector<int> FormatMarkers(std::string_view text);

// The milestone keys. Crafts keep their milestones in the default table's words (saves and the
// mission summary rely on them); they are shown translated.
const std::vector<std::string_view>& MilestoneKeys();
// A text written from one of `keys` in the default table, rewritten in `to`; unchanged when it
// matches none.
std::string Retranslate(std::string_view stored, const MessageTable& to,
                        const std::vector<std::string_view>& keys);

// "Chinese" / "English": the names the language setting and the translation files use.
std::string_view LanguageName(Language language);
bool LanguageFromName(std::string_view name, Language& out);
// The game's language for a device language code ("zh" -> Chinese; anything else English).
Language LanguageForDevice(std::string_view code);

// The built-in entries; unsorted, as written.
const std::vector<Entry>& ChineseEntries();
const std::vector<Entry>& EnglishEntries();

}  // namespace apo::texts
