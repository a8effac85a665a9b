// The connection object against real servers on loopback: our own sharing server, and raw line
// servers that misbehave on purpose.
#include "sharing/sockets/sc_receiver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/log/log_capture.h"
#include "platform/net/tcp_server.h"
#include "platform/sql/database.h"
#include "sharing/packets/sharing_packets.h"
#include "sharing/server/share_server.h"

namespace apo::sockets {
namespace {

using namespace std::chrono_literals;
using namespace apo::sharing;

// Ticks the loop like the game's frames until `done` or the time-out; the longest tick is kept.
template <typename Done>
bool TickUntil(TickLoop& loop, Done done, std::chrono::milliseconds timeout = 5s,
               std::chrono::nanoseconds* longest = nullptr) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the first tick, so one that already holds costs no tick. The
    // deadline is looked at only between ticks and cannot cut short a tick that blocks.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Only the tick is timed, not the sleep. The maximum is not reset here, so a caller that
        // passes the same variable twice gets the longest tick of both runs.
        auto start = std::chrono::steady_clock::now();
        loop.InternalTick();
        auto took = std::chrono::steady_clock::now() - start;
        if (longest && took > *longest) *longest = took;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Each part is built on an earlier one (server on service and gallery, those on store, store on
// pool), so the members are declared in that order and destroyed in the reverse.
struct RealServer {
    std::string dir =
        (std::filesystem::temp_directory_path() /
         ("apoapsis-recv-" + std::to_string(getpid()) + "-" +
          std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())))
            .string();
    std::unique_ptr<sql::Pool> pool;
    std::unique_ptr<ShareStore> store;
    std::unique_ptr<ShareService> service;
    std::unique_ptr<WebGallery> gallery;
    std::unique_ptr<ShareServer> server;
    RealServer() {
        std::filesystem::create_directories(dir);
        std::string file = dir + "/share.db";
        pool = std::make_unique<sql::Pool>(
            [file](std::string* e) { return sql::OpenSqlite(file, e); }, 1);
        store = std::make_unique<ShareStore>(*pool);
        std::string error;
        // EXPECT is used because ASSERT returns from the function in a way a constructor does not
        // allow. The tables must exist before a client is served.
        EXPECT_TRUE(store->Migrate(&error)) << error;
        service = std::make_unique<ShareService>(*store, ServiceLimits{});
        gallery = std::make_unique<WebGallery>(*store, MasterInfoDocument{});
        ServerOptions options;
        options.serveWeb = false;
        server = std::make_unique<ShareServer>(*service, *gallery, options);
        EXPECT_TRUE(server->Start(&error)) << error;
    }
    ~RealServer() {
        // The server stops first, so that nobody is being served while its database directory is
        // removed.
        server->Stop();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

TEST(SCReceiver, ConnectsBecomesReadyAndGetsAnswersOnTheTickingThread) {
    RealServer real;
    auto registry = SharingRegistry();
    TickLoop loop;
    loop.Initiate();
    SCReceiver receiver(loop, registry, "127.0.0.1", real.server->SharingPort());
    auto tickThread = std::this_thread::get_id();
    bool ready = false, initiated = false;
    // The handlers run on the thread that ticks the loop, which is why these plain flags need no
    // lock.
    receiver.eventSystem.On<ConnectionReadyEvent>([&](ConnectionReadyEvent&) {
        EXPECT_EQ(std::this_thread::get_id(), tickThread);
        ready = true;
    });
    receiver.eventSystem.On<ClientInitiatedEvent>([&](ClientInitiatedEvent&) {
        EXPECT_EQ(std::this_thread::get_id(), tickThread);
        initiated = true;
    });
    EXPECT_TRUE(receiver.isConnected());  // still connecting
    ASSERT_TRUE(TickUntil(loop, [&] { return initiated; }));
    // ConnectionReadyEvent has come by the time ClientInitiatedEvent is seen.
    EXPECT_TRUE(ready);
    EXPECT_TRUE(receiver.Ready());

    std::vector<int32_t> ids;
    std::optional<AuthID> creds;
    for (int i = 0; i < 3; ++i) {
        // The callback keeps the request alive and reads PacketID from it only when the answer is
        // there, by which time the receiver has numbered it.
        auto request = std::make_shared<GenerateAuthPacket>();
        receiver.Request(request, [&, request](const DefaultPacket& answer) {
            EXPECT_EQ(std::this_thread::get_id(), tickThread);
            EXPECT_EQ(answer.ResponseTo, request->PacketID);
            // This ASSERT leaves only the callback. The list of ids then stays short of 3, and the
            // test fails at the time-out below.
            ASSERT_TRUE(answer.Is<CredGenResponse>());
            creds = answer.As<CredGenResponse>()->Credentials;
            ids.push_back(request->PacketID);
        });
    }
    ASSERT_TRUE(TickUntil(loop, [&] { return ids.size() == 3; }));
    // The ready packet took id 1; requests count on from there on this connection.
    EXPECT_EQ(ids, (std::vector<int32_t>{2, 3, 4}));
    ASSERT_TRUE(creds);
    EXPECT_GT(creds->ID, 0);
    EXPECT_EQ(receiver.PendingRequests(), 0u);
}

TEST(SCReceiver, AConnectThatFailsIsNotConnected) {
    log::Capture quiet;
    // A port that was just freed: nothing listens there.
    uint16_t port;
    {
        net::TcpServer probe;
        ASSERT_TRUE(probe.Start({}, {}, nullptr));
        port = probe.Port();
        probe.Stop();
    }
    auto registry = SharingRegistry();
    TickLoop loop;
    SCReceiver receiver(loop, registry, "127.0.0.1", port);
    bool timedOut = false;
    // Events are raised by ticks, and none has run so far, so subscribing after the constructor
    // misses nothing.
    receiver.eventSystem.On<InitialTimeoutEvent>([&](InitialTimeoutEvent&) { timedOut = true; });
    ASSERT_TRUE(TickUntil(loop, [&] { return timedOut; }));
    EXPECT_EQ(receiver.GetState(), SCReceiver::State::Failed);
    EXPECT_FALSE(receiver.isConnected());
}

// A raw server: hands each connection to `serve` and records the lines it gets.
struct RawServer {
    net::TcpServer server;
    // Held by onLine while it adds a line and by Got while it searches, as the two may run at the
    // same time.
    std::mutex mutex;
    std::vector<std::string> lines;
    RawServer(std::function<void(const net::TcpServer::ConnectionPtr&)> onOpen) {
        net::TcpServer::Handlers h;
        h.onOpen = std::move(onOpen);
        h.onLine = [this](const net::TcpServer::ConnectionPtr&, std::string_view line) {
            std::lock_guard lock(mutex);
            lines.emplace_back(line);
        };
        net::TcpServer::Options o;
        o.maxLineBytes = 4 << 20;
        EXPECT_TRUE(server.Start(o, h, nullptr));
    }
    // Looks through all lines received so far, so a test can ask again on each tick until the text
    // has come.
    bool Got(std::string_view text) {
        std::lock_guard lock(mutex);
        for (auto& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST(SCReceiver, AnswersPingsAndTimesOutUnansweredRequests) {
    RawServer raw([](const net::TcpServer::ConnectionPtr& c) {
        PingPacket ping;
        ping.PacketID = 77;
        c->Send(ping.ToSendable() + "\n");
    });
    auto registry = SharingRegistry();
    TickLoop loop;
    SCReceiver receiver(loop, registry, "127.0.0.1", raw.server.Port());
    int pings = 0;
    receiver.eventSystem.On<PingReceivedEvent>([&](PingReceivedEvent&) { ++pings; });
    ASSERT_TRUE(TickUntil(loop, [&] { return pings == 1; }));
    std::optional<std::string> error;
    // The raw server sends nothing but its ping, so the request runs into its 200 ms. The callback
    // is still called, with a packet whose Error says so.
    receiver.Request(
        std::make_shared<GenerateAuthPacket>(),
        [&](const DefaultPacket& answer) { error = answer.Error; }, 200ms);
    ASSERT_TRUE(TickUntil(loop, [&] { return error.has_value(); }));
    EXPECT_EQ(*error, "TIMEOUT");
    // The ping's answer is itself a ping packet. It and the ready packet reach the server in their
    // own time, hence the polling.
    ASSERT_TRUE(TickUntil(loop, [&] {
        return raw.Got(std::string(PingPacket::kTypeName)) &&
               raw.Got(std::string(ClientReadyPacket::kTypeName));
    }));
}

TEST(SCReceiver, APartialLineNeverBlocksTheTickAndAnOverlongLineEndsTheConnection) {
    log::Capture quiet;
    std::atomic<bool> sendRest{false};
    // The peer and its mutex are declared before raw and so outlive it, as the handler that raw is
    // given refers to both.
    net::TcpServer::ConnectionPtr peer;
    std::mutex peerMutex;
    RawServer raw([&](const net::TcpServer::ConnectionPtr& c) {
        std::lock_guard lock(peerMutex);
        peer = c;
        c->Send("{\"ContainedType\":\"Serv");  // no line break yet
    });
    auto registry = SharingRegistry();
    TickLoop loop;
    SCReceiver receiver(loop, registry, "127.0.0.1", raw.server.Port());
    int packets = 0;
    bool lost = false;
    receiver.eventSystem.On<PacketReceivedEvent>([&](PacketReceivedEvent&) { ++packets; });
    receiver.eventSystem.On<ConnectionLostEvent>([&](ConnectionLostEvent&) { lost = true; });
    std::chrono::nanoseconds longest{0};
    std::optional<std::string> pendingError;
    receiver.Request(std::make_shared<GenerateAuthPacket>(),
                     [&](const DefaultPacket& a) { pendingError = a.Error; });
    // Here the time-out is the expected outcome: 300 ms pass with half a line waiting and no
    // packet, while each tick stays under 50 ms.
    EXPECT_FALSE(TickUntil(
        loop, [&] { return packets > 0; }, 300ms, &longest));
    EXPECT_LT(longest, 50ms);
    {
        std::lock_guard lock(peerMutex);
        ASSERT_TRUE(peer);
        // This continues the half line sent at the start, so the client sees one line of more than
        // 2 MiB.
        peer->Send(std::string(2 << 20, 'x') + "\n");  // 2 MiB, over the 1 MiB cap
    }
    ASSERT_TRUE(TickUntil(
        loop, [&] { return lost; }, 5s, &longest));
    // The variable still holds the maximum of the first wait, so this bound covers both.
    EXPECT_LT(longest, 50ms);
    EXPECT_FALSE(receiver.isConnected());
    EXPECT_EQ(packets, 0);
    // The request made before the loss has been answered by the end of the tick that reported it.
    EXPECT_EQ(pendingError, "CONNECTION_LOST");
    // A request after the end is answered at the next tick, not after its time-out.
    std::optional<std::string> late;
    receiver.Request(std::make_shared<GenerateAuthPacket>(),
                     [&](const DefaultPacket& a) { late = a.Error; });
    loop.InternalTick();
    EXPECT_EQ(late, "CONNECTION_LOST");
}

}  // namespace
}  // namespace apo::sockets
