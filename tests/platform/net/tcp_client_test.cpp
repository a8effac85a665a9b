/*
 * Exercises TcpClient from the caller's side against loopback servers, plain and over TLS.
 * Received lines are polled as a frame loop would do it, and changes that happen in the background
 * are awaited with a deadline instead of a fixed sleep. Server handlers run on their own threads
 * and report through locals of the test, so those locals are declared before the server, whose
 * destructor waits for its handlers. A handler writes its plain results first and sets an atomic
 * last; the test reads the results only after seeing that atomic.
 */
#include "platform/net/tcp_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "loopback_server.h"

namespace apo::net {
namespace {

using namespace std::chrono_literals;
using test::LoopbackServer;
using test::ServerConnection;

// Polls the client as a frame loop would, until `count` lines came or the time is up.
std::vector<std::string> ReadLines(TcpClient& client, size_t count,
                                   std::chrono::milliseconds timeout = 5s) {
    // On a time-out the lines that did arrive are returned, so callers compare the count or the
    // whole list.
    std::vector<std::string> lines;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (lines.size() < count && std::chrono::steady_clock::now() < deadline) {
        if (auto line = client.ReadLine()) {
            lines.push_back(*line);
        } else {
            std::this_thread::sleep_for(1ms);
        }
    }
    return lines;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the clock, so one that already holds succeeds whatever the
    // time-out.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Answers each line with "echo:" + line.
void Echo(ServerConnection& c) {
    // The loop ends when the client closes, which lets the server's destructor finish without
    // waiting for the read time-out.
    while (auto line = c.ReadLine()) {
        if (!c.Send("echo:" + *line + "\n")) return;
    }
}

TEST(TcpClientTest, LinesGoBothWaysInOrder) {
    LoopbackServer server(Echo);
    TcpClient client;
    auto result = client.Connect("127.0.0.1", server.Port(), 1000ms);
    ASSERT_TRUE(result.Ok()) << result.error;
    EXPECT_EQ(client.GetState(), TcpClient::State::Connected);
    EXPECT_TRUE(client.CanWrite());
    // The empty string is a line of its own and must come back as "echo:", not vanish. The other
    // entries cover quotes and multi-byte characters.
    const std::vector<std::string> sent = {"{\"ContainedType\":\"x\"}", "火箭 🚀", "", "last"};
    for (const auto& s : sent) EXPECT_TRUE(client.WriteLine(s));
    auto got = ReadLines(client, sent.size());
    ASSERT_EQ(got.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(got[i], "echo:" + sent[i]);
    EXPECT_FALSE(client.HasLine());
}

TEST(TcpClientTest, LinesAreReassembledFromAnySplitOfTheStream) {
    // One byte at a time, then many lines in one segment, with both kinds of line break.
    LoopbackServer server([](ServerConnection& c) {
        std::string first = "piece by piece\r\n";
        for (char ch : first) {
            c.Send(std::string(1, ch));
            std::this_thread::sleep_for(1ms);
        }
        c.Send("a\nb\r\n\nc\n");
        // The byte FF can never occur in UTF-8. The client replaces it with U+FFFD, the bytes EF
        // BF BD expected below, and keeps the rest of the line.
        c.Send("broken \xFF byte\n");
        // When the handler returns, the server closes the stream, and that is what completes this
        // last line.
        c.Send("no break at the end");
    });
    TcpClient client;
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port(), 1000ms).Ok());
    // Seven lines: the pieced one, then "a", "b", an empty one and "c" from the single send, the
    // broken one, and the unfinished one.
    auto got = ReadLines(client, 7);
    EXPECT_EQ(got, (std::vector<std::string>{"piece by piece", "a", "b", "", "c",
                                             "broken \xEF\xBF\xBD byte", "no break at the end"}));
    ASSERT_TRUE(WaitFor([&] { return !client.CanWrite(); }));
    EXPECT_FALSE(client.CanRead());
    EXPECT_FALSE(client.WriteLine("too late"));
}

TEST(TcpClientTest, AnOverlongIncomingLineEndsTheConnectionNotTheProgram) {
    // The long line is 300 KiB without a break, against a limit of 64 KiB. The handler then keeps
    // its side open, so it must be the client that ends the connection.
    LoopbackServer server([](ServerConnection& c) {
        c.Send("fine\n");
        c.Send(std::string(300 * 1024, 'x'));
        std::string rest;
        c.ReadToEnd(rest, 2s);
    });
    TcpClient::Options options;
    options.maxLineBytes = 64 * 1024;
    TcpClient client(options);
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port(), 1000ms).Ok());
    ASSERT_TRUE(WaitFor([&] { return client.GetState() == TcpClient::State::Failed; }));
    EXPECT_NE(client.LastError().find("longer than"), std::string::npos);
    // A line completed before the failure can still be read afterwards.
    EXPECT_EQ(client.ReadLine(), "fine");
    EXPECT_FALSE(client.CanWrite());
}

TEST(TcpClientTest, BadLinesAreRefusedBeforeTheyReachTheWire) {
    std::string received;
    std::atomic<bool> done{false};
    LoopbackServer server([&](ServerConnection& c) {
        c.ReadToEnd(received);
        done = true;
    });
    TcpClient::Options options;
    options.maxLineBytes = 100;
    TcpClient client(options);
    EXPECT_FALSE(client.WriteLine("not connected yet"));
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port(), 1000ms).Ok());
    EXPECT_FALSE(client.WriteLine("two\nlines"));
    // C0 AF is an overlong encoding of "/", which UTF-8 forbids, so a strict check has to refuse
    // it.
    EXPECT_FALSE(client.WriteLine("bad \xC0\xAF utf-8"));
    // The limit of 100 leaves out the line break: 101 characters are refused, while 100 pass and
    // go out as 101 bytes.
    EXPECT_FALSE(client.WriteLine(std::string(101, 'x')));
    EXPECT_TRUE(client.WriteLine(std::string(100, 'y')));
    client.Close();
    ASSERT_TRUE(WaitFor([&] { return done.load(); }));
    // An exact comparison shows that the refused lines left no partial bytes on the wire.
    EXPECT_EQ(received, std::string(100, 'y') + "\n");
}

TEST(TcpClientTest, CloseSendsEverythingQueuedThenEndsTheStream) {
    std::string received;
    std::atomic<bool> sawEnd{false};
    // sawEnd turns true only if the server read up to an orderly end of stream; after a time-out
    // it stays false and the wait below fails.
    LoopbackServer server([&](ServerConnection& c) { sawEnd = c.ReadToEnd(received); });
    std::string expected;
    {
        TcpClient client;
        ASSERT_TRUE(client.Connect("127.0.0.1", server.Port(), 1000ms).Ok());
        // About 420 KB is queued without a pause, so much of it may still be unsent when Close is
        // called. Close must deliver it all before it ends the stream.
        for (int i = 0; i < 2000; ++i) {
            std::string line = "packet " + std::to_string(i) + std::string(200, '.');
            ASSERT_TRUE(client.WriteLine(line));
            expected += line + "\n";
        }
        client.Close();
        EXPECT_EQ(client.GetState(), TcpClient::State::Closed);
        client.Close();  // twice is harmless
    }
    ASSERT_TRUE(WaitFor([&] { return sawEnd.load(); }));
    EXPECT_EQ(received, expected);
}

TEST(TcpClientTest, ARefusedConnectIsReportedAsAFailureNotAsSuccess) {
    TcpClient client;
    auto started = std::chrono::steady_clock::now();
    auto result = client.Connect("127.0.0.1", test::ClosedPort(), 1000ms);
    EXPECT_EQ(result.outcome, TcpClient::ConnectResult::Outcome::Failed);
    // Finishing clearly before the 1000 ms limit shows that the refusal itself was reported, not a
    // time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 900ms);
    EXPECT_NE(result.error.find("cannot connect"), std::string::npos) << result.error;
    EXPECT_EQ(client.GetState(), TcpClient::State::Failed);
    EXPECT_FALSE(client.CanWrite());
    EXPECT_FALSE(client.WriteLine("x"));
    // A client connects once.
    EXPECT_FALSE(client.Connect("127.0.0.1", test::ClosedPort(), 100ms).Ok());
}

TEST(TcpClientTest, AConnectThatHangsTimesOut) {
    // A server that never accepts: once its queue is full, further connects hang.
    LoopbackServer server(nullptr, nullptr, /*accept=*/false);
    std::vector<std::unique_ptr<TcpClient>> clients;
    bool timedOut = false;
    // The kernel completes a few connects by itself, even though nobody accepts them. How many is
    // not fixed, so the loop tries up to eight and stops at the first one that hangs.
    for (int i = 0; i < 8 && !timedOut; ++i) {
        clients.push_back(std::make_unique<TcpClient>());
        auto started = std::chrono::steady_clock::now();
        auto result = clients.back()->Connect("127.0.0.1", server.Port(), 150ms);
        auto took = std::chrono::steady_clock::now() - started;
        if (result.outcome == TcpClient::ConnectResult::Outcome::TimedOut) {
            timedOut = true;
            // The limit is 150 ms; the bound of 140 leaves 10 ms for timer rounding.
            EXPECT_GE(took, 140ms);
            EXPECT_LT(took, 1000ms);
            EXPECT_EQ(clients.back()->GetState(), TcpClient::State::Failed);
        }
    }
    EXPECT_TRUE(timedOut);
}

TEST(TcpClientTest, ClosingWhileConnectingStillAnswersTheHandler) {
    LoopbackServer server(nullptr, nullptr, /*accept=*/false);
    // Fill the queue first so the last connect hangs.
    std::vector<std::unique_ptr<TcpClient>> fillers;
    // Whether each filler connects or times out does not matter, only that the queue is full
    // afterwards.
    for (int i = 0; i < 3; ++i) {
        fillers.push_back(std::make_unique<TcpClient>());
        fillers.back()->Connect("127.0.0.1", server.Port(), 100ms);
    }
    std::atomic<int> calls{0};
    TcpClient::ConnectResult seen;
    {
        // The inner scope destroys the client in the middle of its connect. The handler has to run
        // before the destructor returns, because it writes to seen and calls, and the test reads
        // them right after.
        TcpClient client;
        client.ConnectAsync("127.0.0.1", server.Port(), 5000ms,
                            [&](const TcpClient::ConnectResult& r) {
                                seen = r;
                                ++calls;
                            });
        // Gives the connect time to get under way while staying far below its limit of 5000 ms.
        std::this_thread::sleep_for(20ms);
    }
    // Exactly one call: the handler is neither dropped nor run again by the shutdown.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(seen.Ok());
}

class TcpClientTlsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = test::UniqueTempDir("apo_tcp_tls");
        // "localhost" is the only name in the certificate, and the tests for a wrong name depend
        // on that.
        cert_ = test::TestCertificate::Make(dir_.string(), "localhost");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
    test::TestCertificate cert_;
};

TEST_F(TcpClientTlsTest, TrustedServerTalksAndUntrustedOrMisnamedIsRefused) {
    LoopbackServer server(Echo, &cert_);
    struct Case {
        const char* name;
        std::string host;
        bool trustCert;
        bool connects;
    };
    // One server serves all three cases. The last one trusts the certificate but connects by
    // address, so only the name check can turn it down.
    const std::vector<Case> cases = {
        {"trusted, right name", "localhost", true, true},
        {"unknown certificate", "localhost", false, false},
        {"trusted, wrong name", "127.0.0.1", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TcpClient::Options options;
        options.tls = true;
        if (c.trustCert) options.tlsExtraCaFile = cert_.certFile;
        TcpClient client(options);
        auto result = client.Connect(c.host, server.Port(), 2000ms);
        ASSERT_EQ(result.Ok(), c.connects) << result.error;
        if (!c.connects) {
            // The message must mention TLS, which shows that the handshake failed and not the TCP
            // connect before it.
            EXPECT_NE(result.error.find("TLS"), std::string::npos) << result.error;
            continue;
        }
        ASSERT_TRUE(client.WriteLine("secret 秘密"));
        EXPECT_EQ(ReadLines(client, 1), std::vector<std::string>{"echo:secret 秘密"});
        client.Close();
    }
}

TEST_F(TcpClientTlsTest, CloseEndsTheTlsSessionInOrderAfterSendingEverything) {
    std::string received;
    std::atomic<bool> done{false}, clean{false};
    LoopbackServer server(
        [&](ServerConnection& c) {
            // Over TLS, ReadToEnd returns true only after the peer's close notice, so clean tells
            // an orderly end from a dropped socket.
            clean = c.ReadToEnd(received);
            done = true;
        },
        &cert_);
    TcpClient::Options options;
    options.tls = true;
    options.tlsExtraCaFile = cert_.certFile;
    TcpClient client(options);
    ASSERT_TRUE(client.Connect("localhost", server.Port(), 2000ms).Ok());
    std::string expected;
    for (int i = 0; i < 50; ++i) {
        std::string line = "line " + std::to_string(i);
        ASSERT_TRUE(client.WriteLine(line));
        expected += line + "\n";
    }
    // Close has to send the queued lines first and the close notice after them; a notice sent
    // early would cut the text short.
    client.Close();
    ASSERT_TRUE(WaitFor([&] { return done.load(); }));
    EXPECT_TRUE(clean);
    EXPECT_EQ(received, expected);
}

}  // namespace
}  // namespace apo::net
