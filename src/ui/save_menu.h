#pragma once
// The save and load menus of the Build scene (named designs) and the flight scene (named
// flights). The save menu takes a name on the on-screen keyboard; the load menu shows the saved
// names as a grid of icons, a page at a time, with load, rename and delete (which asks first).
// What is listed and what saving, loading, renaming and deleting do comes from the scene as a
// List; the menu reads the names afresh whenever it opens or something changed.
//
// While open the menu takes every touch of the screen (the scene's router should stay blocked,
// see Open()); taps on the keyboard go on to the keyboard. Pixels: origin bottom-left, y up;
// layout in interface units times the router's scale.

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/vector.h"

namespace apo::render {
class DrawList;
}

namespace apo::game {

using engine::Vec2;

class SaveMenu : public engine::Behaviour {
  public:
    struct List {
        std::function<std::vector<std::string>()> names;
        // Empty when saving is possible now; else the message that says why not.
        std::function<std::string()> cannotSave;
        std::function<void(const std::string& name)> save;
        std::function<void(int index)> load;
        std::function<void(int index)> remove;
        std::function<void(int index, const std::string& name)> rename;
        // Empty when every stored entry could be read; else what the player is told on opening
        // the load menu (the entries are not listed but stay stored).
        std::function<std::string()> problem;
    };
    enum class Mode { Closed, Saving, Loading, Renaming };
    struct Icon {
        int index = -1;  // into the names
        Vec2 min, size;  // pixels
    };
    struct MenuButton {
        std::string name, caption;
        Vec2 min, size;
        bool enabled = true;
        std::function<void()> action;
    };

    static inline SaveMenu* main = nullptr;
    // Icons per column and columns per page.
    static constexpr int kRows = 8;
    static constexpr int kColumns = 2;
    static constexpr int kPerPage = kRows * kColumns;
    // Interface units: the load menu's panel height.
    static constexpr float kLoadPanelHeight = 960;

    List list;
    // The draw layer: above a scene's heads-up display that draws on a layer of its own. The
    // keyboard is drawn on it too while it names a save; under an open dialog the menu drops to
    // layer 0, below the dialog.
    int sortingLayer = 0;
    std::string saveTitle, loadTitle;  // empty: the plain save and load captions
    Mode mode = Mode::Closed;
    int selectedSaveId = -1;
    int page = 0;
    std::vector<std::string> names;  // as last read
    std::string nameText;            // the field the keyboard types into

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

    bool Open() const { return mode != Mode::Closed; }
    // The top edge of the open menu's panel, in screen pixels.
    float PanelTop() const { return panelMin_.y + panelSize_.y; }
    // Something is saved: as of the last open, save, delete or RefreshCanLoad (no reading of
    // the store every frame).
    bool CanLoad() const { return savedCount_ > 0; }
    void RefreshCanLoad();
    // Opens the save menu, or says why nothing can be saved.
    void StartSaveProcess();
    // The keyboard's confirm: saves under the typed name ("1" when none was typed).
    void CompleteSaveProcess();
    void TryStartLoadProcess();
    void StartLoadProcess();
    void CompleteLoadProcess();
    // Asks, then deletes the selected entry.
    void DeleteSelectedQuicksave();
    void StartRename();
    void CompleteRename();
    void NextPage();
    void PreviousPage();
    int PageCount() const;
    void CloseMenus();
    // A tap: the keyboard's keys, the menu's buttons and icons. True when something took it.
    bool Tap(Vec2 clickPosPixel);

    // The layout for a screen of this size and scale (pixels per interface unit).
    void Layout(Vec2 screen, float scale);
    const std::vector<Icon>& Icons() const { return icons_; }
    const std::vector<MenuButton>& Buttons() const { return buttons_; }
    void Draw(render::DrawList& drawList) const;

  private:
    void Reload();
    void CheckKeyboardDone();
    void CloseKeyboard();
    Vec2 screen_{720, 1280};
    float scale_ = 1;
    std::vector<Icon> icons_;
    std::vector<MenuButton> buttons_;
    Vec2 panelMin_, panelSize_;
    Vec2 touchStart_[5];
    bool keyboardWasShown_ = false;
    int savedCount_ = 0;
};

}  // namespace apo::game
