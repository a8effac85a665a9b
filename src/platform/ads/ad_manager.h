#pragma once
// The game's one bridge to the advertising service, kept across scenes: remembers the slot last
// requested and the action to run when the host reports that its video finished.

#include <array>
#include <functional>
#include <memory>

#include "platform/ads/advertising_service.h"

namespace apo::ads {

class AdManager {
  public:
    using Callback = std::function<void()>;

    // Without a service the desktop's logging one is used.
    explicit AdManager(std::unique_ptr<AdvertisingService> service = nullptr);

    // Requests an advertisement; `None` does nothing. The callback (may be empty) replaces the
    // slot's earlier one.
    void ShowAd(AdName name, Callback callBack = {});
    void SetCallBack(AdName name, Callback callBack);
    // The host's report that a video finished: logs and runs the action of the current slot.
    void VideoCallBack();

    AdName CurrentAd() const { return currentAd_; }
    AdvertisingService& Service() { return *service_; }

    // The process-wide bridge (created on first use).
    static AdManager& Instance();

  private:
    std::unique_ptr<AdvertisingService> service_;
    AdName currentAd_ = AdName::None;
    std::array<Callback, 3> callBacks_{};
};

}  // namespace apo::ads
