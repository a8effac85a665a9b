// The real game against the real apoapsis-share on loopback, headless with scripted touches:
// the share button, the browser's pages with previews, publishing the design on the grid,
// voting and revoking, deleting, an empty category, loading a shared design into the grid, and
// a second run that signs in with the kept credentials.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/prefs/prefs.h"
#include "share_server_process.h"
#include "sharing/client/game_tracker.h"

namespace apo::e2e {
namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Publishes designs as another player would, through the game's own connection code.
void PublishAsAnotherPlayer(const ShareServerProcess& server, const fs::path& dir, int count) {
    fs::create_directories(dir);
    sharing::SharingSettings settings;
    settings.masterInfoUrl = "http://127.0.0.1:" + std::to_string(server.webPort) + "/master-info";
    settings.port = server.packetPort;
    settings.dataDir = dir.string();
    sharing::GameTracker tracker(settings, nullptr);
    bool authed = false;
    tracker.StartConnection([&] { authed = true; });
    auto until = [&](auto done) {
        for (int i = 0; i < 2000 && !done(); ++i) {
            tracker.Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    };
    ASSERT_TRUE(until([&] { return authed; }));
    const char* designs[] = {"orbiter",     "rover",   "satellite_launcher",
                             "moon_lander", "orbiter", "rover"};
    for (int i = 0; i < count; ++i) {
        auto up = std::make_shared<sharing::UploadRocketRequest>();
        up->toUpload.Title = std::string("Fleet ") + std::to_string(i + 1);
        up->toUpload.JSON = ReadAll(fs::path(APOAPSIS_CONTENT_DIR) / "designs" /
                                    (std::string(designs[i]) + ".json"));
        bool done = false, ok = false;
        tracker.client()->AuthedRequest(up, [&](const sockets::DefaultPacket& p) {
            done = true;
            ok = p.Success;
        });
        ASSERT_TRUE(until([&] { return done; }));
        ASSERT_TRUE(ok) << i;
    }
}

struct Tap {
    int frame;
    int x, y;
};

std::string Script(const std::vector<Tap>& taps, const std::vector<std::string>& extra = {}) {
    std::ostringstream s;
    int finger = 0;
    for (const auto& t : taps) {
        s << t.frame << " down " << finger << " " << t.x << " " << t.y << "\n";
        s << t.frame + 2 << " up " << finger << "\n";
        ++finger;
    }
    for (const auto& line : extra) s << line << "\n";
    return s.str();
}

ProcessResult RunGame(const fs::path& data, const std::string& script, int frames,
                      const std::vector<std::pair<int, fs::path>>& shots) {
    const fs::path scriptPath = data / "script.txt";
    std::ofstream(scriptPath) << script;
    std::vector<std::string> args{"--headless",
                                  "--data-dir",
                                  data.string(),
                                  "--frames",
                                  std::to_string(frames),
                                  "--script",
                                  scriptPath.string(),
                                  "--design",
                                  APOAPSIS_CONTENT_DIR "/designs/hopper.json"};
    for (const auto& [frame, path] : shots) {
        args.push_back("--screenshot");
        args.push_back(std::to_string(frame) + ":" + path.string());
    }
    ProcessOptions options;
    options.timeoutSeconds = 240;
    options.env = {
        {"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}, {"ALSOFT_DRIVERS", "null"}};
    return RunProcess(APOAPSIS_BIN, args, options);
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Screen positions (y up) of the browser's controls on the 720x1280 window.
constexpr Tap kShare{0, 645, 1120};
constexpr Tap kUpload{0, 182, 55};
constexpr Tap kPublish{0, 365, 910};
constexpr Tap kTile0Up{0, 57, 890};
constexpr Tap kTile0Load{0, 205, 890};
constexpr Tap kTile1Load{0, 579, 890};
constexpr Tap kLaunch{0, 660, 62};
constexpr Tap kTile0Delete{0, 288, 890};
constexpr Tap kOwn{0, 632, 1220};
constexpr Tap kNext{0, 650, 150};

Tap At(Tap where, int frame) {
    where.frame = frame;
    return where;
}

TEST(SharingBrowser, PublishBrowseVoteDeleteAndLoadInTheRealGame) {
    auto dir = TempDir("apoapsis-sharing-browser");
    ShareServerProcess server({"--port", "0", "--web-port", "0", "--database", "share.db"}, dir);
    ASSERT_TRUE(server.Serving()) << server.Line();
    PublishAsAnotherPlayer(server, dir / "other", 6);

    const fs::path data = dir / "player";
    fs::create_directories(data);
    {
        auto store = prefs::PreferenceStore::Open((data / "preferences.db").string());
        ASSERT_TRUE(store);
        store->SetString("SharingMasterInfoUrl",
                         "http://127.0.0.1:" + std::to_string(server.webPort) + "/master-info");
        store->SetInt("SharingPort", server.packetPort);
        ASSERT_TRUE(store->Flush());
    }
    const fs::path shots = fs::path(APOAPSIS_BINARY_DIR) / "sharing_browser";
    fs::create_directories(shots);
    // Browse (six tiles of the other player), open the upload menu, type a title, publish, browse
    // again (the new design first), vote up twice (placed, revoked), delete it, look at OWN (now
    // empty), go back to NEW and load the first design into the grid.
    const std::string script = Script(
        {
            At(kShare, 20),
            At(kNext, 200),
            At(kUpload, 300),
            At(kPublish, 420),
            At(kShare, 520),
            At(kTile0Up, 700),
            At(kTile0Up, 820),
            At(kTile0Delete, 940),
            At(kOwn, 1060),
        },
        {"380 text My Hopper"});
    auto run = RunGame(data, script, 1200,
                       {{190, shots / "browser_new_page.png"},
                        {290, shots / "browser_second_page.png"},
                        {400, shots / "upload_menu.png"},
                        {690, shots / "browser_with_upload.png"},
                        {1190, shots / "browser_own_empty.png"}});
    const std::string log = run.out + run.err;
    EXPECT_EQ(run.exitCode, 0) << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
    EXPECT_EQ(Count(log, "asking the server for new credentials"), 1u);
    EXPECT_GE(Count(log, "setting 5 to "), 1u);
    EXPECT_NE(log.find("sharing: uploaded"), std::string::npos);
    EXPECT_NE(log.find("sharing: vote placed"), std::string::npos);
    EXPECT_NE(log.find("sharing: vote revoked"), std::string::npos);
    EXPECT_NE(log.find("sharing: design deleted"), std::string::npos);
    EXPECT_TRUE(fs::exists(data / "myCredentials"));

    // A second run signs in with the kept credentials, loads a shared design (an orbiter) into
    // the grid and launches it.
    auto second =
        RunGame(data, Script({At(kShare, 20), At(kTile1Load, 200), At(kLaunch, 260)}), 420,
                {{190, shots / "second_run_browser.png"},
                 {250, shots / "loaded_design.png"},
                 {415, shots / "loaded_design_flying.png"}});
    const std::string log2 = second.out + second.err;
    EXPECT_EQ(second.exitCode, 0) << log2.substr(log2.size() > 4000 ? log2.size() - 4000 : 0);
    EXPECT_EQ(Count(log2, "asking the server for new credentials"), 0u);
    EXPECT_NE(log2.find("Downloaded 1"), std::string::npos);
    EXPECT_NE(log2.find("scene Game started"), std::string::npos)
        << log2.substr(log2.size() > 3000 ? log2.size() - 3000 : 0);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace apo::e2e
