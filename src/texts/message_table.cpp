/*
 * Looks up texts by key in sorted, built-in tables and fills numbered markers with arguments. A
 * lookup is a binary search that falls back to the key itself, and the formatting functions feed
 * its result through one marker parser, which also serves to list a text's markers. Going the
 * other way, a finished text can be matched against the default table's patterns to recover its
 * argument and write it in another language.
 */
#include "texts/message_table.h"

#include <algorithm>

namespace apo::texts {

MessageTable::MessageTable(Language language, std::vector<Entry> entries)
    : language_(language), entries_(std::move(entries)) {
    // Get and Has search by halving, which finds keys reliably only in sorted entries. The entries
    // arrive in the order they were written.
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& a, const Entry& b) { return a.key < b.key; });
}

const MessageTable& MessageTable::Of(Language language) {
    // Both tables are built on the first call, whichever language is asked for, and live until the
    // program ends, so references to them may be kept.
    static const MessageTable chinese(Language::Chinese, ChineseEntries());
    static const MessageTable english(Language::English, EnglishEntries());
    return language == Language::English ? english : chinese;
}

std::string_view MessageTable::Get(std::string_view key) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                               [](const Entry& e, std::string_view k) { return e.key < k; });
    // On a miss the result is a view of the caller's own key and is valid only as long as those
    // characters are.
    if (it == entries_.end() || it->key != key) return key;
    return it->text;
}

bool MessageTable::Has(std::string_view key) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                               [](const Entry& e, std::string_view k) { return e.key < k; });
    return it != entries_.end() && it->key == key;
}

std::string MessageTable::Format(std::string_view key,
                                 std::initializer_list<std::string_view> args) const {
    return FormatText(Get(key), std::vector<std::string>(args.begin(), args.end()));
}

std::string MessageTable::Format(std::string_view key, const std::vector<std::string>& args) const {
    return FormatText(Get(key), args);
}

namespace {

// The marker at text[i] ("{12}"): its number and length, or false.
bool MarkerAt(std::string_view text, std::size_t i, int& number, std::size_t& length) {
    if (text[i] != '{') return false;
    std::size_t j = i + 1;
    int n = 0;
    while (j < text.size() && j - i <= 3 && text[j] >= '0' && text[j] <= '9')
        n = n * 10 + (text[j++] - '0');
    if (j == i + 1 || j >= text.size() || text[j] != '}') return false;
    number = n;
    length = j - i + 1;
    return true;
}

}  // namespace

std::string FormatText(std::string_view text, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        int n = 0;
        std::size_t length = 0;
        // Inserted arguments are not scanned again, so an argument containing "{0}" appears as
        // written. A marker whose number has no argument is copied out character by character.
        if (MarkerAt(text, i, n, length) && std::size_t(n) < args.size()) {
            out += args[std::size_t(n)];
            i += length;
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::vector<int> FormatMarkers(std::string_view text) {
    std::vector<int> markers;
    for (std::size_t i = 0; i < text.size(); ++i) {
        int n = 0;
        std::size_t length = 0;
        if (MarkerAt(text, i, n, length)) {
            markers.push_back(n);
            // One less than the marker's length, because the loop adds the last step itself.
            i += length - 1;
        }
    }
    // Sorted, two texts that use the same markers in a different order compare equal.
    std::sort(markers.begin(), markers.end());
    return markers;
}

const std::vector<std::string_view>& MilestoneKeys() {
    static const std::vector<std::string_view> keys = {
        "milestone.5km",        "milestone.10km",       "milestone.15km",    "milestone.space",
        "milestone.escapedSoi", "milestone.enteredSoi", "milestone.escaped", "milestone.entered",
        "milestone.landed",     "milestone.lowOrbit",   "milestone.orbit",
    };
    return keys;
}

std::string Retranslate(std::string_view stored, const MessageTable& to,
                        const std::vector<std::string_view>& keys) {
    const MessageTable& from = MessageTable::Default();
    // Keys are tried in the order given and the first fitting pattern wins.
    for (std::string_view key : keys) {
        const std::string_view pattern = from.Get(key);
        const std::size_t at = pattern.find("{0}");
        if (at == std::string_view::npos) {
            if (stored == pattern) return std::string(to.Get(key));
            continue;
        }
        const std::string_view prefix = pattern.substr(0, at), suffix = pattern.substr(at + 3);
        // The strict comparison demands at least one character for the argument and keeps prefix
        // and suffix from overlapping. With a pattern "Reached {0}!", the text "Reached Moon!"
        // gives "Moon", while "Reached !" does not match.
        if (stored.size() > prefix.size() + suffix.size() &&
            stored.substr(0, prefix.size()) == prefix &&
            stored.substr(stored.size() - suffix.size()) == suffix)
            return to.Format(
                key, {stored.substr(prefix.size(), stored.size() - prefix.size() - suffix.size())});
    }
    return std::string(stored);
}

std::string_view LanguageName(Language language) {
    return language == Language::English ? "English" : "Chinese";
}

bool LanguageFromName(std::string_view name, Language& out) {
    if (name == "English") {
        // On an unknown name, out keeps its value, so callers can set their default beforehand.
        out = Language::English;
        return true;
    }
    if (name == "Chinese" || name == "ChineseSimplified" || name == "ChineseTraditional") {
        out = Language::Chinese;
        return true;
    }
    return false;
}

Language LanguageForDevice(std::string_view code) {
    return code == "zh" ? Language::Chinese : Language::English;
}

}  // namespace apo::texts
