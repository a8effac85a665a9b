/*
 * Turns scene start and frame time into ShowAd calls; in the main menu Update returns before the
 * timer advances, so time spent there never counts.
 */
#include "ui/ad_hooks.h"

#include <cmath>

#include "platform/ads/ad_manager.h"

namespace apo::game {

bool AdTimer::Advance(float frameSeconds) {
    // A NaN or infinite frame time would corrupt the countdown, so such frames leave it as it
    // stands.
    if (std::isfinite(frameSeconds) && frameSeconds > 0) timer_ -= frameSeconds;
    if (timer_ > 0) return false;
    timer_ = kTimerTime;
    return true;
}

AdHooks::AdHooks(SceneType scene, ads::AdManager* manager) : scene_(scene), manager_(manager) {}

ads::AdManager& AdHooks::Manager() {
    return manager_ ? *manager_ : ads::AdManager::Instance();
}

void AdHooks::Start() {
    if (scene_ != SceneType::MainMenu) Manager().ShowAd(ads::AdName::ToNewSceneAd);
}

void AdHooks::Update() {
    if (scene_ == SceneType::MainMenu) return;
    if (timer_.Advance(Time().deltaTime)) Manager().ShowAd(ads::AdName::AutoAd);
}

}  // namespace apo::game
