#pragma once
// The main menu: start a new design, resume the saved flight, delete the saved game, the player
// settings and the cheats, the tutorial (also opened when another scene asked for it), quit.

#include <string>

#include "platform/engine/behaviour.h"
#include "platform/engine/services.h"

namespace apo::game {

class ButtonPanel;
class Tutorial;

class MainMenu : public engine::Behaviour {
  public:
    // The persistent save exists, parses, and has a controlled vessel.
    static bool CanResumeGame();
    // A running flight or a design waiting for launch is stored: something to delete.
    static bool HasGameSave();

    void Start() override;
    void Update() override;
    void LateUpdate() override;

    void BuildNewRocket();
    void ResumeGame();
    void DeleteGameSave();
    void QuitApplication();
    void OpenTutorial();
    Tutorial* GetTutorial() const { return tutorial_; }

    // Label text of a toggle in the current language, e.g. "No gravity: On".
    static std::string ToggleLabel(int option);
    // "Language: English" in the current language.
    static std::string LanguageLabel();

  private:
    void Layout();
    void RefreshLabels();
    ButtonPanel* panel_ = nullptr;
    Tutorial* tutorial_ = nullptr;
};

}  // namespace apo::game
