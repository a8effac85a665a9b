// Nothing the player saved is lost when the game is killed at any moment. The real game is
// killed with SIGKILL at random times, a hundred times, while it saves: named designs every few
// frames in the Build scene; named flights from the flight menu, each followed by leaving the
// flight (which writes the running flight) and resuming it from the main menu; and long flights
// that write the running flight on their own ten seconds in. After every kill the store is read
// back with the game's own code: it opens, every list and the running flight read whole, every
// design and flight saved before is still there byte for byte, and whatever was added is whole.
// The next start of the game on that store is the next run, and it must start without a
// warning and resume the flight. Six stores are worked on side by side to keep the test short.
//
// APOAPSIS_CRASH_KILLS sets the number of kills (scripts/soak-saves runs more).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "design/build_save.h"
#include "e2e/run_process.h"
#include "platform/json/json.h"
#include "platform/prefs/prefs.h"
#include "saving/game_quicksaves.h"
#include "saving/game_saving.h"

namespace {

namespace fs = std::filesystem;
using apo::saving::GameQuicksaves;
using GameSave = apo::saving::GameSaving::GameSave;

// Small windows draw far fewer pixels than the default, so a run saves many times a second even
// with the sanitizers: 240 x 427 (interface scale 1/3) for the Build scene, 360 x 640 (1/2) for
// the flight, whose menu needs more room.
const std::vector<std::string> kBuildWindow = {"--window", "240x427"};
const std::vector<std::string> kWindow = {"--window", "360x640"};

std::string Tap(int frame, int x, int y) {
    return std::to_string(frame) + " down 0 " + std::to_string(x) + " " + std::to_string(y) + "\n" +
           std::to_string(frame + 1) + " up 0\n";
}

std::string Key(int frame, const std::string& key) {
    return std::to_string(frame) + " key " + key + " down\n" + std::to_string(frame + 1) + " key " +
           key + " up\n";
}

// Build scene: the save button, a name, return; every 12 frames.
std::string DesignScript() {
    std::string s;
    for (int n = 0, f = 5; n < 400; ++n, f += 12)
        s += Tap(f, 122, 407) + std::to_string(f + 4) + " text k" + std::to_string(n) + "\n" +
             Key(f + 6, "return");
    return s;
}

// Flight scene: the menu's save entry with a name, then escape to the main menu (the running
// flight is written on leaving) and its resume button back into the flight; every 40 frames.
std::string FlightScript() {
    std::string s;
    for (int n = 0, f = 15; n < 60; ++n, f += 40)
        s += Tap(f, 180, 612) + Tap(f + 6, 180, 370) + std::to_string(f + 10) + " text f" +
             std::to_string(n) + "\n" + Key(f + 12, "return") + Key(f + 18, "escape") +
             Tap(f + 28, 180, 360);
    return s;
}

// What the store held after a run: each named design and flight as its own JSON text, and the
// running flight's text.
struct Held {
    std::vector<std::string> designs, flights;
    std::string persistent;
};

std::vector<std::string> Entries(const std::string& text, const char* member) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    auto j = apo::json::Parse(text);
    if (!j || !j->is_object() || !j->contains(member)) return {"<not a list>"};
    for (const auto& entry : (*j)[member]) out.push_back(entry.dump());
    return out;
}

// Reads the store as the game would and notes every fault; `before` is what the last read found.
Held Check(const fs::path& data, const Held& before, std::size_t designParts,
           std::vector<std::string>& faults) {
    Held now;
    auto fault = [&](const std::string& what) { faults.push_back(what); };
    for (const auto& entry : fs::directory_iterator(data))
        if (entry.path().filename().string().find("corrupt") != std::string::npos)
            fault("the store was moved aside: " + entry.path().string());
    auto store = apo::prefs::PreferenceStore::Open((data / "preferences.db").string());
    if (!store) {
        fault("the store does not open");
        return before;
    }
    for (const auto& key : store->Keys())
        if (key.find(".damaged-") != std::string::npos ||
            key.find(".unreadable") != std::string::npos)
            fault("a value was kept aside as unreadable: " + key);

    std::string error;
    const std::string designText = store->GetString("BuildQuicksaves", "");
    if (auto list = apo::design::BuildQuicksaves::Parse(designText, &error)) {
        if (list->skipped != 0) fault(std::to_string(list->skipped) + " designs do not read");
        for (const auto& save : list->buildSaves)
            if (save.parts.size() != designParts)
                fault("design " + save.saveName + " is not whole");
    } else {
        fault("the designs do not read: " + error);
    }
    now.designs = Entries(designText, "buildSaves");

    const std::string flightText = store->GetString("GameQuicksaves", "");
    if (auto list = GameQuicksaves::Parse(flightText, &error)) {
        if (list->skipped != 0) fault(std::to_string(list->skipped) + " flights do not read");
        for (const auto& save : list->quicksaves)
            if (save.mainVesselId < 0 || save.vessels.empty() ||
                save.vessels[0].parts.size() != designParts)
                fault("flight " + save.saveName + " is not whole");
    } else {
        fault("the flights do not read: " + error);
    }
    now.flights = Entries(flightText, "quicksaves");

    now.persistent = store->GetString("PersistantGameSave", "");
    if (!before.persistent.empty() && now.persistent.empty()) fault("the running flight is gone");
    if (!now.persistent.empty()) {
        auto save = GameSave::Parse(now.persistent, &error);
        if (!save)
            fault("the running flight does not read: " + error);
        else if (save->mainVesselId < 0 || save->vessels.empty() ||
                 save->vessels[0].parts.size() != designParts)
            fault("the running flight is not whole");
    }

    // Lists only grow here: what was there stays, unchanged.
    auto keeps = [&](const std::vector<std::string>& old, const std::vector<std::string>& now,
                     const char* what) {
        if (now.size() < old.size())
            return fault(std::string(what) + ": " + std::to_string(old.size() - now.size()) +
                         " lost");
        for (std::size_t i = 0; i < old.size(); ++i)
            if (old[i] != now[i])
                return fault(std::string(what) + " " + std::to_string(i) + " changed");
    };
    keeps(before.designs, now.designs, "design");
    keeps(before.flights, now.flights, "flight");
    return now;
}

// Lines the game wrote as warnings or errors: a start on a sound store writes none.
std::vector<std::string> Complaints(const std::string& log) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < log.size()) {
        const std::size_t end = std::min(log.find('\n', at), log.size());
        const std::string line = log.substr(at, end - at);
        if (line.rfind("[warning]", 0) == 0 || line.rfind("[error]", 0) == 0) lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

enum class Kind { Designs, Flights, LongFlight };

struct Chain {
    fs::path dir;
    unsigned randomStart = 0;
    int runs = 0;
    std::vector<std::string> faults;
    // Figures for the report.
    int kills = 0, designRuns = 0, flightRuns = 0, longRuns = 0;
    int designsAdded = 0, flightsAdded = 0, persistentWrites = 0, autosaves = 0;
    Held held;
};

void RunChain(Chain& chain, const std::string& designFile, std::size_t designParts) {
    std::mt19937 random(chain.randomStart);
    const fs::path data = chain.dir / "data";
    for (int run = 0; run < chain.runs; ++run) {
        const Kind kind = run == 5       ? Kind::LongFlight
                          : run % 2 == 0 ? Kind::Designs
                                         : Kind::Flights;
        std::vector<std::string> args = {"--headless", "--data-dir", data.string(), "--frames",
                                         "100000"};
        apo::e2e::ProcessOptions options;
        options.env["ASAN_OPTIONS"] = "detect_leaks=0";
        options.env["LC_ALL"] = "C.UTF-8";
        options.timeoutSeconds = 60;
        // The kill comes at a random frame: the picture of that frame tells the test when the
        // game got there (whatever the machine's load), and the kill follows within a few
        // milliseconds, while the game goes on saving.
        int from = 0, to = 0;
        if (kind == Kind::Designs) {
            args.insert(args.end(), kBuildWindow.begin(), kBuildWindow.end());
            args.insert(args.end(), {"--scene", "Build", "--design", designFile, "--script",
                                     (chain.dir / "designs.txt").string()});
            from = 6, to = 70;  // a design saved every 12 frames
            ++chain.designRuns;
        } else if (kind == Kind::Flights) {
            args.insert(args.end(), kWindow.begin(), kWindow.end());
            args.insert(args.end(),
                        {"--scene", "Game", "--script", (chain.dir / "flights.txt").string()});
            from = 20, to = 130;  // a flight saved and the flight left every 40 frames
            ++chain.flightRuns;
        } else {
            // The automatic save comes with the first regular update after ten seconds of
            // flight, in frame 621; the smallest window gets there soonest.
            args.insert(args.end(), {"--window", "160x284", "--scene", "Game"});
            from = 614, to = 626;
            ++chain.longRuns;
        }
        const int frame = std::uniform_int_distribution<int>(from, to)(random);
        args.insert(args.end(), {"--screenshot",
                                 std::to_string(frame) + ":" + (chain.dir / "kill.png").string()});
        const apo::e2e::KillAfter kill{"frame " + std::to_string(frame) + " saved",
                                       std::uniform_real_distribution<double>(0, 0.03)(random)};
        const auto r = apo::e2e::RunProcess(APOAPSIS_BIN, args, options, kill);
        const std::string tag = chain.dir.filename().string() + " run " + std::to_string(run);
        if (r.timedOut) ++chain.kills;
        if (!r.timedOut) chain.faults.push_back(tag + " ended before the kill: " + r.err);
        for (const auto& line : Complaints(r.err)) chain.faults.push_back(tag + ": " + line);
        if (kind != Kind::Designs && r.err.find("scene Game loaded") != std::string::npos &&
            r.err.find("There is no flight to resume") != std::string::npos)
            chain.faults.push_back(tag + ": the flight was not resumed");

        std::vector<std::string> faults;
        const Held before = chain.held;
        chain.held = Check(data, before, designParts, faults);
        for (const auto& f : faults) chain.faults.push_back(tag + ": " + f);
        chain.designsAdded += int(chain.held.designs.size()) - int(before.designs.size());
        chain.flightsAdded += int(chain.held.flights.size()) - int(before.flights.size());
        if (chain.held.persistent != before.persistent) {
            ++chain.persistentWrites;
            if (kind == Kind::LongFlight) ++chain.autosaves;
        }
    }
    // The start after the last kill: the flight resumes, and the game ends by itself.
    apo::e2e::ProcessOptions options;
    options.env["ASAN_OPTIONS"] = "detect_leaks=0";
    options.env["LC_ALL"] = "C.UTF-8";
    std::vector<std::string> args = {"--headless", "--data-dir", data.string(), "--frames",
                                     "20",         "--scene",    "Game"};
    args.insert(args.end(), kWindow.begin(), kWindow.end());
    const auto r = apo::e2e::RunProcess(APOAPSIS_BIN, args, options);
    const std::string tag = chain.dir.filename().string() + " last start";
    if (r.exitCode != 0) chain.faults.push_back(tag + " failed: " + r.err);
    if (r.err.find("There is no flight to resume") != std::string::npos)
        chain.faults.push_back(tag + ": the flight was not resumed");
    for (const auto& line : Complaints(r.err)) chain.faults.push_back(tag + ": " + line);
}

TEST(SaveCrash, KilledWhileSavingDesignsFlightsAndTheRunningFlightLosesNothing) {
    int kills = 100;
    if (const char* n = std::getenv("APOAPSIS_CRASH_KILLS")) kills = std::max(1, std::atoi(n));
    constexpr int kChains = 6;
    const fs::path root =
        fs::temp_directory_path() / ("apoapsis-save-crash-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "start/data");
    const std::string designFile = std::string(APOAPSIS_CONTENT_DIR) + "/designs/hopper.json";
    std::string error;
    auto design = apo::design::BuildSave::Parse(
        *apo::design::BuildSave::ReadFile(designFile, &error), &error);
    ASSERT_TRUE(design) << error;

    // The store every chain starts from: the design launched and its flight left for the main
    // menu (so there is a flight to resume), a few designs and one named flight.
    {
        std::ofstream(root / "start/launch.txt") << Tap(5, 330, 31) << Key(60, "escape");
        std::vector<std::string> args = {"--headless",
                                         "--data-dir",
                                         (root / "start/data").string(),
                                         "--frames",
                                         "70",
                                         "--scene",
                                         "Build",
                                         "--design",
                                         designFile,
                                         "--script",
                                         (root / "start/launch.txt").string()};
        args.insert(args.end(), kWindow.begin(), kWindow.end());
        apo::e2e::ProcessOptions options;
        options.env["ASAN_OPTIONS"] = "detect_leaks=0";
        const auto r = apo::e2e::RunProcess(APOAPSIS_BIN, args, options);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        auto store =
            apo::prefs::PreferenceStore::Open((root / "start/data/preferences.db").string());
        ASSERT_TRUE(store);
        auto flight = GameSave::LoadPersistant(*store);
        ASSERT_TRUE(flight) << "the launched flight was not saved";
        ASSERT_EQ(flight->mainVesselId, 0);
        flight->saveName = "before";
        GameQuicksaves::AddQuicksave(*store, *flight);
        for (int i = 0; i < 3; ++i) {
            design->saveName = "before " + std::to_string(i);
            apo::design::BuildQuicksaves::AddQuicksave(*store, *design);
        }
    }

    std::vector<Chain> chains(kChains);
    for (int c = 0; c < kChains; ++c) {
        Chain& chain = chains[std::size_t(c)];
        chain.dir = root / ("store" + std::to_string(c));
        chain.randomStart = 16u + unsigned(c);
        chain.runs = kills / kChains + (c < kills % kChains ? 1 : 0);
        fs::create_directories(chain.dir);
        fs::copy(root / "start/data", chain.dir / "data", fs::copy_options::recursive);
        std::ofstream(chain.dir / "designs.txt") << DesignScript();
        std::ofstream(chain.dir / "flights.txt") << FlightScript();
        std::vector<std::string> none;
        chain.held = Check(chain.dir / "data", Held{}, design->parts.size(), none);
        ASSERT_TRUE(none.empty()) << none.front();
    }
    std::vector<std::thread> threads;
    for (Chain& chain : chains)
        threads.emplace_back(RunChain, std::ref(chain), designFile, design->parts.size());
    for (auto& t : threads) t.join();

    Chain total;
    for (const Chain& chain : chains) {
        for (const auto& f : chain.faults) ADD_FAILURE() << f;
        total.kills += chain.kills;
        total.designRuns += chain.designRuns;
        total.flightRuns += chain.flightRuns;
        total.longRuns += chain.longRuns;
        total.designsAdded += chain.designsAdded;
        total.flightsAdded += chain.flightsAdded;
        total.persistentWrites += chain.persistentWrites;
        total.autosaves += chain.autosaves;
    }
    EXPECT_EQ(total.kills, kills);
    // The runs did save: designs and flights in most runs, and the running flight was written
    // by leaving and by the automatic save.
    EXPECT_GT(total.designsAdded, total.designRuns);
    EXPECT_GT(total.flightsAdded, total.flightRuns / 2);
    EXPECT_GT(total.persistentWrites, total.flightRuns / 2);
    std::cout << "save crash: " << total.kills << " kills (" << total.designRuns
              << " saving designs, " << total.flightRuns << " saving flights, " << total.longRuns
              << " long flights); kept " << total.designsAdded << " new designs, "
              << total.flightsAdded << " new flights; the running flight written before "
              << total.persistentWrites << " kills (" << total.autosaves
              << " by the automatic save)" << std::endl;
    if (!HasFailure()) fs::remove_all(root);
}

// The checks after each kill see what a kill could do to the store: a design lost, a flight
// changed, the running flight gone or cut short, a value that does not read.
TEST(SaveCrash, TheChecksSeeWhatAKillCouldDo) {
    const fs::path dir =
        fs::temp_directory_path() / ("apoapsis-save-checks-" + std::to_string(::getpid()));
    const std::string designFile = std::string(APOAPSIS_CONTENT_DIR) + "/designs/hopper.json";
    std::string error;
    auto design = apo::design::BuildSave::Parse(
        *apo::design::BuildSave::ReadFile(designFile, &error), &error);
    ASSERT_TRUE(design) << error;
    GameSave flight;
    flight.mainVesselId = 0;
    flight.vessels.emplace_back();
    flight.vessels[0].parts.resize(design->parts.size());
    struct Case {
        const char* what;
        std::function<void(apo::prefs::PreferenceStore&)> harm;
    };
    const Case cases[] = {
        {"a design lost",
         [](apo::prefs::PreferenceStore& s) {
             apo::design::BuildQuicksaves::RemoveQuicksaveAt(s, 0);
         }},
        {"a flight changed",
         [](apo::prefs::PreferenceStore& s) { GameQuicksaves::RenameQuicksaveAt(s, 0, "other"); }},
        {"the running flight gone",
         [](apo::prefs::PreferenceStore& s) { s.DeleteKey("PersistantGameSave"); }},
        {"the running flight cut short",
         [](apo::prefs::PreferenceStore& s) {
             const std::string text = s.GetString("PersistantGameSave", "");
             s.SetString("PersistantGameSave", text.substr(0, text.size() / 2));
         }},
        {"the designs cut short",
         [](apo::prefs::PreferenceStore& s) {
             const std::string text = s.GetString("BuildQuicksaves", "");
             s.SetString("BuildQuicksaves", text.substr(0, text.size() - 3));
         }},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        {
            auto store = apo::prefs::PreferenceStore::Open((dir / "preferences.db").string());
            ASSERT_TRUE(store);
            apo::design::BuildQuicksaves::AddQuicksave(*store, *design);
            GameQuicksaves::AddQuicksave(*store, flight);
            store->SetString("PersistantGameSave", flight.ToJsonString());
            store->Flush();
        }
        std::vector<std::string> faults;
        const Held before = Check(dir, Held{}, design->parts.size(), faults);
        ASSERT_TRUE(faults.empty()) << faults.front();
        {
            auto store = apo::prefs::PreferenceStore::Open((dir / "preferences.db").string());
            c.harm(*store);
            store->Flush();
        }
        Check(dir, before, design->parts.size(), faults);
        EXPECT_FALSE(faults.empty()) << c.what;
    }
    fs::remove_all(dir);
}

}  // namespace
