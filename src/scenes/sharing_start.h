#pragma once
// Starts the game's sharing connection at the first scene start and ticks it every frame. The
// server is a setting in the preference store: "SharingMasterInfoUrl" (default: an
// apoapsis-share on this machine, http://127.0.0.1:8443/master-info), "SharingPort" (default
// 100) and "SharingCaFile" (extra certificate authorities for TLS).

#include "platform/engine/behaviour.h"

namespace apo::engine {
class Engine;
}

namespace apo::game {

// Ticks the sharing connection once per frame; one per scene, first of the scene's objects.
class SharingTick : public engine::Behaviour {
  public:
    void Update() override;
};

// Installs Ref::startSharing.
void InstallSharing(engine::Engine& engine);

}  // namespace apo::game
