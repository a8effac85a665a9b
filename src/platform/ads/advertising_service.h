#pragma once
// What the game asks of the platform's advertising service: show the advertisement of a named
// slot, and hear when a video has finished. A phone build talks to its host here; the desktop
// has no advertising, so its service only logs and records what it was asked.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace apo::ads {

// The slots the game may request. The host is only ever asked for these names, so no outside
// text can choose which host method runs.
enum class AdName { None, ToNewSceneAd, AutoAd };

std::string_view AdNameText(AdName name);

class AdvertisingService {
  public:
    virtual ~AdvertisingService() = default;
    // Asks the host to show the slot's advertisement. Failures stay inside the service.
    virtual void Show(AdName slot) = 0;
    // The host calls this back (on the interface thread) when a video has finished.
    void SetVideoFinishedHandler(std::function<void()> handler) {
        videoFinished_ = std::move(handler);
    }

  protected:
    void ReportVideoFinished() {
        if (videoFinished_) videoFinished_();
    }

  private:
    std::function<void()> videoFinished_;
};

// The desktop service: no advertisements, a log line and a record per request.
class LoggingAdvertisingService final : public AdvertisingService {
  public:
    void Show(AdName slot) override;
    const std::vector<AdName>& Requests() const { return requests_; }
    // Stands in for the host's report that a video finished (demos and tests).
    void FinishVideo() { ReportVideoFinished(); }

  private:
    std::vector<AdName> requests_;
};

}  // namespace apo::ads
