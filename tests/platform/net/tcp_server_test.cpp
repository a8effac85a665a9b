/*
 * Runs a real TcpServer on loopback with TcpClient as the peer, covering reply order, the refusal
 * to listen in plain text beyond loopback, and connections closed for breaking a limit. The server
 * works while the test thread goes on, so the tests poll: WaitLine until a reply arrives,
 * WaitClosed until the connection is gone, both under a deadline.
 */
#include "platform/net/tcp_server.h"

#include <gtest/gtest.h>

#include <thread>

#include "loopback_server.h"
#include "platform/log/log_capture.h"
#include "platform/net/tcp_client.h"

namespace apo::net {
namespace {

using namespace std::chrono_literals;

// An echo server: every line comes back with "echo " in front.
struct Echo {
    TcpServer server;
    explicit Echo(TcpServer::Options options = {}) {
        TcpServer::Handlers h;
        h.onLine = [](const TcpServer::ConnectionPtr& c, std::string_view line) {
            // Send gets the newline explicitly, because the client's ReadLine splits the replies
            // on it.
            c->Send("echo " + std::string(line) + "\n");
        };
        std::string error;
        // ASSERT_TRUE returns from its function and cannot be used in a constructor, so a failed
        // start is recorded here and the test runs on.
        EXPECT_TRUE(server.Start(options, h, &error)) << error;
    }
};

std::optional<std::string> WaitLine(TcpClient& client, std::chrono::milliseconds timeout = 5s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        // Reading comes before the CanRead check, so a line that is ready is returned even if the
        // connection has closed since. An empty result means either closed or timed out.
        if (auto line = client.ReadLine()) return line;
        if (!client.CanRead()) return std::nullopt;
        std::this_thread::sleep_for(1ms);
    }
    return std::nullopt;
}

bool WaitClosed(TcpClient& client, std::chrono::milliseconds timeout = 5s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (client.CanRead() && std::chrono::steady_clock::now() < deadline) {
        // Lines that arrive while waiting are read and dropped.
        client.ReadLine();
        std::this_thread::sleep_for(2ms);
    }
    return !client.CanRead();
}

TEST(TcpServer, AnswersLinesInOrderOverPlainAndTls) {
    auto dir = test::UniqueTempDir("tcp-server");
    auto cert = test::TestCertificate::Make(dir, "localhost");
    for (bool tls : {false, true}) {
        TcpServer::Options o;
        o.tls = tls;
        o.certFile = cert.certFile;
        o.keyFile = cert.keyFile;
        Echo echo(o);
        TcpClient::Options co;
        co.tls = tls;
        // The certificate is made for "localhost" and doubles as the client's extra CA, so the
        // connection below uses that name and not an address.
        co.tlsExtraCaFile = cert.certFile;
        TcpClient client(co);
        ASSERT_TRUE(client.Connect("localhost", echo.server.Port(), 5s).Ok()) << tls;
        // All three lines go out before any reply is read, so the replies must keep their order
        // while queued.
        for (const char* text : {"one", "two", "three"}) client.WriteLine(text);
        EXPECT_EQ(WaitLine(client), "echo one");
        EXPECT_EQ(WaitLine(client), "echo two");
        EXPECT_EQ(WaitLine(client), "echo three");
    }
}

TEST(TcpServer, PlainTcpOnlyOnLoopback) {
    TcpServer server;
    TcpServer::Options o;
    o.host = "0.0.0.0";
    std::string error;
    EXPECT_FALSE(server.Start(o, {}, &error));
    EXPECT_NE(error.find("loopback"), std::string::npos);
    EXPECT_TRUE(IsLoopbackHost("127.0.0.5"));
    EXPECT_TRUE(IsLoopbackHost("::1"));
    EXPECT_FALSE(IsLoopbackHost("10.0.0.1"));
}

TEST(TcpServer, LimitsCloseConnections) {
    log::Capture quiet;
    TcpServer::Options o;
    o.maxConnectionsPerAddress = 2;
    o.maxLineBytes = 1000;
    // Long enough that a loaded machine does not idle the first two out while the test talks.
    o.idleTimeout = 1500ms;
    Echo echo(o);
    // A third connection from one address is turned away.
    TcpClient a, b, c;
    ASSERT_TRUE(a.Connect("127.0.0.1", echo.server.Port(), 5s).Ok());
    ASSERT_TRUE(b.Connect("127.0.0.1", echo.server.Port(), 5s).Ok());
    a.WriteLine("hello");
    b.WriteLine("hello");
    // A reply proves the server has taken the connection in. Connect alone can succeed while it
    // still waits in the listen backlog, and then the third client might not be the one over the
    // limit.
    ASSERT_TRUE(WaitLine(a));
    ASSERT_TRUE(WaitLine(b));
    // The result is ignored: the system may finish the handshake before the server turns the
    // client away, so only the close is checked.
    c.Connect("127.0.0.1", echo.server.Port(), 5s);
    EXPECT_TRUE(WaitClosed(c));
    // A line over the cap, and a quiet connection, are closed.
    a.WriteLine(std::string(1001, 'x'));
    EXPECT_TRUE(WaitClosed(a));
    // The wait has to outlast the 1500 ms idle timeout; 8 s leaves room for a slow machine.
    EXPECT_TRUE(WaitClosed(b, 8s));
    // The server forgets a connection just after the client sees it closed.
    for (int i = 0; i < 500 && echo.server.ConnectionCount() != 0; ++i)
        std::this_thread::sleep_for(2ms);
    EXPECT_EQ(echo.server.ConnectionCount(), 0u);
}

}  // namespace
}  // namespace apo::net
