/*
 * Runs the game frame by frame: it turns clock time into scene time and fixed steps, drives the
 * current scene through its phases and calls the hooks around them. Scene changes asked for during
 * a frame wait in pending_ until the frame is over. The inFrame_ flag keeps frames from nesting.
 */
#include "platform/engine/engine.h"

#include <cmath>
#include <exception>

#include "platform/log/log.h"

namespace apo::engine {

Engine::Engine(std::unique_ptr<Clock> clock, FixedStepper::Settings stepping)
    : clock_(clock ? std::move(clock) : std::make_unique<VirtualClock>()), stepper_(stepping) {
    time_.fixedDeltaTime = static_cast<float>(stepping.step);
    lastClock_ = clock_->Now();
    startClock_ = lastClock_;
    services_.Set<Engine>(this);
}

Engine::~Engine() {
    // Unloading here lets the sceneUnloading hook run while the engine's members still exist.
    Unload();
}

bool Engine::RequestLoad(std::string_view name) {
    if (!registry_.Has(name)) {
        log::Error("no scene named '", name, "'; staying in the current scene");
        return false;
    }
    // A later request replaces an earlier one.
    pending_ = std::string(name);
    return true;
}

bool Engine::LoadNow(std::string_view name) {
    if (inFrame_) {
        log::Warning("scene '", name, "' cannot load in the middle of a frame; loading at its end");
        return RequestLoad(name);
    }
    if (!registry_.Has(name)) {
        log::Error("no scene named '", name, "'");
        return false;
    }
    // Drops an older request, which would otherwise replace this scene after the next frame.
    pending_.clear();
    Load(std::string(name));
    return true;
}

void Engine::Unload() {
    if (!scene_) return;
    if (hooks_.sceneUnloading) hooks_.sceneUnloading(*scene_);
    scene_.reset();
}

void Engine::Load(const std::string& name) {
    Unload();
    scene_ = std::make_unique<Scene>(name, &time_, &services_);
    if (const SceneRegistry::Factory* factory = registry_.Find(name)) {
        try {
            (*factory)(*scene_);
        } catch (const std::exception& e) {
            // The scene stays current with whatever was built before the exception, and
            // sceneLoaded still runs.
            log::Error("building scene '", name, "' failed: ", e.what());
        }
    }
    log::Info("scene ", name, " loaded");
    if (hooks_.sceneLoaded) hooks_.sceneLoaded(*scene_);
}

void Engine::RunFrame() {
    if (inFrame_) return;
    inFrame_ = true;
    clock_->Tick();
    const double now = clock_->Now();
    const double raw = now - lastClock_;
    lastClock_ = now;
    const int steps = stepper_.Advance(raw);
    time_.realTime = now;
    const double clamped = stepper_.ClampFrameTime(raw);
    time_.deltaTime = static_cast<float>(clamped);
    // Scene time follows the clock minus what clamping dropped, so it does not drift.
    if (std::isfinite(raw)) lostTime_ += raw - clamped;
    // With the default limit of 0.25 s, a stall of 1 s adds 0.75 to lostTime_ and moves scene time
    // by 0.25.
    time_.time = now - startClock_ - lostTime_;
    ++time_.frameCount;

    if (hooks_.frameStart) hooks_.frameStart();
    if (Scene* scene = scene_.get()) {
        scene->RunStarts();
        for (int i = 0; i < steps; ++i) {
            time_.inFixedStep = true;
            scene->RunFixedUpdate();
            time_.inFixedStep = false;
            // Behaviours created during this step get their Start before the next step or Update.
            scene->RunStarts();
        }
        scene->RunUpdate();
        scene->RunTimers();
        scene->RunStarts();
        scene->RunLateUpdate();
    }
    if (hooks_.render) hooks_.render();
    if (hooks_.frameEnd) hooks_.frameEnd();
    if (scene_) scene_->CollectGarbage();
    inFrame_ = false;
    if (!pending_.empty()) {
        // The name is taken and pending_ cleared before loading, so a request made while the scene
        // is being built is kept for the next frame.
        std::string name = std::move(pending_);
        pending_.clear();
        Load(name);
    }
}

}  // namespace apo::engine
