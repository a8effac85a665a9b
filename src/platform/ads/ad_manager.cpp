/*
 * Passes advertisement requests to the service it owns and, when a video finishes, runs the action
 * stored for the slot last requested.
 */
#include "platform/ads/ad_manager.h"

#include <exception>

#include "platform/log/log.h"

namespace apo::ads {

namespace {
size_t Index(AdName name) {
    return static_cast<size_t>(name);
}
}  // namespace

AdManager::AdManager(std::unique_ptr<AdvertisingService> service)
    : service_(service ? std::move(service) : std::make_unique<LoggingAdvertisingService>()) {
    // The handler keeps this manager's address, so the manager must stay where it was built.
    service_->SetVideoFinishedHandler([this] { VideoCallBack(); });
}

void AdManager::ShowAd(AdName name, Callback callBack) {
    if (name == AdName::None) return;
    // Slot and action are stored before Show, so a service that reports back during the call finds
    // them.
    currentAd_ = name;
    SetCallBack(name, std::move(callBack));
    log::Info("ShowAD:", AdNameText(name));
    // A failing host must never break the game.
    try {
        service_->Show(name);
    } catch (const std::exception& e) {
        log::Warning("Advertising request failed: ", e.what());
    } catch (...) {
        log::Warning("Advertising request failed");
    }
}

void AdManager::SetCallBack(AdName name, Callback callBack) {
    callBacks_[Index(name)] = std::move(callBack);
}

void AdManager::VideoCallBack() {
    log::Info("视频回调");
    // The action stays stored after it runs, so a second report runs it again.
    if (auto& action = callBacks_[Index(currentAd_)]) action();
}

AdManager& AdManager::Instance() {
    static AdManager instance;
    return instance;
}

}  // namespace apo::ads
