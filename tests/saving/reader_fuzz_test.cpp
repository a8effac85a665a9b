// A bounded random run over the readers of outside data: stock designs and a saved flight,
// mutated byte by byte and span by span, are read, launched or loaded, flown a few steps and saved
// again. Nothing may crash or trip the sanitizers, and a save that loads is written back with
// every vessel and part record it held. APOAPSIS_FUZZ_RUNS=N runs N cases of each kind instead of
// the suite's 400 (scripts/soak-saves).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "design/build_save.h"
#include "flight/flight_fixture.h"
#include "flight/flight_world.h"
#include "parts/fleet.h"
#include "platform/json/json.h"
#include "platform/log/log_capture.h"
#include "saving/game_saving.h"

namespace apo::saving {
namespace {

using GameSave = GameSaving::GameSave;

int Runs(int suiteDefault) {
    const char* env = std::getenv("APOAPSIS_FUZZ_RUNS");
    const int n = env ? std::atoi(env) : 0;
    return n > 0 ? n : suiteDefault;
}

// One random edit of the kinds that find reader faults: a flipped or replaced byte, a digit or
// sign changed, a span cut, doubled or moved.
std::string Mutate(std::string text, std::mt19937& rng) {
    if (text.empty()) return text;
    const int edits = 1 + int(rng() % 4);
    static const std::string kBytes = "0123456789-+.eE\"{}[],: \\x";
    for (int e = 0; e < edits && !text.empty(); ++e) {
        const std::size_t at = rng() % text.size();
        const std::size_t len = std::min<std::size_t>(text.size() - at, 1 + rng() % 64);
        switch (rng() % 6) {
            case 0:
                text[at] = char(text[at] ^ (1 << (rng() % 8)));
                break;
            case 1:
                text[at] = kBytes[rng() % kBytes.size()];
                break;
            case 2:
                text.erase(at, len);
                break;
            case 3:
                text.insert(at, text.substr(at, len));
                break;
            case 4: {
                // A number made huge, tiny or negative.
                static const char* kNumbers[] = {"1e308",       "-1e308",      "1e-320",     "-0",
                                                 "99999999999", "-2147483649", "4294967296", "0.5"};
                text.insert(at, kNumbers[rng() % 8]);
                break;
            }
            default: {
                const std::size_t to = rng() % text.size();
                const std::string span = text.substr(at, len);
                text.erase(at, len);
                text.insert(std::min(to, text.size()), span);
                break;
            }
        }
    }
    return text;
}

std::size_t PartRecords(const json::Json& save) {
    std::size_t n = 0;
    if (!save.is_object() || !save.contains("vessels") || !save["vessels"].is_array()) return 0;
    for (const auto& v : save["vessels"])
        if (v.is_object() && v.contains("parts") && v["parts"].is_array()) n += v["parts"].size();
    return n;
}

// Positions the flight keeps in doubles; beyond this a vessel may be lost in numbers and left out.
bool Ordinary(const GameSave& save) {
    for (const auto& v : save.vessels) {
        if (std::fabs(v.globalPosition.x) > 1e12 || std::fabs(v.globalPosition.y) > 1e12 ||
            std::fabs(v.globalVelocity.x) > 1e9 || std::fabs(v.globalVelocity.y) > 1e9)
            return false;
    }
    return true;
}

class ReaderFuzz : public ::testing::Test {
  protected:
    std::unique_ptr<orbits::SolarSystem> system = parts::test::StockSystem();
    int phase = 0;
    float camDistance = 23;
    GameSaving::Scene SceneOf(parts::FlightWorld& world) {
        GameSaving::Scene s;
        s.world = &world;
        s.timewarpPhase = &phase;
        s.cameraDistanceGame = &camDistance;
        return s;
    }
};

TEST_F(ReaderFuzz, MutatedDesignsAreRefusedOrLaunch) {
    std::vector<std::string> samples;
    for (const char* name : {"hopper.json", "orbiter.json", "rover.json"})
        samples.push_back(
            parts::test::ReadText(std::string(APOAPSIS_CONTENT_DIR) + "/designs/" + name));
    std::mt19937 rng(7);
    const int runs = Runs(400);
    int launched = 0;
    log::Capture quiet;
    for (int i = 0; i < runs; ++i) {
        const std::string text = Mutate(samples[std::size_t(i) % samples.size()], rng);
        std::string error;
        auto design = design::BuildSave::Parse(text, &error);
        if (!design) continue;
        parts::FlightWorld world(*system, parts::test::StockParts());
        if (!world.Launch(*design, &error)) continue;
        ++launched;
        for (int s = 0; s < 5; ++s) world.Step();
    }
    EXPECT_GT(launched, 0);
}

TEST_F(ReaderFuzz, MutatedSavesAreRefusedOrLoadAndKeepEveryRecord) {
    std::string sample;
    {
        auto world = parts::test::LaunchOrFail(*system, parts::test::StockParts(),
                                               parts::test::StockDesign("orbiter.json"));
        sample = GameSaving::GetGameSaveData(SceneOf(*world), "sample").ToJsonString();
    }
    std::mt19937 rng(11);
    const int runs = Runs(400);
    int loaded = 0;
    log::Capture quiet;
    for (int i = 0; i < runs; ++i) {
        const std::string text = Mutate(sample, rng);
        auto save = GameSave::Parse(text);
        if (!save) continue;
        ++loaded;
        parts::FlightWorld world(*system, parts::test::StockParts());
        GameSaving::LoadGame(SceneOf(world), *save);
        for (int s = 0; s < 5; ++s) world.Step();
        const std::string again =
            GameSaving::GetGameSaveData(SceneOf(world), "again").ToJsonString();
        auto reread = GameSave::Parse(again);
        ASSERT_TRUE(reread) << "the game wrote a save it cannot read, from:\n" << text;
        if (!Ordinary(*save)) continue;
        const json::Json before = json::Json::parse(text, nullptr, false);
        EXPECT_EQ(reread->vessels.size(), save->vessels.size()) << text;
        EXPECT_EQ(PartRecords(json::Json::parse(again)), PartRecords(before)) << text;
    }
    EXPECT_GT(loaded, runs / 10);
}

}  // namespace
}  // namespace apo::saving
