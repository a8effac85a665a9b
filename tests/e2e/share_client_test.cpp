// The game's sharing connection against the real apoapsis-share on loopback: master info and
// versions, credentials obtained, kept, replaced when corrupt or rejected (once per pause), and
// requests to a server that never answers timing out, TLS to a server with a certificate, and
// the Build scene's browser against a server that falls silent in the middle of a session.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <netinet/in.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "platform/json/json.h"
#include "scenes/build_scene/sharing_browser.h"
#include "share_server_process.h"
#include "sharing/client/credentials_file.h"
#include "sharing/client/game_tracker.h"
#include "sharing/client/version_holder.h"
#include "texts/translation.h"

namespace apo::e2e {
namespace {

using sharing::GameTracker;

// Both ports are passed as 0 and the tests take the real ones from server.webPort and
// server.packetPort, so no fixed port has to be free. The extra arguments go after the common
// ones.
std::vector<std::string> QuickServer(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--port",     "0",        "--web-port",   "0",
                                  "--database", "share.db", "--no-previews"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// Holds one game-side connection for a test: a GameTracker set up for the given server, and the
// texts it showed, in order. The tracker's callback captures this, so a Harness has to stay where
// it was built.
struct Harness {
    explicit Harness(const ShareServerProcess& server, const fs::path& data, int port = 0,
                     std::function<void(sharing::SharingSettings&)> adjust = {}) {
        sharing::SharingSettings settings;
        settings.masterInfoUrl =
            "http://127.0.0.1:" + std::to_string(server.webPort) + "/master-info";
        // A non-zero port sends the packet connection elsewhere, to a silent listener or a relay,
        // while master info still comes from the real server.
        settings.port = port ? port : server.packetPort;
        settings.dataDir = data.string();
        // Short enough that a request timing out is over well within the ten seconds Until waits
        // by default.
        settings.requestTimeout = std::chrono::milliseconds(1500);
        // Runs after the defaults and before the tracker is built, so a test can replace any of
        // them, as the TLS test does with the URL.
        if (adjust) adjust(settings);
        tracker = std::make_unique<GameTracker>(
            settings, [this](const std::string& text, float) { shown.push_back(text); });
    }
    // Ticks like the frame loop until done() or the time is up.
    template <typename Fn>
    bool Until(Fn done, double seconds = 10) {
        // Each round ticks before it asks, so a condition that already holds still gets one Tick.
        // False means that the time ran out; callers that ignore it check the state themselves
        // afterwards.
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

// The table expects parts to be compared as numbers (0.5 is below 0.10 because 5 < 10) and only as
// far as the shorter version goes, so 1.0 equals both 1 and 1.0.5. Text that is not a number, an
// empty version or a number too large for 64 bits gives -1, whichever side it is on, unless both
// texts are the same, as with 1.a.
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
        // The inner block ends this connection before the second one starts, so all that the two
        // share on the game's side is the data directory.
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
        // Only the owner may read or write the keys. The mask drops the file-type bits that
        // st_mode also carries.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_FALSE(fs::exists(dir / "myCredentials.tmp"));

        // An authenticated request goes through.
        auto request = std::make_shared<sharing::CategoryRequestPacket>();
        request->Category.categoryName = "NEW";
        // Two flags, so that a refusal ends the wait at once and fails on success, while a missing
        // answer fails on the wait itself.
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
    // Zero requests while signed in shows that the credentials came from the file the first
    // connection wrote.
    EXPECT_EQ(second.tracker->client()->CredentialRequests(), 0);
    fs::remove_all(dir);
}

TEST(SharingConnection, CorruptOrRejectedCredentialsAreReplacedOncePerPause) {
    auto dir = TempDir("apoapsis-share-client");
    ShareServerProcess server(QuickServer(), dir);
    ASSERT_TRUE(server.Serving()) << server.Line();
    const fs::path credentials = dir / "myCredentials";
    // Three ways to be corrupt: not JSON at all, JSON that is not an object, and an object with
    // wrong types and no KEY2. Each round overwrites the good file that the round before left
    // behind.
    for (const char* corrupt : {"{not json", "[]", "{\"ID\": \"x\", \"KEY1\": 3}"}) {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the tracker starts.
        std::ofstream(credentials) << corrupt;
        Harness h(server, dir);
        bool authed = false;
        h.tracker->StartConnection([&] { authed = true; });
        ASSERT_TRUE(h.Until([&] { return authed; })) << corrupt;
        EXPECT_EQ(h.tracker->client()->CredentialRequests(), 1) << corrupt;
        sharing::AuthID read;
        // Reading the file back shows that the replacement was also saved and not just held in
        // memory.
        EXPECT_EQ(sharing::CredentialsFile(dir.string()).Load(&read),
                  sharing::CredentialsFile::Status::Read);
    }

    // Well-formed credentials the server never issued.
    std::ofstream(credentials) << R"({"ID": 999999, "KEY1": "forged", "KEY2": "forged"})";
    Harness h(server, dir);
    bool authed = false;
    h.tracker->StartConnection([&] { authed = true; });
    ASSERT_TRUE(h.Until([&] { return authed; }));
    // Forged credentials of the right shape are accepted on the game's side without asking for new
    // ones. They fail once the server sees a request, which is what the first send() brings out.
    EXPECT_EQ(h.tracker->client()->CredentialRequests(), 0);
    // Sends one authenticated request and returns the error text of its answer, ticking until that
    // answer is in.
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
    // Waits for the message and the sign-in together, because the next send() needs a client that
    // has its new credentials.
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
    // The condition is never true, so this just keeps ticking for half a second, giving an
    // unwanted second reconnect time to show up before the checks below.
    h.Until([] { return false; }, 0.5);
    EXPECT_EQ(h.tracker->client(), nullptr);
    EXPECT_EQ(h.tracker->Reconnects(), 1);
    EXPECT_FALSE(h.tracker->ClientInitiated);
    fs::remove_all(dir);
}

// The expected texts place the game's client version between 0.4 and 0.6 and its protocol between
// 0.9 and 1.1. A server version of "zero" is no number, so the comparison gives -1 as it does for
// a newer server, and the game is called old.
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
        // Declared after the server, so in each round the connection is torn down first, while its
        // server is still running.
        Harness h(server, dir);
        bool ok = false;
        h.tracker->CheckConnection([&] { ok = true; });
        // Either outcome ends the wait: the callback for a pass, any message for a refusal. The
        // next check then requires the callback exactly when no text is expected.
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
    // Nothing here calls accept: the system completes connections into the backlog by itself, so
    // the game connects and then waits for an answer that does not come.
    ASSERT_EQ(listen(silent, 4), 0);
    socklen_t len = sizeof addr;
    // The bind left the port at zero, so the system chose one; this reads it back for the Harness.
    getsockname(silent, reinterpret_cast<sockaddr*>(&addr), &len);
    Harness h(server, dir, ntohs(addr.sin_port));
    bool authed = false;
    h.tracker->StartConnection([&] { authed = true; });
    ASSERT_TRUE(h.Until([&] { return !h.shown.empty(); }, 10));
    EXPECT_FALSE(authed);
    // ClientInitiated is true although the sign-in failed, so it must not be read as being signed
    // in.
    EXPECT_TRUE(h.tracker->ClientInitiated);
    const std::string signInFailed = texts::SharingTable().Format("share.signInFailed", {""});
    // A starts-with test: rfind from position 0 can match only at the beginning. The text was
    // formatted with an empty argument, so whatever reason follows it is left open.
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
    // At least three seconds of ticks (600 times 5 ms), ending early at the first message.
    for (int i = 0; i < 600 && shown.empty(); ++i) {
        tracker.Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], texts::SharingText("STP_Request_Timeout"));
    // Without master info no client is created at all, unlike the silent server above, where one
    // was.
    EXPECT_EQ(tracker.client(), nullptr);
    fs::remove_all(dir);
}

// A loopback relay between the game and the server that can fall silent: from then on it
// swallows what either side sends, keeping both connections open, as a hung server would.
class SilenceableRelay {
  public:
    // The thread starts last, once the listener is open and port is set. A game that connects
    // before Run reaches accept simply waits in the backlog.
    explicit SilenceableRelay(int targetPort) : target_(targetPort) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = Loopback(0);
        bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(listener_, 8);
        socklen_t len = sizeof addr;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    // Run looks at stop_ at least every 20 ms when idle, because its poll times out. The sockets
    // are closed after the join, since Run uses fds_ without a lock.
    ~SilenceableRelay() {
        stop_ = true;
        thread_.join();
        close(listener_);
        for (int fd : fds_) close(fd);
    }
    int port = 0;
    // Set by the test's thread and read by the relay's, hence atomic.
    std::atomic<bool> silent{false};

  private:
    static sockaddr_in Loopback(int port) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        return addr;
    }
    void Run() {
        while (!stop_) {
            std::vector<pollfd> polls{{listener_, POLLIN, 0}};
            // The list is rebuilt each round with the listener first, so polls[i] belongs to
            // fds_[i - 1].
            for (int fd : fds_) polls.push_back({fd, POLLIN, 0});
            if (poll(polls.data(), polls.size(), 20) <= 0) continue;
            if (polls[0].revents & POLLIN) {
                int game = accept(listener_, nullptr, nullptr);
                int server = socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in addr = Loopback(target_);
                connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
                // The game's socket goes in first and its server socket right after it; finding
                // the peer below depends on this order. The new pair is polled from the next round
                // on, as polls was built before it.
                fds_.push_back(game);
                fds_.push_back(server);
            }
            for (size_t i = 1; i < polls.size(); ++i) {
                if (!(polls[i].revents & (POLLIN | POLLHUP))) continue;
                char buffer[65536];
                ssize_t n = read(polls[i].fd, buffer, sizeof buffer);
                // The silence check comes after the read, so the bytes are taken and dropped. The
                // sender's data does not pile up and neither connection is closed.
                if (n <= 0 || silent) continue;
                const size_t at = i - 1;
                // Even places are games and odd ones servers, so the peer is the neighbour: for i
                // = 4, at is 3, a server, and its game is fds_[2].
                const int peer = fds_[at % 2 == 0 ? at + 1 : at - 1];
                // A write may take only part of the data, so it repeats from where the last one
                // stopped.
                for (ssize_t sent = 0; sent < n;) {
                    ssize_t w = write(peer, buffer + sent, static_cast<size_t>(n - sent));
                    if (w <= 0) break;
                    sent += w;
                }
            }
        }
    }
    int target_;
    int listener_ = -1;
    std::vector<int> fds_;  // game, server, game, server ...
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(SharingBrowser, ASilentServerClearsTheWaitingFlagsAfterTheTimeOut) {
    auto dir = TempDir("apoapsis-share-client");
    ShareServerProcess server(QuickServer(), dir);
    ASSERT_TRUE(server.Serving()) << server.Line();
    SilenceableRelay relay(server.packetPort);
    Harness h(server, dir, relay.port);
    // The browser is not handed a tracker; it reaches the connection through this static pointer,
    // which must be set before it starts.
    GameTracker::Tracker = h.tracker.get();

    // Two designs on the server, published through the same connection.
    bool authed = false;
    h.tracker->StartConnection([&] { authed = true; });
    ASSERT_TRUE(h.Until([&] { return authed; })) << ::testing::PrintToString(h.shown);
    for (const char* design : {"orbiter", "rover"}) {
        auto up = std::make_shared<sharing::UploadRocketRequest>();
        up->toUpload.Title = design;
        std::ifstream in(fs::path(APOAPSIS_CONTENT_DIR) / "designs" /
                         (std::string(design) + ".json"));
        up->toUpload.JSON.assign(std::istreambuf_iterator<char>(in), {});
        bool done = false;
        h.tracker->client()->AuthedRequest(up, [&](const sockets::DefaultPacket&) { done = true; });
        ASSERT_TRUE(h.Until([&] { return done; }));
    }

    design::Sharing browser(nullptr);
    browser.Start();
    browser.OpenDownloadMenu();
    // Waits for the two uploaded designs and for the flag to drop, so that the vote and page
    // request below start from an idle browser.
    ASSERT_TRUE(h.Until([&] { return browser.pages.size() == 2 && !browser.requestingPage; }));
    EXPECT_TRUE(browser.downloadMenu);

    // The server stops answering in the middle of the session: a vote and the next page wait
    // until the time-out (1.5 s here) clears both flags, so the browser takes taps again.
    relay.silent = true;
    const auto start = std::chrono::steady_clock::now();
    browser.Upvote(0);
    browser.RequestNextPage();
    // Both flags must first be seen up. Otherwise the next wait could succeed at once, before
    // either request had begun.
    ASSERT_TRUE(h.Until([&] { return browser.Upvoting && browser.requestingPage; }, 3));
    ASSERT_TRUE(h.Until([&] { return !browser.Upvoting && !browser.requestingPage; }, 10));
    // 100 ms below the time-out, as slack for timing. Flags cleared much sooner would mean that
    // something other than the time-out cleared them.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1400));
    // The page that never came is not counted as turned, and the tiles are gone with it.
    EXPECT_EQ(browser.pageNumber, 1);
    EXPECT_TRUE(browser.pages.empty());

    // The browser is shut down while the tracker it uses still exists, and the static pointer is
    // cleared before h goes, so that it does not dangle into later tests.
    browser.OnDestroy();
    GameTracker::Tracker = nullptr;
    fs::remove_all(dir);
}

// A server on this machine started with a certificate: the game speaks TLS to it when told to,
// verifying the certificate against the authority it was given, and refuses it without one.
TEST(SharingConnection, TlsToAServerWithACertificateIsVerified) {
    auto dir = TempDir("apoapsis-share-client");
    std::string cert = (dir / "cert.pem").string(), key = (dir / "key.pem").string();
    auto made =
        RunProcess(Which("openssl"),
                   {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                    "-nodes", "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=localhost",
                    "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    ShareServerProcess server(QuickServer({"--tls-cert", cert, "--tls-key", key}), dir);
    ASSERT_TRUE(server.Serving()) << server.Line();
    auto tls = [&](const std::string& authority) {
        // The authority is captured by value because the returned function outlives the parameter;
        // the server outlives both, so a reference is enough.
        return [&server, authority](sharing::SharingSettings& s) {
            s.masterInfoUrl =
                "https://127.0.0.1:" + std::to_string(server.webPort) + "/master-info";
            s.caFile = authority;
            s.tlsOnThisMachine = true;
        };
    };
    {
        Harness h(server, dir, 0, tls(cert));
        bool authed = false;
        h.tracker->StartConnection([&] { authed = true; });
        ASSERT_TRUE(h.Until([&] { return authed; })) << ::testing::PrintToString(h.shown);
        auto request = std::make_shared<sharing::CategoryRequestPacket>();
        request->Category.categoryName = "NEW";
        bool answered = false, success = false;
        h.tracker->client()->AuthedRequest(request, [&](const sockets::DefaultPacket& p) {
            answered = true;
            success = p.Success;
        });
        ASSERT_TRUE(h.Until([&] { return answered; }));
        EXPECT_TRUE(success);
    }
    // Without the authority the certificate is not trusted: nothing is fetched or signed in.
    fs::remove(dir / "myCredentials");
    Harness untrusted(server, dir, 0, tls(""));
    bool authed = false;
    untrusted.tracker->StartConnection([&] { authed = true; });
    ASSERT_TRUE(untrusted.Until([&] { return !untrusted.shown.empty(); }, 10));
    EXPECT_FALSE(authed);
    EXPECT_FALSE(fs::exists(dir / "myCredentials"));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace apo::e2e
