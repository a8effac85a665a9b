/*
 * Keeps the current language in one variable and answers text lookups from its message table.
 * LoadLanguage picks the language and passes it to SetLanguage, which also switches the sharing
 * texts, so the two change together.
 */
#include "game/language.h"

#include <optional>
#include <string>

#include "platform/app/application.h"
#include "platform/prefs/prefs.h"
#include "texts/translation.h"

namespace apo::game {
namespace {

texts::Language current = texts::Language::Chinese;

}  // namespace

texts::Language CurrentLanguage() {
    return current;
}

const texts::MessageTable& Texts() {
    return texts::MessageTable::Of(current);
}

std::string Caption(std::string_view key) {
    return std::string(Texts().Get(key));
}

void SetLanguage(texts::Language language, bool store) {
    current = language;
    texts::ChooseTranslation(texts::LanguageName(language));
    if (store) {
        prefs::Global().SetString(kLanguageKey, texts::LanguageName(language));
        prefs::Global().Flush();
    }
}

texts::Language LoadLanguage() {
    texts::Language language = texts::LanguageForDevice(app::DeviceLanguage());
    if (const std::optional<std::string> stored = prefs::Global().GetString(kLanguageKey))
        texts::LanguageFromName(*stored, language);
    // Not stored, since a language taken from the device would otherwise read as the player's
    // choice next time and hide a later change of the device's setting.
    SetLanguage(language, false);
    return language;
}

}  // namespace apo::game
