/*
 * Keeps one sharing tracker for the whole run of the game and ticks it every frame from the
 * running scene. InstallSharing only stores a callback in Ref::startSharing, so no tracker is made
 * until that is called. The first call builds it from the preference store; later calls return at
 * once.
 */
#include "scenes/sharing_start.h"

#include <memory>

#include "game/ref.h"
#include "platform/app/data_directory.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"
#include "sharing/client/game_tracker.h"
#include "ui/msg_controller.h"

namespace apo::game {

void SharingTick::Update() {
    if (auto* tracker = sharing::GameTracker::Tracker) tracker->Tick();
}

void InstallSharing(engine::Engine& engine) {
    Ref::startSharing = [&engine] {
        // Static, so the tracker outlives the scene that started it, and changed preferences take
        // effect only at the next run.
        static std::unique_ptr<sharing::GameTracker> tracker;
        if (tracker) return;
        const auto& store = prefs::Global();
        sharing::SharingSettings settings;
        settings.masterInfoUrl = store.GetString("SharingMasterInfoUrl", settings.masterInfoUrl);
        settings.port = store.GetInt("SharingPort", settings.port);
        settings.caFile = store.GetString("SharingCaFile", "");
        settings.tlsOnThisMachine = store.GetInt("SharingTls", 0) != 0;
        if (auto* dir = engine.GetServices().Get<app::DataDirectory>())
            settings.dataDir = dir->Root();
        log::Info("sharing: master info from ", settings.masterInfoUrl, ", packets on port ",
                  settings.port);
        tracker = std::make_unique<sharing::GameTracker>(
            settings, [](const std::string& text, float seconds) {
                MsgController::ShowMsg(text, seconds, true);
            });
    };
}

}  // namespace apo::game
