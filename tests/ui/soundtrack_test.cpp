// The music player in a headless engine with the silent device (which keeps play positions
// like a real one): the choice of pieces, the repeat of a lone piece after its length plus the
// delay, nothing at all with no enabled piece, the 10 s fades and the music setting; and the
// advertising requests at scene start and every 30 s.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "game/settings.h"
#include "platform/ads/ad_manager.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/clip_library.h"
#include "platform/engine/engine.h"
#include "platform/engine/node.h"
#include "platform/engine/scene.h"
#include "platform/prefs/prefs.h"
#include "ui/ad_hooks.h"
#include "ui/soundtrack.h"

namespace apo::game {
namespace {

namespace fs = std::filesystem;
using Piece = Soundtrack::SoundtrackPiece;

TEST(SoundtrackPick, ChoosesAnEnabledPieceOtherThanTheCurrentOne) {
    const std::vector<Piece> three = {{"a"}, {"b"}, {"c"}};
    // With piece 1 current, the candidates are 0 and 2; the draw in [0, 1) chooses between them,
    // low draws taking the first and high draws the last.
    for (double draw : {0.0, 0.3, 0.6, 0.99}) {
        const int pick = Soundtrack::PickPiece(three, 1, draw);
        EXPECT_NE(pick, 1) << draw;
        EXPECT_GE(pick, 0);
    }
    EXPECT_EQ(Soundtrack::PickPiece(three, 1, 0.0), 0);
    EXPECT_EQ(Soundtrack::PickPiece(three, 1, 0.99), 2);
    // The last field switches a piece off, which leaves only piece 1 to choose, even when it is
    // the current one.
    const std::vector<Piece> lone = {{"a", 1, 0.25f, false}, {"b"}};
    EXPECT_EQ(Soundtrack::PickPiece(lone, 1, 0.5), 1) << "the only enabled piece plays again";
    EXPECT_EQ(Soundtrack::PickPiece(lone, -1, 0.5), 1);
    const std::vector<Piece> none = {{"a", 1, 0.25f, false}};
    // -1 means no piece, both as the current index passed in and as the result when nothing can be
    // chosen.
    EXPECT_EQ(Soundtrack::PickPiece(none, -1, 0.5), -1);
    EXPECT_EQ(Soundtrack::PickPiece({}, -1, 0.5), -1);
    EXPECT_EQ(Soundtrack::PickPiece(three, -1, std::nan("")), 0) << "a bad draw still picks";
}

class Music : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fresh in-memory store for each test keeps a saved music setting from reaching the next
        // one.
        prefs::SetGlobal(prefs::PreferenceStore::InMemory());
        // The process id keeps test processes running at the same time out of each other's
        // directory.
        dir = fs::temp_directory_path() / ("apoapsis-music-" + std::to_string(::getpid()));
        fs::create_directories(dir / "sounds");
        // A one-second piece.
        audio::AudioClip::FromSamples("one", 8000, 1, std::vector<int16_t>(8000, 1000))
            ->SaveWav((dir / "sounds" / "one.wav").string());
        clips = std::make_unique<audio::ClipLibrary>(dir.string());
        engine = std::make_unique<engine::Engine>(std::make_unique<engine::VirtualClock>());
        engine->GetServices().Set(device.get());
        engine->GetServices().Set(clips.get());
        // The device moves on by the engine's own frame time, so play positions follow the virtual
        // clock and not real time.
        engine->GetHooks().frameEnd = [this] { device->Update(engine->Time().deltaTime); };
    }
    void TearDown() override {
        // The scene goes first, while the device, the clips and the sound files it uses still
        // exist.
        engine->Unload();
        fs::remove_all(dir);
    }
    Soundtrack* Start(std::vector<Piece> pieces, float delay) {
        // The pieces and the delay are captured by value because the registry keeps this builder
        // after Start has returned.
        engine->Registry().Register("S", [&, pieces, delay](engine::Scene& s) {
            player = s.CreateNode("Music")->AddComponent<Soundtrack>();
            player->soundtracks = pieces;
            player->delay = delay;
        });
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning a pointer cannot do.
        EXPECT_TRUE(engine->LoadNow("S"));
        return player;
    }
    // Runs whole frames at 60 a second; the added half rounds to the nearest count, so 1.1 s is 66
    // frames.
    void Seconds(double s) {
        for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) engine->RunFrame();
    }

    fs::path dir;
    // The engine is given raw pointers to the device and the clips, so both are declared before it
    // and destroyed after it.
    std::unique_ptr<audio::AudioDevice> device = audio::AudioDevice::Silent();
    std::unique_ptr<audio::ClipLibrary> clips;
    std::unique_ptr<engine::Engine> engine;
    Soundtrack* player = nullptr;
};

TEST_F(Music, ALonePieceRepeatsAfterItsLengthPlusTheDelay) {
    Start({{"one"}}, 2);
    std::vector<double> starts;
    bool was = false;
    for (int frame = 1; frame <= 60 * 8; ++frame) {
        engine->RunFrame();
        const bool now = player->IsPlaying();
        // Only the change from silent to playing counts as a start. One second of sound plus the
        // delay of 2 puts starts 3 s apart, so 8 s of frames hold at least three.
        if (now && !was) starts.push_back(engine->Time().time);
        was = now;
    }
    ASSERT_GE(starts.size(), 3u);
    EXPECT_NEAR(starts[1] - starts[0], 3.0, 0.05);
    EXPECT_NEAR(starts[2] - starts[1], 3.0, 0.05);
    EXPECT_EQ(player->index, 0);
}

TEST_F(Music, NoEnabledPiecePlaysNothing) {
    Start({{"one", 1, 0.25f, false}}, 2);
    Seconds(3);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(player->index, -1);
}

TEST_F(Music, FadesInAndOutOverTenSeconds) {
    Start({{"music_orbit", 1, 0.25f}}, 5);
    bool wanted = true;
    // The player asks this again as frames run, so flipping the local variable is enough to turn
    // the fade around.
    player->wanted = [&] { return wanted; };
    Seconds(5);
    EXPECT_NEAR(player->Volume(), 0.125, 0.01);
    // 10.5 s in all, just past the end of the fade, where the volume must rest at the piece's own
    // 0.25.
    Seconds(5.5);
    EXPECT_FLOAT_EQ(player->Volume(), 0.25f);
    wanted = false;
    Seconds(5);
    EXPECT_NEAR(player->Volume(), 0.125, 0.01);
    // Halfway through the fade out the piece is still sounding; it stops only once the fade has
    // ended.
    EXPECT_TRUE(player->IsPlaying());
    Seconds(5.5);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_FALSE(player->PickScheduled());
    // Wanted again: a piece starts a second later and fades in from silence.
    wanted = true;
    Seconds(1.1);
    EXPECT_TRUE(player->IsPlaying());
    // The volume climbs 0.25 / 10 = 0.025 a second, so 1.1 s gives about 0.0275 at most.
    EXPECT_LT(player->Volume(), 0.05f) << "the fade runs on from the wait of one second";
}

TEST_F(Music, TheMusicSettingStopsAndRestartsThePlayer) {
    Start({{"one"}}, 2);
    engine->RunFrame();
    EXPECT_TRUE(player->IsPlaying());
    saving::SaveSetting(saving::SettingKey::disableMusic, true);
    player->SetEnableMusic();
    EXPECT_FALSE(player->IsPlaying());
    // Longer than the 3 s between repeats, so a repeat left scheduled would be heard here.
    Seconds(4);
    EXPECT_FALSE(player->IsPlaying()) << "switched off, nothing is scheduled";
    saving::SaveSetting(saving::SettingKey::disableMusic, false);
    player->SetEnableMusic();
    // No frame runs in between: SetEnableMusic itself starts a piece.
    EXPECT_TRUE(player->IsPlaying());
}

// The advertising requests.
class ThrowingService : public ads::AdvertisingService {
  public:
    void Show(ads::AdName) override { throw std::runtime_error("no host"); }
};

TEST(AdRequests, SceneStartAndEveryThirtySecondsOutsideTheMenu) {
    auto service = std::make_unique<ads::LoggingAdvertisingService>();
    // The manager takes ownership of the service, so the pointer for reading the log is taken
    // before the move.
    auto* log = service.get();
    ads::AdManager manager(std::move(service));
    engine::Engine engine(std::make_unique<engine::VirtualClock>());
    engine.Registry().Register("MainMenu", [&](engine::Scene& s) {
        s.CreateNode("Ads")->AddComponent<AdHooks>(SceneType::MainMenu, &manager);
    });
    engine.Registry().Register("Build", [&](engine::Scene& s) {
        s.CreateNode("Ads")->AddComponent<AdHooks>(SceneType::Build, &manager);
    });
    ASSERT_TRUE(engine.LoadNow("MainMenu"));
    // 31 s, so that a 30 s timer running in the menu would have shown itself.
    for (int i = 0; i < 60 * 31; ++i) engine.RunFrame();
    EXPECT_TRUE(log->Requests().empty()) << "the main menu asks for nothing";

    ASSERT_TRUE(engine.LoadNow("Build"));
    engine.RunFrame();
    using ads::AdName;
    EXPECT_EQ(log->Requests(), std::vector<AdName>{AdName::ToNewSceneAd});
    // With the first frame this makes about 29 s, still short of the timer; the next 2 s cross 30
    // s once, and the 30 s after that cross 60 s.
    for (int i = 0; i < 60 * 29; ++i) engine.RunFrame();
    EXPECT_EQ(log->Requests().size(), 1u);
    for (int i = 0; i < 60 * 2; ++i) engine.RunFrame();
    EXPECT_EQ(log->Requests(), (std::vector<AdName>{AdName::ToNewSceneAd, AdName::AutoAd}));
    for (int i = 0; i < 60 * 30; ++i) engine.RunFrame();
    EXPECT_EQ(log->Requests().size(), 3u);
    engine.Unload();
}

TEST(AdRequests, AFailingHostIsLoggedAndTheGameGoesOn) {
    ads::AdManager manager(std::make_unique<ThrowingService>());
    EXPECT_NO_THROW(manager.ShowAd(ads::AdName::AutoAd));
    // The request stays recorded as the current ad even though the service threw.
    EXPECT_EQ(manager.CurrentAd(), ads::AdName::AutoAd);
    AdTimer timer;
    EXPECT_FALSE(timer.Advance(29.9f));
    // A NaN step is ignored instead of spoiling the count: 29.9 + 0.2 = 30.1 still fires, and the
    // timer then restarts at its full length without carrying over the extra 0.1.
    EXPECT_FALSE(timer.Advance(std::nanf("")));
    EXPECT_TRUE(timer.Advance(0.2f));
    EXPECT_FLOAT_EQ(timer.Remaining(), AdTimer::kTimerTime);
}

}  // namespace
}  // namespace apo::game
