/*
 * Connects the Build scene to the shared save menu and to the designs kept in the preferences. One
 * function returns callbacks that the menu runs later; the other returns the corner buttons, whose
 * clicks open that menu or empty the grid. Listing, loading and the problem check each read the
 * stored list afresh, so an index means a place in the list as it is stored at that moment.
 * Callbacks that need the scene hold a plain pointer to the Build, which must outlive them.
 */
#include "scenes/build_scene/build_saves.h"

#include "design/build_save.h"
#include "design/utility.h"
#include "game/language.h"
#include "game/ref.h"
#include "platform/prefs/prefs.h"
#include "scenes/build_scene/build.h"
#include "ui/msg_controller.h"
#include "ui/warning.h"

namespace apo::design {

game::SaveMenu::List BuildSaveList(Build& build) {
    Build* b = &build;
    game::SaveMenu::List list;
    list.names = [] {
        std::vector<std::string> names;
        for (const BuildSave& s : BuildQuicksaves::LoadBuildQuicksaves(prefs::Global()).buildSaves)
            names.push_back(s.saveName);
        return names;
    };
    list.cannotSave = [b]() -> std::string {
        if (!b->buildGrid.HasAnyParts()) return game::Caption("build.cannotSaveEmpty");
        return {};
    };
    list.save = [b](const std::string& name) {
        BuildQuicksaves::AddQuicksave(prefs::Global(),
                                      BuildSave(name, b->RecordedCamera(), b->buildGrid.parts, 0));
        game::MsgController::ShowMsg(game::Caption("build.designSaved"));
    };
    list.load = [b](int index) {
        auto saves = BuildQuicksaves::LoadBuildQuicksaves(prefs::Global()).buildSaves;
        // The list was just read again, so the menu's index is checked against it; one below zero
        // or past the end loads nothing.
        if (index < 0 || std::size_t(index) >= saves.size()) return;
        const BuildSave& chosen = saves[std::size_t(index)];
        b->LoadSave(chosen);
        // Loading answers as saving does.
        game::MsgController::ShowMsg(game::Texts().Format("build.designLoaded", {chosen.saveName}));
    };
    list.remove = [](int index) { BuildQuicksaves::RemoveQuicksaveAt(prefs::Global(), index); };
    list.rename = [](int index, const std::string& name) {
        BuildQuicksaves::RenameQuicksaveAt(prefs::Global(), index, name);
    };
    list.problem = []() -> std::string {
        // Nothing stored, or a list read in full, gives an empty string. Text that cannot be
        // parsed gives one message, and a list with entries left out gives their number.
        const std::string text = prefs::Global().GetString(kBuildQuicksavesKey, "");
        if (text.empty()) return {};
        auto stored = BuildQuicksaves::Parse(text, nullptr);
        if (!stored) return game::Caption("build.designsUnreadable");
        if (stored->skipped == 0) return {};
        return game::Texts().Format("build.designsSkipped", {std::to_string(stored->skipped)});
    };
    return list;
}

std::vector<game::InputController::BoxCollider> BuildSaveButtons(Build& build) {
    Build* b = &build;
    std::vector<game::InputController::BoxCollider> boxes;
    auto add = [&](const char* name, const std::string& caption, float x,
                   std::function<void()> action) {
        game::InputController::BoxCollider box;
        box.name = name;
        box.caption = caption;
        // Offsets count from the top right corner. They step by 140 for boxes 130 wide, which
        // leaves 10 between neighbours.
        box.anchor = {1, 1};
        box.offset = {x, -60};
        box.size = {130, 90};
        box.onClick = std::move(action);
        boxes.push_back(std::move(box));
    };
    add("Save Button", game::Caption("build.save"), -355, [] {
        if (game::SaveMenu::main) game::SaveMenu::main->StartSaveProcess();
    });
    add("Load Button", game::Caption("build.load"), -215, [] {
        if (game::SaveMenu::main) game::SaveMenu::main->TryStartLoadProcess();
    });
    add("Clear Button", game::Caption("build.clear"), -75, [b] {
        // An empty grid needs no question. Without a warning dialog the grid is cleared at once;
        // otherwise only the confirm callback clears it.
        if (!b->buildGrid.HasAnyParts()) return;
        if (!game::Ref::warning) return b->ClearBuildSpace();
        game::Ref::warning->ShowWarning(
            Utility::SplitLines(game::Caption("build.clearAsk")), {1000, 265},
            game::Caption("build.clearConfirm"), [b] { b->ClearBuildSpace(); },
            game::Caption("build.cancel"), nullptr, 240);
    });
    return boxes;
}

}  // namespace apo::design
