// The game's sharing connection against the real apoapsis-share on loopback: master info and
// versions, credentials obtained, kept, replaced when corrupt or rejected (once per pause), and
// requests to a server that never answers timing out.
#include <sys/socket.h>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <netinet/in.h>

#include <fstream>
#include <thread>

#include "platform/json/json.h"
#include "share_server_process.h"
#include "sharing/client/credentials_file.h"
#include "sharing/client/game_tracker.h"
#include "sharing/client/version_holder.h"
#include "texts/translation.h"

namespace apo::e2e {
namespace {

using sharing::GameTracker;

std::vector<std::string> QuickServer(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--port",     "0",        "--web-port",   "0",
                                  "--database", "share.db", "--no-previews"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

struct Harness {
    explicit Harness(const ShareServerProcess& server, const fs::path& data, int port = 0) {
        sharing::SharingSettings settings;
        settings.masterInfoUrl =
            "http://127.0.0.1:" + std::to_string(server.webPort) + "/master-info";
        settings.port = port ? port : server.packetPort;
        settings.dataDir = data.string();
        settings.requestTimeout = std::chrono::milliseconds(1500);
        tracker = std::make_unique<GameTracker>(
            settings, [this](const std::string& text, float) { shown.push_back(text); });
    }
    // Ticks like the frame loop until done() or the time is up.
    template <typename Fn>
    bool Until(Fn done, double seconds = 10) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            tracker->Tick();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    bool Shown(const std::string& text) const {
        return std::find(shown.begin(), shown.end(), text) != shown.end();
    }
    std::unique_ptr<GameTracker> tracker;
    std::vector<std::string> shown;
};

TEST(SharingVersions, CompareAsNumbersAndMismatchOnText) {
    struct Case {
        const char *a, *b;
        int expected;
    } cases[] = {{"0.5", "0.10", -1},
                 {"1.0", "1", 0},
                 {"1.0", "1.0.5", 0},
                 {"0.6", "0.5", 1},
                 {"0.5", "0.5", 0},
                 {"2", "10", -1},
                 {"0.5", "0.x", -1},
                 {"beta", "0.5", -1},
                 {"1.a", "1.a", 0},
                 {"0.5", "", -1},
                 {"99999999999999999999", "1", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(sharing::VersionHolder::CompareVersion(c.a, c.b), c.expected)
            << c.a << " vs " << c.b;
}

TEST(SharingConnection, FirstRunGetsCredentialsAndTheSecondReadsThem) {
    auto dir = TempDir("apoapsis-share-client");
    ShareServerProcess server(QuickServer(), dir);
    ASSERT_TRUE(server.Serving()) << server.Line();
    const fs::path credentials = dir / "myCredentials";
    {
        Harness h(server, dir);
        bool authed = false;
        const auto start = std::chrono::steady_clock::now();
        h.tracker->StartConnection([&] { authed = true; });
        // The master-info fetch runs off the interface thread.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
        ASSERT_TRUE(h.Until([&] { return authed; })) << ::testing::PrintToString(h.shown);
        EXPECT_TRUE(h.tracker->ClientInitiated);
        EXPECT_EQ(h.tracker->client()->CredentialRequests(), 1);
        struct stat st {};
        ASSERT_EQ(stat(credentials.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_FALSE(fs::exists(dir / "myCredentials.tmp"));

        // An authenticated request goes through.
        auto request = std::make_shared<sharing::CategoryRequestPacket>();
        request->Category.categoryName = "NEW";
        bool answered = false, success = false;
        h.tracker->client()->AuthedRequest(request, [&](const sockets::DefaultPacket& p) {
            answered = true;
            success = p.Success && p.Is<sharing::CategoryResponsePacket>();
        });
        ASSERT_TRUE(h.Until([&] { return answered; }));
        EXPECT_TRUE(success);
    }
    Harness second(server, dir);
    bool authed = false;
    second.tracker->StartConnection([&] { authed = true; });
    ASSERT_TRUE(second.Until([&] { return authed; }));
    EXPECT_EQ(second.tracker->client()->CredentialRequests(), 0);
    fs::remove_all(dir);
}

TEST(SharingConnection, CorruptOrRejectedCredentialsAreReplacedOncePerPause) {
    auto dir = TempDir("apoapsis-share-client");
    ShareServerProcess server(QuickServer(), dir);
    ASSERT_TRUE(server.Serving()) << server.Line();
    const fs::path credentials = dir / "myCredentials";
    for (const char* corrupt : {"{not json", "[]", "{\"ID\": \"x\", \"KEY1\": 3}"}) {
        std::ofstream(credentials) << corrupt;
        Harness h(server, dir);
        bool authed = false;
        h.tracker->StartConnection([&] { authed = true; });
        ASSERT_TRUE(h.Until([&] { return authed; })) << corrupt;
        EXPECT_EQ(h.tracker->client()->CredentialRequests(), 1) << corrupt;
        sharing::AuthID read;
        EXPECT_EQ(sharing::CredentialsFile(dir.string()).Load(&read),
                  sharing::CredentialsFile::Status::Read);
    }

    // Well-formed credentials the server never issued.
    std::ofstream(credentials) << R"({"ID": 999999, "KEY1": "forged", "KEY2": "forged"})";
    Harness h(server, dir);
    bool authed = false;
    h.tracker->StartConnection([&] { authed = true; });
    ASSERT_TRUE(h.Until([&] { return authed; }));
    EXPECT_EQ(h.tracker->client()->CredentialRequests(), 0);
    auto send = [&] {
        auto request = std::make_shared<sharing::CategoryRequestPacket>();
        request->Category.categoryName = "TOP";
        bool answered = false;
        std::string error;
        h.tracker->client()->AuthedRequest(request, [&](const sockets::DefaultPacket& p) {
            answered = true;
            error = p.Error;
        });
        h.Until([&] { return answered; });
        return error;
    };
    EXPECT_EQ(send(), "AUTHENTICATION");
    ASSERT_TRUE(h.Until([&] { return h.Shown("Reconnected") && h.tracker->Authenticated(); }))
        << ::testing::PrintToString(h.shown);
    EXPECT_EQ(h.tracker->Reconnects(), 1);
    EXPECT_EQ(h.tracker->client()->CredentialRequests(), 1);
    sharing::AuthID fresh;
    ASSERT_EQ(sharing::CredentialsFile(dir.string()).Load(&fresh),
              sharing::CredentialsFile::Status::Read);
    EXPECT_NE(fresh.KEY1, "forged");
    EXPECT_EQ(send(), "");

    // Rejected again within the pause: dropped, not reconnected.
    h.tracker->client()->myCredentials = sharing::AuthID{1, "forged", "again"};
    EXPECT_EQ(send(), "AUTHENTICATION");
    h.Until([&] { return h.tracker->client() == nullptr; }, 3);
    h.Until([] { return false; }, 0.5);
    EXPECT_EQ(h.tracker->client(), nullptr);
    EXPECT_EQ(h.tracker->Reconnects(), 1);
    EXPECT_FALSE(h.tracker->ClientInitiated);
    fs::remove_all(dir);
}

TEST(SharingConnection, VersionChecksRefuseMismatches) {
    auto dir = TempDir("apoapsis-share-client");
    struct Case {
        std::vector<std::string> args;
        std::string text;  // empty: passes
    } cases[] = {
        {{}, ""},
        {{"--client-version", "0.6"}, texts::SharingText("Sharing_Old_Version")},
        {{"--client-version", "0.4"}, texts::SharingText("Sharing_New_Version")},
        {{"--protocol-version", "1.1"}, texts::SharingText("Sharing_Old_Protocol")},
        {{"--protocol-version", "0.9"}, texts::SharingText("Sharing_New_Protocol")},
        {{"--client-version", "zero"}, texts::SharingText("Sharing_Old_Version")},
    };
    for (const auto& c : cases) {
        ShareServerProcess server(QuickServer(c.args), dir);
        ASSERT_TRUE(server.Serving()) << server.Line();
        Harness h(server, dir);
        bool ok = false;
        h.tracker->CheckConnection([&] { ok = true; });
        h.Until([&] { return ok || !h.shown.empty(); });
        EXPECT_EQ(ok, c.text.empty()) << ::testing::PrintToString(c.args);
        if (!c.text.empty()) {
            EXPECT_TRUE(h.Shown(c.text)) << ::testing::PrintToString(h.shown);
        }
    }
    fs::remove_all(dir);
}

TEST(SharingConnection, MissingMasterInfoAndSilentServerTimeOut) {
    auto dir = TempDir("apoapsis-share-client");
    ShareServerProcess server(QuickServer(), dir);
    ASSERT_TRUE(server.Serving()) << server.Line();

    // A listener that takes connections and never says a word.
    int silent = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(silent, 4), 0);
    socklen_t len = sizeof addr;
    getsockname(silent, reinterpret_cast<sockaddr*>(&addr), &len);
    Harness h(server, dir, ntohs(addr.sin_port));
    bool authed = false;
    h.tracker->StartConnection([&] { authed = true; });
    ASSERT_TRUE(h.Until([&] { return !h.shown.empty(); }, 10));
    EXPECT_FALSE(authed);
    EXPECT_TRUE(h.tracker->ClientInitiated);
    const std::string signInFailed = texts::SharingTable().Format("share.signInFailed", {""});
    EXPECT_EQ(h.shown.front().rfind(signInFailed, 0), 0u) << h.shown.front();
    EXPECT_FALSE(fs::exists(dir / "myCredentials"));
    close(silent);

    // No master-info document: the time-out text, no connection, and no wait on this thread.
    sharing::SharingSettings settings;
    settings.masterInfoUrl = "http://127.0.0.1:1/master-info";
    settings.dataDir = dir.string();
    std::vector<std::string> shown;
    GameTracker tracker(settings, [&](const std::string& t, float) { shown.push_back(t); });
    const auto start = std::chrono::steady_clock::now();
    tracker.StartConnection([] {});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    for (int i = 0; i < 600 && shown.empty(); ++i) {
        tracker.Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], texts::SharingText("STP_Request_Timeout"));
    EXPECT_EQ(tracker.client(), nullptr);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace apo::e2e
