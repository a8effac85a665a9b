#pragma once
// The frame loop and scene switching. One frame:
//   frameStart hook (input) -> Start of new behaviours -> fixed steps (each: FixedUpdate of all
//   behaviours, then the physics step) -> Update -> timers -> LateUpdate -> render hook ->
//   frameEnd hook -> release destroyed objects -> a requested scene load.
// A scene load requested during a frame happens at the end of that frame.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/clock.h"
#include "platform/engine/frame_time.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_registry.h"
#include "platform/engine/services.h"

namespace apo::engine {

class Engine {
  public:
    struct Hooks {
        std::function<void()> frameStart;
        std::function<void()> render;
        std::function<void()> frameEnd;
        // After a scene was loaded (its factory ran), with the new scene.
        std::function<void(Scene&)> sceneLoaded;
        // Before a scene is unloaded, with the old scene.
        std::function<void(Scene&)> sceneUnloading;
    };

    explicit Engine(std::unique_ptr<Clock> clock,
                    FixedStepper::Settings stepping = FixedStepper::Settings{});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    SceneRegistry& Registry() { return registry_; }
    Services& GetServices() { return services_; }
    Hooks& GetHooks() { return hooks_; }
    const FrameTime& Time() const { return time_; }
    Scene* CurrentScene() const { return scene_.get(); }

    // Asks for a scene by name; it is loaded at the end of the current frame (or of the next
    // frame when no frame is running). False, logged, for a name no factory has.
    bool RequestLoad(std::string_view name);
    // Unloads the current scene and loads this one now; not allowed during a frame.
    bool LoadNow(std::string_view name);
    bool LoadPending() const { return !pending_.empty(); }
    void Unload();

    void RunFrame();

  private:
    void Load(const std::string& name);

    std::unique_ptr<Clock> clock_;
    FixedStepper stepper_;
    SceneRegistry registry_;
    Services services_;
    Hooks hooks_;
    FrameTime time_;
    std::unique_ptr<Scene> scene_;
    std::string pending_;
    double lastClock_ = 0;
    double startClock_ = 0;
    double lostTime_ = 0;
    bool inFrame_ = false;
};

}  // namespace apo::engine
