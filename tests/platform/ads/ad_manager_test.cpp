/*
 * Puts an AdManager in front of a service that records requests, and of one that throws, to check
 * which requests get through and which action a finished video runs. ShowAd passes the slot on and
 * keeps its action; FinishVideo on the service leads back to the manager, which runs the action of
 * the slot shown last. The manager owns the service, so the raw pointers kept here are good only
 * while it lives.
 */
#include "platform/ads/ad_manager.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/log/log_capture.h"

namespace apo::ads {
namespace {

TEST(AdManagerTest, RequestsReachTheServiceAndNoneIsNeverSent) {
    auto owned = std::make_unique<LoggingAdvertisingService>();
    auto* service = owned.get();
    AdManager manager(std::move(owned));
    log::Capture capture;
    manager.ShowAd(AdName::None);
    manager.ShowAd(AdName::ToNewSceneAd);
    manager.ShowAd(AdName::AutoAd);
    manager.ShowAd(AdName::AutoAd);
    // Repeats are not merged: four calls, one of them None, leave three entries.
    EXPECT_EQ(service->Requests(),
              (std::vector<AdName>{AdName::ToNewSceneAd, AdName::AutoAd, AdName::AutoAd}));
    EXPECT_EQ(manager.CurrentAd(), AdName::AutoAd);
    EXPECT_EQ(std::count(capture.lines.begin(), capture.lines.end(), "ShowAD:AutoAd"), 2);
    EXPECT_EQ(std::count(capture.lines.begin(), capture.lines.end(), "ShowAD:ToNewSceneAd"), 1);
}

TEST(AdManagerTest, AFinishedVideoRunsTheActionOfTheCurrentSlotOnly) {
    auto owned = std::make_unique<LoggingAdvertisingService>();
    auto* service = owned.get();
    AdManager manager(std::move(owned));
    std::vector<std::string> ran;
    manager.ShowAd(AdName::ToNewSceneAd, [&] { ran.push_back("scene"); });
    manager.SetCallBack(AdName::AutoAd, [&] { ran.push_back("auto"); });
    // SetCallBack stored an action for AutoAd without making it the current slot, so only "scene"
    // is added.
    service->FinishVideo();
    EXPECT_EQ(ran, std::vector<std::string>{"scene"});
    // A later request without an action replaces the earlier one.
    manager.ShowAd(AdName::ToNewSceneAd);
    // Begun after ShowAd, so the lines hold only what the finished video logs.
    log::Capture capture;
    service->FinishVideo();
    EXPECT_EQ(ran, std::vector<std::string>{"scene"});
    EXPECT_EQ(capture.lines, std::vector<std::string>{"视频回调"});
    manager.ShowAd(AdName::AutoAd, [&] { ran.push_back("auto 2"); });
    manager.VideoCallBack();
    EXPECT_EQ(ran, (std::vector<std::string>{"scene", "auto 2"}));
}

TEST(AdManagerTest, AFailingHostDoesNotBreakTheGame) {
    struct Broken : AdvertisingService {
        void Show(AdName) override { throw std::runtime_error("no activity"); }
    };
    AdManager manager(std::make_unique<Broken>());
    EXPECT_NO_THROW(manager.ShowAd(AdName::AutoAd));
    // The slot becomes current although Show threw: the failure is swallowed, but the request is
    // not undone.
    EXPECT_EQ(manager.CurrentAd(), AdName::AutoAd);
    AdManager fresh;
    EXPECT_NO_THROW(fresh.VideoCallBack());  // nothing requested yet
}

}  // namespace
}  // namespace apo::ads
