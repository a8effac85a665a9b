#pragma once
// Simple stand-ins for the Build and Game scenes: enough to walk the scene flow (launch, resume,
// leave) until the full scenes replace them.

#include "platform/engine/behaviour.h"

namespace apo::game {

class ButtonPanel;

class BuildStub : public engine::Behaviour {
public:
    void Start() override;
    void LateUpdate() override;
    // Leaves the Build scene: back to the flight when it came from one that can be resumed.
    static void Exit();

private:
    ButtonPanel* panel_ = nullptr;
};

class GameStub : public engine::Behaviour {
public:
    void Start() override;
    void LateUpdate() override;
    // Writes the running flight under the persistent save key.
    void UpdatePersistantSave();

private:
    ButtonPanel* panel_ = nullptr;
    bool launched_ = false;
    int launchedParts_ = 0;
};

}  // namespace apo::game
