#pragma once
// The language the game speaks: the player's choice from the main menu, kept in the store
// under "Language", else the device's. Scenes read it and hand the table down; no simulation
// reads it.

#include <string>
#include <string_view>

#include "texts/message_table.h"

namespace apo::game {

// The store's key of the chosen language ("Chinese" or "English"; absent: the device's).
inline constexpr const char* kLanguageKey = "Language";

texts::Language CurrentLanguage();
const texts::MessageTable& Texts();
// The current text of a key, as a string (button captions, labels).
std::string Caption(std::string_view key);
// Makes a language current at once (the sharing texts follow); `store` keeps it as the choice.
void SetLanguage(texts::Language language, bool store);
// The stored choice, else the device's language; made current.
texts::Language LoadLanguage();

}  // namespace apo::game
