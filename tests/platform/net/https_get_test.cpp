/*
 * Runs HttpsGet against real servers on the loopback address and checks which outcome each
 * situation gives. The fixture makes a fresh self-signed certificate for each test; the server
 * presents it, and the request names the same file as its authority, which is what lets
 * verification succeed. Tests then change one part of that working setup, such as the host, the
 * scheme, the size cap or the time limit. A response that is not a success must carry no body, so
 * that a caller cannot mistake it for a document.
 */
#include "platform/net/https_get.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "loopback_server.h"

namespace apo::net {
namespace {

using namespace std::chrono_literals;
using Outcome = HttpsResponse::Outcome;
using test::LoopbackServer;
using test::ServerConnection;

// Reads one request head and answers with the given status and body.
LoopbackServer::Handler Respond(int status, std::string body) {
    // Status and body are captured by value, since the server runs the handler on another thread
    // after Respond has returned.
    return [status, body](ServerConnection& c) {
        // ReadLine strips only the "\n", so the blank line that ends a request head arrives as
        // "\r".
        while (auto line = c.ReadLine()) {
            if (*line == "\r" || line->empty()) break;
        }
        c.Send("HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    };
}

class HttpsGetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = test::UniqueTempDir("apo_https");
        cert_ = test::TestCertificate::Make(dir_.string(), "localhost");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // The host is a parameter so that a test can reach the same server under a name its
    // certificate does not carry.
    HttpsRequest Request(uint16_t port, const std::string& host = "localhost") const {
        HttpsRequest r;
        r.url = "https://" + host + ":" + std::to_string(port) + "/masterinfo.json";
        r.caFile = cert_.certFile;
        r.connectTimeout = 1000ms;
        r.totalTimeout = 2000ms;
        return r;
    }

    std::filesystem::path dir_;
    test::TestCertificate cert_;
};

TEST_F(HttpsGetTest, FetchesADocumentFromAVerifiedServer) {
    const std::string doc = R"({"REDIRECT":"share.example","Version":{"Master":"1"}})";
    LoopbackServer server(Respond(200, doc), &cert_);
    auto response = HttpsGet(Request(server.Port()));
    ASSERT_TRUE(response.Ok()) << response.error;
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, doc);
}

TEST_F(HttpsGetTest, RefusesWhatCannotBeTrusted) {
    LoopbackServer server(Respond(200, "{}"), &cert_);
    struct Case {
        const char* name;
        HttpsRequest request;
        Outcome outcome;
    };
    // Without the CA file nothing vouches for the self-signed certificate; the rest of the request
    // stays as in the working case.
    HttpsRequest untrusted = Request(server.Port());
    untrusted.caFile.clear();
    HttpsRequest plain = Request(server.Port());
    plain.url = "http://localhost:" + std::to_string(server.Port()) + "/";
    HttpsRequest file = Request(server.Port());
    file.url = "file:///etc/passwd";
    const std::vector<Case> cases = {
        {"certificate from no known authority", untrusted, Outcome::Failed},
        {"certificate for another name", Request(server.Port(), "127.0.0.1"), Outcome::Failed},
        {"plain http", plain, Outcome::Refused},
        {"a local file", file, Outcome::Refused},
    };
    for (const auto& c : cases) {
        auto response = HttpsGet(c.request);
        EXPECT_EQ(response.outcome, c.outcome) << c.name << ": " << response.error;
        EXPECT_TRUE(response.body.empty()) << c.name;
        EXPECT_FALSE(response.error.empty()) << c.name;
    }
}

TEST_F(HttpsGetTest, ARedirectToPlainHttpIsNotFollowed) {
    // The target of the redirect is a working server. If the client followed it, a document would
    // come back and the accepted count would rise above 0.
    LoopbackServer plain(Respond(200, "{\"REDIRECT\":\"evil\"}"));
    std::string location = "http://localhost:" + std::to_string(plain.Port()) + "/";
    LoopbackServer server(
        [location](ServerConnection& c) {
            while (auto line = c.ReadLine()) {
                if (*line == "\r" || line->empty()) break;
            }
            c.Send("HTTP/1.1 302 Found\r\nLocation: " + location +
                   "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        },
        &cert_);
    auto response = HttpsGet(Request(server.Port()));
    EXPECT_FALSE(response.Ok());
    EXPECT_TRUE(response.body.empty());
    EXPECT_EQ(plain.Accepted(), 0);
}

TEST_F(HttpsGetTest, AnHttpErrorIsNotADocument) {
    LoopbackServer server(Respond(404, "not here"), &cert_);
    auto response = HttpsGet(Request(server.Port()));
    EXPECT_EQ(response.outcome, Outcome::HttpError);
    EXPECT_EQ(response.status, 404);
    EXPECT_TRUE(response.body.empty());
}

TEST_F(HttpsGetTest, ALargerDocumentThanTheCapIsRefused) {
    // 300 KiB against a cap of 64 KiB. The body must come back empty, not cut off at the cap.
    LoopbackServer server(Respond(200, std::string(300 * 1024, 'x')), &cert_);
    auto request = Request(server.Port());
    request.maxBytes = 64 * 1024;
    auto response = HttpsGet(request);
    EXPECT_EQ(response.outcome, Outcome::TooLarge) << response.error;
    EXPECT_TRUE(response.body.empty());
}

TEST_F(HttpsGetTest, AServerThatNeverAnswersTimesOut) {
    LoopbackServer server(
        [](ServerConnection& c) {
            // The handler takes the request and stays silent. Connecting and the handshake
            // succeed, so only the total limit of 300 ms can end the call, well before the
            // handler's own 3 s wait.
            std::string ignored;
            c.ReadToEnd(ignored, 3s);
        },
        &cert_);
    auto request = Request(server.Port());
    request.totalTimeout = 300ms;
    auto started = std::chrono::steady_clock::now();
    auto response = HttpsGet(request);
    EXPECT_EQ(response.outcome, Outcome::TimedOut) << response.error;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

TEST_F(HttpsGetTest, NothingListeningFails) {
    // The port was just released by its listener, so the connect is turned down.
    auto response = HttpsGet(Request(test::ClosedPort()));
    EXPECT_EQ(response.outcome, Outcome::Failed);
}

}  // namespace
}  // namespace apo::net
