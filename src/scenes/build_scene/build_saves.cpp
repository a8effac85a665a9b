#include "scenes/build_scene/build_saves.h"

#include "design/build_save.h"
#include "design/utility.h"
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
        if (!b->buildGrid.HasAnyParts()) return "Cannot save an empty design: place a part first";
        return {};
    };
    list.save = [b](const std::string& name) {
        BuildQuicksaves::AddQuicksave(prefs::Global(),
                                      BuildSave(name, b->camera.position, b->buildGrid.parts, 0));
        game::MsgController::ShowMsg("Design Saved");
    };
    list.load = [b](int index) {
        auto saves = BuildQuicksaves::LoadBuildQuicksaves(prefs::Global()).buildSaves;
        if (index < 0 || std::size_t(index) >= saves.size()) return;
        b->LoadSave(saves[std::size_t(index)]);
    };
    list.remove = [](int index) { BuildQuicksaves::RemoveQuicksaveAt(prefs::Global(), index); };
    list.rename = [](int index, const std::string& name) {
        BuildQuicksaves::RenameQuicksaveAt(prefs::Global(), index, name);
    };
    list.problem = []() -> std::string {
        const std::string text = prefs::Global().GetString(kBuildQuicksavesKey, "");
        if (text.empty()) return {};
        auto stored = BuildQuicksaves::Parse(text, nullptr);
        if (!stored) return "The saved designs cannot be read; they are kept as they are";
        if (stored->skipped == 0) return {};
        return std::to_string(stored->skipped) +
               " saved designs cannot be read (saved by a newer game?); they are kept";
    };
    return list;
}

std::vector<game::InputController::BoxCollider> BuildSaveButtons(Build& build) {
    Build* b = &build;
    std::vector<game::InputController::BoxCollider> boxes;
    auto add = [&](const char* name, const char* caption, float x, std::function<void()> action) {
        game::InputController::BoxCollider box;
        box.name = name;
        box.caption = caption;
        box.anchor = {1, 1};
        box.offset = {x, -60};
        box.size = {130, 90};
        box.onClick = std::move(action);
        boxes.push_back(std::move(box));
    };
    add("Save Button", "保存", -355, [] {
        if (game::SaveMenu::main) game::SaveMenu::main->StartSaveProcess();
    });
    add("Load Button", "读取", -215, [] {
        if (game::SaveMenu::main) game::SaveMenu::main->TryStartLoadProcess();
    });
    add("Clear Button", "清空", -75, [b] {
        if (!b->buildGrid.HasAnyParts()) return;
        if (!game::Ref::warning) return b->ClearBuildSpace();
        game::Ref::warning->ShowWarning(
            Utility::SplitLines("清空网格?/未保存的设计将会丢失"), {1000, 265}, "清空",
            [b] { b->ClearBuildSpace(); }, "取消", nullptr, 240);
    });
    return boxes;
}

}  // namespace apo::design
