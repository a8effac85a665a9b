/*
 * Hooks the flight up to the shared save menu. One function fills the menu's callback list: saving
 * and loading go through the controller, while listing, deleting and renaming act straight on the
 * quicksaves in the global preferences. The other adds two drop-down buttons that open that menu.
 */
#include "scenes/flight_scene/flight_saves.h"

#include "game/language.h"
#include "platform/prefs/prefs.h"
#include "saving/game_quicksaves.h"
#include "scenes/flight_scene/controller.h"
#include "scenes/flight_scene/dropdown_menu.h"
#include "scenes/flight_scene/flight_input.h"

namespace apo::game::flight {

SaveMenu::List FlightSaveList(Controller& controller) {
    // The callbacks outlive this call and keep this pointer, so the list must be emptied before
    // the controller goes.
    Controller* c = &controller;
    SaveMenu::List list;
    list.names = [] { return saving::GameQuicksaves::Names(prefs::Global()); };
    list.cannotSave = [c]() -> std::string {
        if (!c->HasMainVessel()) return std::string(c->Texts().Get("flight.cannotSave"));
        return {};
    };
    list.save = [c](const std::string& name) { c->SaveQuicksave(name); };
    list.load = [c](int index) { c->LoadQuicksave(index); };
    list.remove = [](int index) {
        saving::GameQuicksaves::RemoveQuicksaveAt(prefs::Global(), index);
    };
    list.rename = [](int index, const std::string& name) {
        saving::GameQuicksaves::RenameQuicksaveAt(prefs::Global(), index, name);
    };
    // Parses the stored text anew at each call. A missing or empty entry is no problem; text that
    // can't be parsed gives one message, and skipped entries give another with their number.
    list.problem = [c]() -> std::string {
        const std::string text = prefs::Global().GetString(saving::kGameQuicksavesKey, "");
        if (text.empty()) return {};
        auto stored = saving::GameQuicksaves::Parse(text, nullptr);
        if (!stored) return std::string(c->Texts().Get("flight.savesUnreadable"));
        if (stored->skipped == 0) return {};
        return c->Texts().Format("flight.savesSkipped", {std::to_string(stored->skipped)});
    };
    return list;
}

void AddSaveEntries(FlightInput& input) {
    auto entry = [&input](const char* name, const char* caption, float y, auto open) {
        InputController::BoxCollider b;
        b.name = name;
        b.caption = caption;
        b.anchor = {0.5f, 1};
        b.offset = {0, y};
        // At 70 high and 80 apart (-540 and -620), the two entries leave a gap of 10.
        b.size = {260, 70};
        b.holder = kMenuHolder;
        b.onClick = [&input, open] {
            input.menu.Close();  // the menu goes up under the save menu
            if (SaveMenu::main) open(*SaveMenu::main);
        };
        return b;
    };
    for (auto& group : input.uIColliders) {
        if (group.grupName != "Menu") continue;
        group.colliders.push_back(entry("Save Game Button", game::Texts().Get("saves.save").data(),
                                        -540, [](SaveMenu& m) { m.StartSaveProcess(); }));
        group.colliders.push_back(entry(kLoadGameButton, game::Texts().Get("saves.load").data(),
                                        -620, [](SaveMenu& m) { m.TryStartLoadProcess(); }));
        break;
    }
    // The new colliders must take on the menu's present open or closed state.
    input.SetHolderActive(kMenuHolder, input.menu.Open());
}

}  // namespace apo::game::flight
