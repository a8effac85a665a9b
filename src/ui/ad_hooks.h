#pragma once
// The game's requests to the platform's advertising service: the scene-change slot when a scene
// other than the main menu starts, and the automatic slot every 30 s of frame time while such a
// scene runs. What the host does with them is its own affair; the desktop only logs them.

#include "game/scene_type.h"
#include "platform/engine/behaviour.h"

namespace apo::ads {
class AdManager;
}

namespace apo::game {

// The automatic slot's clock: counts frame time down from 30 s and reports when it is due.
class AdTimer {
  public:
    static constexpr float kTimerTime = 30;
    // True when a request is due this frame (the clock then starts again from 30 s).
    bool Advance(float frameSeconds);
    float Remaining() const { return timer_; }

  private:
    float timer_ = kTimerTime;
};

class AdHooks : public engine::Behaviour {
  public:
    explicit AdHooks(SceneType scene, ads::AdManager* manager = nullptr);
    void Start() override;
    void Update() override;

  private:
    ads::AdManager& Manager();
    SceneType scene_;
    ads::AdManager* manager_;
    AdTimer timer_;
};

}  // namespace apo::game
