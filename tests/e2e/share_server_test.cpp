// The real apoapsis-share over loopback, driven by an independent client written in Python
// (tests/e2e/share_client.py): plain TCP with SQLite, and TLS with two instances on one
// throwaway PostgreSQL database.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#include "run_process.h"
#include "share_server_process.h"
#include "sharing/throwaway_postgres.h"

namespace apo::e2e {
namespace {

#ifndef APOAPSIS_SHARE_BIN
#error "APOAPSIS_SHARE_BIN must name the apoapsis-share binary"
#endif

// Reads the ports at the time of the call, so the server must already be serving. The tests pass 6
// as uploadLimit, the same number ServerArgs gives to --uploads-per-day; change them together.
std::vector<std::string> ClientArgs(const ShareServerProcess& s, int uploadLimit) {
    return {APOAPSIS_SOURCE_DIR "/tests/e2e/share_client.py",
            "--port",
            std::to_string(s.packetPort),
            "--web-port",
            std::to_string(s.webPort),
            "--designs",
            APOAPSIS_CONTENT_DIR "/designs",
            "--upload-limit",
            std::to_string(uploadLimit)};
}

// Port 0 lets the system choose free ports, which are then read back from the startup line. The
// order matters: tests drop --no-previews with pop_back and cut out the database pair by its
// position.
std::vector<std::string> ServerArgs(const std::string& database) {
    return {"--port",          "0",      "--web-port",        "0",
            "--database",      database, "--uploads-per-day", "6",
            "--ping-interval", "1",      "--no-previews"};
}

TEST(ShareServer, EveryFlowOverPlainLoopbackWithSqlite) {
    auto dir = TempDir("apoapsis-share-e2e");
    auto args = ServerArgs("share.db");
    args.pop_back();  // with preview pictures
    ShareServerProcess server(args, dir);
    // ASSERT leaves the test at once, as a client started with port 0 could only add misleading
    // errors.
    ASSERT_TRUE(server.Serving()) << server.Line();
    auto clientArgs = ClientArgs(server, 6);
    clientArgs.push_back("--expect-previews");
    auto client = RunProcess(Which("python3"), clientArgs, Within(60));
    EXPECT_EQ(client.exitCode, 0) << client.out << client.err;
    EXPECT_NE(client.out.find("all flows passed"), std::string::npos) << client.out;
    // The relative database name was resolved after the server changed into dir, so the file has
    // to appear there.
    EXPECT_TRUE(fs::exists(dir / "share.db"));
    fs::remove_all(dir);
}

TEST(ShareServer, EveryFlowOverTlsWithTwoInstancesOnOnePostgres) {
    // Declared before the servers and therefore destroyed after them, so both have stopped by the
    // time this object goes.
    test::ThrowawayPostgres pg;
    if (!pg.Available()) GTEST_SKIP() << pg.Why();
    auto dir = TempDir("apoapsis-share-tls");
    std::string cert = (dir / "cert.pem").string(), key = (dir / "key.pem").string();
    auto made =
        RunProcess(Which("openssl"),
                   {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                    "-nodes", "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=localhost",
                    "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    auto args = ServerArgs("");
    // Indexes 4 and 5 hold --database and its value; the end of the range is exclusive, so
    // --uploads-per-day moves up to index 4.
    args.erase(args.begin() + 4, args.begin() + 6);  // the database comes from the environment
    args.insert(args.end(), {"--tls-cert", cert, "--tls-key", key, "--database-connections", "2"});
    // The connection string stays out of the command line.
    std::map<std::string, std::string> env{{"APOAPSIS_SHARE_DATABASE", pg.Connection()}};
    ShareServerProcess first(args, dir, env);
    ASSERT_TRUE(first.Serving()) << first.Line();
    // The same arguments work for both instances because port 0 gives each its own ports; the
    // shared environment points them at one database.
    ShareServerProcess second(args, dir, env);
    ASSERT_TRUE(second.Serving()) << second.Line();
    // Line() is printed when a start fails, so the connection string must not show up there
    // either.
    EXPECT_EQ(first.Line().find(pg.Connection()), std::string::npos);
    auto clientArgs = ClientArgs(first, 6);
    // The client reaches the first instance through the usual options and the second through
    // these, which the "ok second instance" check below relies on.
    clientArgs.insert(clientArgs.end(),
                      {"--tls-ca", cert, "--second-port", std::to_string(second.packetPort),
                       "--second-web-port", std::to_string(second.webPort)});
    auto client = RunProcess(Which("python3"), clientArgs, Within(60));
    EXPECT_EQ(client.exitCode, 0) << client.out << client.err;
    EXPECT_NE(client.out.find("ok second instance"), std::string::npos) << client.out;
    fs::remove_all(dir);
}

// The gallery as a real browser shows it: headless Chromium reads the TOP page of six designs
// (a screenshot is kept in the test's folder while it runs) and a title search.
TEST(ShareServer, TheGalleryInARealBrowser) {
    std::string chromium = Which("chromium");
    // Which returns a /usr/bin path even when its search fails, so only this check tells whether
    // the browser is there.
    if (access(chromium.c_str(), X_OK) != 0) {
        GTEST_SKIP() << "chromium is not installed (scripts/install-deps installs it)";
    }
    auto dir = TempDir("apoapsis-share-gallery");
    auto args = ServerArgs("share.db");
    args.pop_back();  // with preview pictures
    ShareServerProcess server(args, dir);
    ASSERT_TRUE(server.Serving()) << server.Line();
    auto publishArgs = ClientArgs(server, 6);
    // Six uploads just fit the daily limit of 6 and give the six cards counted below.
    publishArgs.insert(publishArgs.end(), {"--only-publish", "6"});
    auto published = RunProcess(Which("python3"), publishArgs, Within(60));
    ASSERT_EQ(published.exitCode, 0) << published.out << published.err;

    std::string base = "http://127.0.0.1:" + std::to_string(server.webPort);
    // Runs the browser once and waits for it to end, with the address as the last argument. The
    // profile sits in the test's folder, so it goes with that folder and leaves the user's own
    // profile alone.
    auto browse = [&](std::vector<std::string> extra, const std::string& path) {
        std::vector<std::string> a = {"--headless",
                                      "--no-sandbox",
                                      "--disable-gpu",
                                      "--hide-scrollbars",
                                      "--window-size=1280,1000",
                                      "--user-data-dir=" + (dir / "chromium").string()};
        a.insert(a.end(), extra.begin(), extra.end());
        a.push_back(base + path);
        return RunProcess(chromium, a, Within(60));
    };
    auto count = [](const std::string& text, const std::string& what) {
        size_t n = 0;
        // Each search starts one character after the previous match, so overlapping matches count
        // too: "aa" is found twice in "aaa".
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    auto top = browse({"--dump-dom"}, "/top");
    ASSERT_EQ(top.exitCode, 0) << top.err;
    EXPECT_EQ(count(top.out, "<article class=\"card\">"), 6u) << top.out;
    // A card could be listed without its picture, so the preview links are counted separately.
    EXPECT_EQ(count(top.out, "src=\"/preview/"), 6u);
    std::string shot = (dir / "top.png").string();
    auto picture = browse({"--screenshot=" + shot}, "/top");
    EXPECT_EQ(picture.exitCode, 0) << picture.err;
    // file_size throws on a missing file; taking 0 instead turns that case into an ordinary failed
    // check.
    EXPECT_GT(fs::exists(shot) ? fs::file_size(shot) : 0,
              20000u);  // six previews, not a blank page

    auto search = browse({"--dump-dom"}, "/new?q=lander");
    // Six designs are published, so exactly one card shows that the query filters the list, and
    // the title shows that the right one was kept.
    EXPECT_EQ(count(search.out, "<article class=\"card\">"), 1u) << search.out;
    EXPECT_NE(search.out.find("Moon Lander"), std::string::npos);
    fs::remove_all(dir);
}

// These runs end by themselves, so RunProcess is enough and no background server is needed. The
// exit codes are told apart: 1 for a refused setup, 2 for a bad argument, 0 for help.
TEST(ShareServer, RefusesPlainTcpBeyondLoopbackAndExplainsItsOptions) {
    auto dir = TempDir("apoapsis-share-refuse");
    auto plain = RunProcess(APOAPSIS_SHARE_BIN, {"--host", "0.0.0.0", "--port", "0", "--web-port",
                                                 "0", "--database", (dir / "x.db").string()});
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_NE(plain.err.find("loopback only"), std::string::npos) << plain.err;
    auto bad = RunProcess(APOAPSIS_SHARE_BIN, {"--port", "many"});
    EXPECT_EQ(bad.exitCode, 2);
    auto help = RunProcess(APOAPSIS_SHARE_BIN, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--database"), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace apo::e2e
