/*
 * Runs a modal menu as a state machine on mode. Update lays the menu out and turns finished
 * touches into taps; a tap runs a button's action, which changes the mode or calls the scene's
 * callbacks, and LateUpdate lays out again and draws. The icons, the selection and the page all
 * index into the names last read, so a layout has to follow a change of names before the icons are
 * used. The keyboard types into nameText, and its letting go of that field is taken as
 * confirmation.
 */
#include "ui/save_menu.h"

#include <algorithm>

#include "game/language.h"
#include "game/ref.h"
#include "platform/input/input.h"
#include "platform/render/draw_list.h"
#include "ui/input_controller.h"
#include "ui/interface_sound.h"
#include "ui/msg_controller.h"
#include "ui/touch_keyboard.h"
#include "ui/ui_widgets.h"
#include "ui/warning.h"

namespace apo::game {
namespace {

constexpr int kOrder = 800;  // above the scene's interface, below the keyboard and the dialog

// All four edges count as inside.
bool Inside(Vec2 min, Vec2 size, Vec2 p) {
    return p.x >= min.x && p.x <= min.x + size.x && p.y >= min.y && p.y <= min.y + size.y;
}

render::Text Label(std::string text, Vec2 at, float size, int order) {
    render::Text t;
    t.text = std::move(text);
    t.position = {at.x, at.y, 0};
    t.size = size;
    t.align = render::Text::Align::Center;
    t.valign = render::Text::VAlign::Middle;
    t.color = render::Color::White();
    t.sorting.order = order;
    return t;
}

}  // namespace

void SaveMenu::Awake() {
    main = this;
}

void SaveMenu::OnDestroy() {
    // Another menu may have taken over as main in the meantime; its pointer must survive this
    // one's end.
    if (main == this) main = nullptr;
}

void SaveMenu::Start() {
    RefreshCanLoad();
}

// Only the count is taken. The names, page and selection of an open menu stay as they are.
void SaveMenu::RefreshCanLoad() {
    savedCount_ = list.names ? int(list.names().size()) : 0;
}

// The one place that replaces names. Page and selection are brought back into range here because
// the list may have shrunk, for example after a delete on the last page.
void SaveMenu::Reload() {
    names = list.names ? list.names() : std::vector<std::string>{};
    savedCount_ = int(names.size());
    page = std::clamp(page, 0, PageCount() - 1);
    if (selectedSaveId >= int(names.size())) selectedSaveId = -1;
}

int SaveMenu::PageCount() const {
    // Rounds up: 17 names at 16 a page give 32 / 16 = 2 pages. An empty list still has one page,
    // which keeps the clamp in Reload valid.
    return std::max(1, (int(names.size()) + kPerPage - 1) / kPerPage);
}

void SaveMenu::StartSaveProcess() {
    // Without this callback, or with an empty answer from it, saving goes ahead.
    if (list.cannotSave) {
        if (std::string why = list.cannotSave(); !why.empty()) {
            MsgController::ShowMsg(why);
            return;
        }
    }
    mode = Mode::Saving;
    nameText.clear();
    if (TouchKeyboard::main) TouchKeyboard::main->OpenKeyboard(&nameText);
    // Set by hand so that a keyboard closed before the next check still counts as a confirmation.
    keyboardWasShown_ = true;
}

void SaveMenu::CloseKeyboard() {
    // Cleared before closing, or CheckKeyboardDone would take a cancel for a confirmed name. The
    // keyboard is closed only while it edits this menu's field, so another user's text is left
    // alone.
    keyboardWasShown_ = false;
    if (TouchKeyboard::main && TouchKeyboard::main->textField == &nameText)
        TouchKeyboard::main->CloseKeyboard();
}

void SaveMenu::CompleteSaveProcess() {
    // The button and the keyboard's done key both lead here; the mode check makes a second call do
    // nothing.
    if (mode != Mode::Saving) return;
    // Read before CloseKeyboard, while the keyboard still holds this field. Otherwise the raw
    // field is cleaned instead.
    std::string name = TouchKeyboard::main && TouchKeyboard::main->textField == &nameText
                           ? TouchKeyboard::main->GetText("1")
                           : TouchKeyboard::CleanText(nameText);
    if (name.empty()) name = "1";
    CloseKeyboard();
    if (list.save) list.save(name);
    // Closing comes after the save so that the recount in CloseMenus includes the new entry.
    CloseMenus();
}

void SaveMenu::TryStartLoadProcess() {
    RefreshCanLoad();
    // A problem does not stop the menu from opening: entries that could be read are still offered.
    if (list.problem)
        if (std::string why = list.problem(); !why.empty()) MsgController::ShowMsg(why);
    if (CanLoad())
        StartLoadProcess();
    else if (!list.problem || list.problem().empty())
        MsgController::ShowMsg(std::string(Texts().Get("saves.nothingSaved")));
}

// Starts without checking for entries, so an empty list opens as an empty grid. The selection and
// page of an earlier visit are dropped.
void SaveMenu::StartLoadProcess() {
    CloseKeyboard();
    mode = Mode::Loading;
    selectedSaveId = -1;
    page = 0;
    Reload();
}

void SaveMenu::CompleteLoadProcess() {
    // Read afresh first, so a selection that has fallen off the end is dropped instead of being
    // passed to the scene.
    Reload();
    if (selectedSaveId < 0 || selectedSaveId >= int(names.size())) return;
    // Copied because CloseMenus resets the selection to -1. The menu is already closed when the
    // scene's load runs.
    const int index = selectedSaveId;
    CloseMenus();
    if (list.load) list.load(index);
}

void SaveMenu::DeleteSelectedQuicksave() {
    if (selectedSaveId < 0 || selectedSaveId >= int(names.size())) return;
    const int index = selectedSaveId;
    const std::string name = names[std::size_t(index)];
    // Index and name are captured by value: the answer may come many frames later, when the
    // selection has moved on.
    auto remove = [this, index, name] {
        // The list may have changed under the dialog: delete only what was asked about.
        Reload();
        if (index >= int(names.size()) || names[std::size_t(index)] != name) return;
        if (list.remove) list.remove(index);
        selectedSaveId = -1;
        Reload();
        // With entries left the load menu stays open for further work; removing the last one
        // closes it.
        if (names.empty()) CloseMenus();
    };
    // With no dialog available the removal runs at once.
    if (!Ref::warning) return remove();
    Ref::warning->ShowWarning(Texts().Format("saves.deleteAsk", {name}), {900, 265},
                              std::string(Texts().Get("saves.delete")), remove,
                              std::string(Texts().Get("saves.cancel")), nullptr, 240);
}

void SaveMenu::StartRename() {
    if (selectedSaveId < 0 || selectedSaveId >= int(names.size())) return;
    mode = Mode::Renaming;
    // Editing starts from the current name. The selection is kept, as CompleteRename uses it to
    // address the entry.
    nameText = names[std::size_t(selectedSaveId)];
    if (TouchKeyboard::main) TouchKeyboard::main->OpenKeyboard(&nameText);
    keyboardWasShown_ = true;
}

void SaveMenu::CompleteRename() {
    if (mode != Mode::Renaming) return;
    std::string name = TouchKeyboard::main && TouchKeyboard::main->textField == &nameText
                           ? TouchKeyboard::main->GetText("1")
                           : TouchKeyboard::CleanText(nameText);
    if (name.empty()) name = "1";
    CloseKeyboard();
    if (list.rename && selectedSaveId >= 0) list.rename(selectedSaveId, name);
    // Goes back to the load menu rather than closing, and rereads the names so that the new one
    // shows.
    mode = Mode::Loading;
    Reload();
}

void SaveMenu::NextPage() {
    if (page + 1 < PageCount()) ++page;
    // Dropped even on the last page, so the action buttons never apply to an entry that is out of
    // sight.
    selectedSaveId = -1;
}

void SaveMenu::PreviousPage() {
    if (page > 0) --page;
    selectedSaveId = -1;
}

void SaveMenu::CloseMenus() {
    CloseKeyboard();
    mode = Mode::Closed;
    selectedSaveId = -1;
    RefreshCanLoad();
    // Emptied so that nothing of the closed menu can be hit. This also destroys the button whose
    // action may be running, which is why Tap works on a copy.
    icons_.clear();
    buttons_.clear();
}

void SaveMenu::CheckKeyboardDone() {
    // The keyboard's own done key (or return) closes it: that confirms the name.
    const bool shown = TouchKeyboard::main && TouchKeyboard::main->textField == &nameText;
    // Reacts to the change from shown to not shown, not to the state itself. Completing a save
    // sets the mode to Closed, so the rename test after it fails.
    if (keyboardWasShown_ && !shown) {
        if (mode == Mode::Saving) CompleteSaveProcess();
        if (mode == Mode::Renaming) CompleteRename();
    }
    keyboardWasShown_ = shown;
}

// Rebuilds buttons and icons from the current mode, page and selection. Any change to these needs
// a new call before the next hit test or drawing.
void SaveMenu::Layout(Vec2 screen, float u) {
    screen_ = screen;
    // The load menu's panel is taller than a landscape screen at the interface's scale.
    if (mode == Mode::Loading) u = std::min(u, (screen.y - 20) / kLoadPanelHeight);
    // At 1280 by 720 a scale of 1 becomes 700 / 960, about 0.73, in the load menu. The result is
    // stored because Draw and Tap must use the same one.
    scale_ = u;
    icons_.clear();
    buttons_.clear();
    const float cx = screen.x / 2;
    // The centre is given in pixels, the size in interface units.
    auto button = [&](std::string name, std::string caption, Vec2 centre, Vec2 size, bool enabled,
                      std::function<void()> action) {
        MenuButton b;
        b.name = std::move(name);
        b.caption = std::move(caption);
        b.size = size * u;
        b.min = centre - b.size * 0.5f;
        b.enabled = enabled;
        b.action = std::move(action);
        buttons_.push_back(std::move(b));
    };
    if (mode == Mode::Saving || mode == Mode::Renaming) {
        // The naming panel stands 20 units above the keyboard's top edge, so the keys never cover
        // it.
        panelSize_ = Vec2{700, 300} * u;
        panelMin_ = {cx - panelSize_.x / 2,
                     TouchKeyboard::kHeight * TouchKeyboard::KeyScale(screen, u) + 20 * u};
        const float y = panelMin_.y + 80 * u;
        const bool saving = mode == Mode::Saving;
        button(
            saving ? "Save Confirm" : "Rename Confirm",
            saving ? std::string(Texts().Get("saves.save")) : std::string(Texts().Get("saves.ok")),
            {cx - 130 * u, y}, {220, 90}, true,
            [this, saving] { saving ? CompleteSaveProcess() : CompleteRename(); });
        button("Save Cancel", std::string(Texts().Get("saves.cancel")), {cx + 130 * u, y},
               {220, 90}, true, [this, saving] {
                   // Cancelling a save closes everything; cancelling a rename returns to the list
                   // with the entry still selected.
                   if (saving) return CloseMenus();
                   CloseKeyboard();
                   mode = Mode::Loading;
               });
        return;
    }
    if (mode != Mode::Loading) return;
    panelSize_ = Vec2{700, kLoadPanelHeight} * u;
    panelMin_ = {cx - panelSize_.x / 2, screen.y / 2 - panelSize_.y / 2};
    const float top = panelMin_.y + panelSize_.y;
    const int first = page * kPerPage;
    for (int i = first; i < std::min(int(names.size()), first + kPerPage); ++i) {
        const int slot = i - first;
        Icon icon;
        icon.index = i;
        icon.size = Vec2{330, 56} * u;
        // Slots fill the left column first. Slot 9 is column 1, row 1: 175 units right of the
        // centre and 206 below the panel's top.
        const Vec2 centre{cx + (float(slot / kRows) - 0.5f) * 350 * u,
                          top - 140 * u - 66 * u * float(slot % kRows)};
        icon.min = centre - icon.size * 0.5f;
        icons_.push_back(icon);
    }
    // Just below the eighth row, 678 units under the top. Draw repeats this formula for the page
    // text, so both have to change together.
    const float pageY = top - 140 * u - 66 * u * kRows - 10 * u;
    button("Previous Page", "<", {cx - 240 * u, pageY}, {120, 80}, page > 0,
           [this] { PreviousPage(); });
    button("Next Page", ">", {cx + 240 * u, pageY}, {120, 80}, page + 1 < PageCount(),
           [this] { NextPage(); });
    const bool chosen = selectedSaveId >= 0;
    const float actionY = panelMin_.y + 70 * u;
    button("Load Selected", std::string(Texts().Get("saves.load")), {cx - 255 * u, actionY},
           {155, 90}, chosen, [this] { CompleteLoadProcess(); });
    button("Rename Selected", std::string(Texts().Get("saves.rename")), {cx - 85 * u, actionY},
           {155, 90}, chosen, [this] { StartRename(); });
    button("Delete Selected", std::string(Texts().Get("saves.delete")), {cx + 85 * u, actionY},
           {155, 90}, chosen, [this] { DeleteSelectedQuicksave(); });
    button("Close Menu", std::string(Texts().Get("saves.close")), {cx + 255 * u, actionY},
           {155, 90}, true, [this] { CloseMenus(); });
}

// Tried in order: keyboard, buttons, icons. While the menu is open every tap is consumed, even one
// that hits nothing, so the scene behind gets none.
bool SaveMenu::Tap(Vec2 p) {
    if (!Open()) return false;
    // The keyboard's band counts across the full width of the screen, gaps beside the keys
    // included.
    if (TouchKeyboard::main && TouchKeyboard::main->Shown() &&
        p.y <= TouchKeyboard::kHeight * TouchKeyboard::KeyScale(screen_, scale_)) {
        TouchKeyboard::main->OnKeyboardClick(p);
        // Checked right away so that the done key takes effect within the same tap.
        CheckKeyboardDone();
        return true;
    }
    for (const MenuButton& b : buttons_)
        if (Inside(b.min, b.size, p)) {
            // A disabled button swallows the tap; falling through would clear the selection.
            if (!b.enabled) return true;
            if (InterfaceSound::main) InterfaceSound::main->PlayClickSound(0.6f);
            auto action = b.action;  // copied: the action relays the buttons
            action();
            // Leave the loop at once: the action may have emptied buttons_, and b would then refer
            // to a destroyed element.
            return true;
        }
    for (const Icon& icon : icons_)
        if (Inside(icon.min, icon.size, p)) {
            selectedSaveId = icon.index;
            if (InterfaceSound::main) InterfaceSound::main->PlayClickSound(0.6f);
            return true;
        }
    // A tap beside everything deselects, but only in the load menu, since a rename still needs its
    // entry.
    if (mode == Mode::Loading) selectedSaveId = -1;
    return true;
}

void SaveMenu::Update() {
    // Comes before the Open test because a finished name may close the menu here.
    CheckKeyboardDone();
    if (!Open()) return;
    auto* input = GetServices().Get<input::Input>();
    if (!input) return;
    const Vec2 screen = ScreenSize(GetServices());
    // The shorter side counts as 720 units, so 1080 by 1920 gives a scale of 1.5.
    Layout(screen, std::min(screen.x, screen.y) / 720.0f);
    // An open dialog gets the touches; the menu below it must not react to them too.
    if (Ref::warning && Ref::warning->Visible()) return;
    for (const auto& touch : input->Touches()) {
        // touchStart_ has five slots, so further fingers are ignored.
        if (touch.fingerId < 0 || touch.fingerId >= 5) continue;
        if (touch.phase == input::Touch::Phase::Began) touchStart_[touch.fingerId] = touch.position;
        if (touch.phase != input::Touch::Phase::Ended) continue;
        const Vec2 d = touch.position - touchStart_[touch.fingerId];
        // Squared lengths avoid a root: a move of 30 by 20 pixels gives 1300, below 1600, and is
        // still a tap.
        if (d.x * d.x + d.y * d.y > 40 * 40) continue;  // a drag, not a tap
        Tap(touch.position);
        if (!Open()) break;
        // The tap may have changed the page or the mode, and another touch of this frame must meet
        // the new buttons.
        Layout(screen, scale_);
    }
}

void SaveMenu::LateUpdate() {
    CheckKeyboardDone();
    if (!Open()) return;
    auto* drawList = GetServices().Get<render::DrawList>();
    if (!drawList) return;
    const Vec2 screen = ScreenSize(GetServices());
    // Laid out again because names, mode or screen may have changed since Update.
    Layout(screen, std::min(screen.x, screen.y) / 720.0f);
    const bool underDialog = Ref::warning && Ref::warning->Visible();
    // Drawn straight into the shared list here; only the other path collects the items first so
    // that they can be moved to the layer together.
    if (sortingLayer == 0 || underDialog) return Draw(*drawList);
    render::DrawList own;
    Draw(own);
    if (TouchKeyboard::main && TouchKeyboard::main->textField == &nameText)
        TouchKeyboard::main->Draw(own, screen, TouchKeyboard::KeyScale(screen, scale_),
                                  Time().realTime);
    AddOnLayer(own, *drawList, sortingLayer);
}

void SaveMenu::Draw(render::DrawList& out) const {
    const float u = scale_;
    const auto border = render::Color::FromRgb(0x7fb2ff);
    // Everything behind the menu is dimmed and out of reach.
    const bool naming = mode == Mode::Saving || mode == Mode::Renaming;
    // The dimming starts above the keyboard while a name is typed, so the keys stay bright.
    const float keyboardTop =
        naming ? TouchKeyboard::kHeight * TouchKeyboard::KeyScale(screen_, u) : 0;
    DrawPanel(out, {0, keyboardTop}, {screen_.x, screen_.y - keyboardTop},
              render::Color::FromRgb(0x000000, 0.55f), render::Color::FromRgb(0x000000, 0.0f),
              kOrder - 1, 0);
    DrawPanel(out, panelMin_, panelSize_, render::Color::FromRgb(0x0e1a2e, 0.97f), border, kOrder);
    const float cx = panelMin_.x + panelSize_.x / 2;
    const float top = panelMin_.y + panelSize_.y;
    if (naming) {
        out.Add(Label(mode == Mode::Saving
                          ? (saveTitle.empty() ? std::string(Texts().Get("saves.save")) : saveTitle)
                          : std::string(Texts().Get("saves.rename")),
                      {cx, top - 50 * u}, 46 * u, kOrder + 3));
        auto name =
            Label(nameText.empty() || nameText == "|" ? std::string(Texts().Get("saves.enterName"))
                                                      : nameText,
                  {cx, top - 115 * u}, 34 * u, kOrder + 3);
        name.color = render::Color::FromRgb(0xffd27f);
        out.Add(name);
    } else {
        out.Add(Label(loadTitle.empty() ? std::string(Texts().Get("saves.load")) : loadTitle,
                      {cx, top - 55 * u}, 46 * u, kOrder + 3));
        for (const Icon& icon : icons_) {
            const bool selected = icon.index == selectedSaveId;
            DrawPanel(out, icon.min, icon.size,
                      render::Color::FromRgb(selected ? 0x2f5f9a : 0x1b2a44, 0.95f),
                      selected ? render::Color::FromRgb(0xffd27f) : border, kOrder + 1,
                      selected ? 4 : 2);
            // Safe only while the icons come from a layout made with these same names, as the
            // index is not checked here.
            out.Add(Label(names[std::size_t(icon.index)],
                          {icon.min.x + icon.size.x / 2, icon.min.y + icon.size.y / 2}, 30 * u,
                          kOrder + 3));
        }
        const float pageY = top - 140 * u - 66 * u * kRows - 10 * u;
        out.Add(Label(std::to_string(page + 1) + " / " + std::to_string(PageCount()) + "   (" +
                          std::to_string(names.size()) + ")",
                      {cx, pageY}, 32 * u, kOrder + 3));
    }
    for (const MenuButton& b : buttons_) {
        // Disabled buttons stay in place but fade to 0.4 in panel, border and caption alike.
        const float alpha = b.enabled ? 1.0f : 0.4f;
        DrawPanel(out, b.min, b.size, render::Color::FromRgb(0x1b2a44, 0.95f * alpha),
                  border.WithAlpha(alpha), kOrder + 1);
        auto label = Label(b.caption, b.min + b.size * 0.5f, 36 * u, kOrder + 3);
        label.color = render::Color::White().WithAlpha(alpha);
        out.Add(label);
    }
}

}  // namespace apo::game
