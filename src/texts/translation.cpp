/*
 * Loads translation files from a folder, lays their texts over built-in ones and makes one table
 * the active one. Loading fills a shared map keyed by language name, then choosing picks an entry,
 * or English, and installs a copy of a table as the current texts. Each installation raises a
 * counter, by which labels notice that they must refresh. When neither the wanted language nor
 * English has a usable file, an English one is written out and the choice is made again. Until a
 * table is installed, text lookups use built-in defaults.
 */
#include "texts/translation.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "platform/app/data_directory.h"
#include "platform/json/json.h"
#include "platform/log/log.h"

namespace apo::texts {

std::map<std::string, std::shared_ptr<Translation>> Translation::translations;
std::shared_ptr<Translation> Translation::mainTranslation;
std::shared_ptr<ZVRT> ZVRT::T;

namespace {

// Counts installations of a current table. Init is the only place that raises it.
int generation = 0;

struct LanguageCode {
    std::string_view code;
    std::string_view name;
};

constexpr std::array<LanguageCode, 14> kLanguages = {{
    {"en", "English"},
    {"zh", "Chinese"},
    {"", "ChineseSimplified"},
    {"", "ChineseTraditional"},
    {"fr", "French"},
    {"de", "German"},
    {"es", "Spanish"},
    {"it", "Italian"},
    {"pt", "Portuguese"},
    {"ru", "Russian"},
    {"ja", "Japanese"},
    {"ko", "Korean"},
    {"nl", "Dutch"},
    {"pl", "Polish"},
}};

std::string FilePath(std::string_view name) {
    return std::string(Translation::kFolder) + "/" + std::string(name) +
           std::string(Translation::kExtension);
}

}  // namespace

bool IsSystemLanguageName(std::string_view name) {
    return std::any_of(kLanguages.begin(), kLanguages.end(),
                       [&](const LanguageCode& l) { return l.name == name; });
}

std::string SystemLanguageForCode(std::string_view code) {
    for (const LanguageCode& l : kLanguages)
        if (!code.empty() && l.code == code) return std::string(l.name);
    return "";
}

std::vector<std::string> Translation::getTranslatables() const {
    std::vector<std::string> keys;
    for (const auto& f : fields_) keys.push_back(f.first);
    return keys;
}

std::map<std::string, std::string> Translation::getTranslations() const {
    return {fields_.begin(), fields_.end()};
}

const std::string* Translation::Find(std::string_view key) const {
    for (const auto& f : fields_)
        if (f.first == key) return &f.second;
    return nullptr;
}

void Translation::autoExec() {
    // The replacement texts come from this copy, so a field already changed by the loop does not
    // alter what is inserted into the next. With a field "a" holding "x", the text "%R:a%!"
    // becomes "x!".
    const auto before = fields_;
    for (auto& f : fields_)
        for (const auto& [key, text] : before) {
            const std::string ref = "%R:" + key + "%";
            for (std::size_t at = f.second.find(ref); at != std::string::npos;
                 at = f.second.find(ref, at + text.size()))
                f.second.replace(at, ref.size(), text);
        }
}

bool Translation::ReadFile(std::string_view text, std::string_view fileName) {
    std::string error;
    const auto parsed = json::Parse(text, &error);
    if (!parsed || !parsed->is_object()) {
        log::Warning("translation file ", fileName, " skipped: not a JSON object ", error);
        return false;
    }
    // The loop runs over the fields that exist, not over the file, so unknown keys in a file are
    // ignored and missing ones keep their built-in text. Single bad entries are skipped with a
    // warning, and the file still counts as read.
    for (auto& [key, value] : fields_) {
        auto it = parsed->find(key);
        if (it == parsed->end()) continue;
        if (!it->is_string()) {
            log::Warning("translation file ", fileName, ": ", key, " is not a text, kept built-in");
            continue;
        }
        const std::string replacement = it->get<std::string>();
        // Markers may change places, as word order differs between languages, but none may be
        // dropped, added or doubled, or arguments would be lost or a bare marker shown.
        if (FormatMarkers(replacement) != FormatMarkers(value)) {
            log::Warning("translation file ", fileName, ": ", key,
                         " has other format markers than the original, kept built-in");
            continue;
        }
        value = replacement;
    }
    return true;
}

std::string Translation::ToJson() const {
    json::Json out = json::Json::object();
    for (const auto& [key, text] : fields_) out[key] = text;
    return json::Dump(out, 4);
}

ZVRT::ZVRT(Language language) : language_(language) {
    const MessageTable& table = MessageTable::Of(language);
    // The fields follow the order of kKeys and drop the "sharing." prefix that the message table
    // uses. Both key and text are copied, so files can replace the texts without touching the
    // table.
    for (std::string_view key : kKeys)
        fields_.emplace_back(std::string(key),
                             std::string(table.Get("sharing." + std::string(key))));
}

void ZVRT::Init() {
    // Installs a copy, so later changes to this object do not reach the current texts until Init
    // is called again.
    T = std::make_shared<ZVRT>(*this);
    ++generation;
}

std::string ZVRT::Get(std::string_view key) const {
    const std::string* text = Find(key);
    return text ? *text : std::string(key);
}

int ZVRT::Generation() {
    return generation;
}

std::string SharingText(std::string_view key) {
    // Before the first Init, a temporary default table answers, so callers need not care about
    // start-up order.
    return ZVRT::T ? ZVRT::T->Get(key) : ZVRT().Get(key);
}

const MessageTable& SharingTable() {
    return ZVRT::T ? MessageTable::Of(ZVRT::T->GetLanguage()) : MessageTable::Default();
}

void LoadTranslations(const app::DataDirectory& dir, std::string_view language) {
    // Old tables go first, so a reload leaves nothing behind from files that have since been
    // removed.
    Translation::translations.clear();
    Translation::mainTranslation.reset();
    if (!dir.Exists(Translation::kFolder) && !dir.CreateDirectory(Translation::kFolder))
        log::Warning("the translations folder cannot be created");
    for (const std::string& file : dir.ListFiles(Translation::kFolder)) {
        const std::string_view ext = Translation::kExtension;
        // compare returns nonzero when the endings differ. The size test comes first because the
        // subtraction would wrap around for a shorter name, and it also drops a name that is
        // nothing but the extension.
        if (file.size() <= ext.size() || file.compare(file.size() - ext.size(), ext.size(), ext))
            continue;
        const std::string name = file.substr(0, file.size() - ext.size());
        if (!IsSystemLanguageName(name)) {
            log::Warning("translation file ", file, " skipped: not a language name");
            continue;
        }
        if (Translation::translations.count(name)) {
            log::Warning("translation file ", file, " skipped: a second table for ", name);
            continue;
        }
        const std::string path = std::string(Translation::kFolder) + "/" + file;
        const auto resolved = dir.Resolve(path);
        std::error_code ec;
        if (!resolved) continue;
        // The size is checked before reading so that an oversized file is never pulled into
        // memory.
        const auto size = std::filesystem::file_size(*resolved, ec);
        if (ec || size > Translation::kMaxFileBytes) {
            log::Warning("translation file ", file, " skipped: larger than ",
                         Translation::kMaxFileBytes, " bytes");
            continue;
        }
        const auto text = dir.ReadAllText(path);
        if (!text) {
            log::Warning("translation file ", file, " skipped: it cannot be read");
            continue;
        }
        // LanguageFromName leaves English in place for languages without a built-in table. A
        // French file therefore lies over English texts and a ChineseSimplified one over Chinese,
        // and keys the file lacks show in that language.
        Language builtIn = Language::English;
        LanguageFromName(name, builtIn);
        auto table = std::make_shared<ZVRT>(builtIn);
        if (table->ReadFile(*text, file)) Translation::translations[name] = table;
    }
    ChooseTranslation(language);
    // Still empty only if there was no table for the wanted language and none for English. The
    // built-in English table is registered even if writing the file fails, so the second choice
    // always finds an entry.
    if (!Translation::mainTranslation) {
        auto table = std::make_shared<ZVRT>(Language::English);
        Translation::mainTranslation = table;
        if (dir.WriteAllText(FilePath("English"), table->ToJson()))
            log::Info("Stored to ", dir.Root(), "/", Translation::kFolder);
        Translation::translations["English"] = table;
        ChooseTranslation(language);
    }
}

void ChooseTranslation(std::string_view language) {
    auto it = Translation::translations.find(std::string(language));
    if (it == Translation::translations.end()) it = Translation::translations.find("English");
    if (it != Translation::translations.end()) {
        Translation::mainTranslation = it->second;
        // The game's language decides the built-in texts where no file for it exists.
        if (it->first != language && IsSystemLanguageName(language) && language != "English") {
            Language l = Language::English;
            if (LanguageFromName(language, l)) {
                ZVRT(l).Init();
                return;
            }
        }
        it->second->Init();
        return;
    }
    // Reached when the map holds neither the wanted language nor English. Names that
    // LanguageFromName does not know end up with the built-in Chinese texts.
    Language l = Language::Chinese;
    LanguageFromName(language, l);
    ZVRT(l).Init();
}

std::vector<std::string> TranslationRefrence::TransTargets() const {
    return Translation::mainTranslation ? Translation::mainTranslation->getTranslatables()
                                        : std::vector<std::string>{};
}

void TranslationRefrence::UpdateRef() {
    TranslationPreview = ZVRT::T ? ZVRT::T->Get(TranslationTarget) : "<Empty>";
}

std::string TranslationRefrence::LabelText() const {
    // Find is used instead of Get because Get answers an unknown key with the key itself, which
    // would hide the failure this label reports.
    const std::string* text = ZVRT::T ? ZVRT::T->Find(TranslationTarget) : nullptr;
    return text ? *text : "Failed to translate " + TranslationTarget;
}

bool TranslationRefrence::NeedsRefresh() {
    // Each reference remembers the count it last saw, so several installations between two calls
    // lead to one refresh. Asking also marks the change as seen, so the caller must act on a true
    // result.
    if (seenGeneration_ == ZVRT::Generation()) return false;
    seenGeneration_ = ZVRT::Generation();
    return true;
}

}  // namespace apo::texts
