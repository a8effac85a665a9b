/*
 * Checks how the server's settings come together from the command line, an optional JSON file and
 * built-in defaults. A good set gives a config; a bad one gives an empty result and a reason in
 * error, so callers must test the result before reading it.
 */
#include "sharing/server/server_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace apo::sharing {
namespace {

TEST(ServerConfig, FlagsOverTheConfigFileOverDefaults) {
    auto path = std::filesystem::temp_directory_path() /
                ("apoapsis-share-config-" + std::to_string(getpid()) + ".json");
    std::ofstream(path)
        << R"({"port": 4100, "uploads-per-day": 7, "database": "host=/tmp dbname=x", "web": false})";
    std::string error;
    bool help = false;
    // The file says 4100 and the flag 4200, so 4200 shows that the flag wins. The upload limit
    // stands only in the file, and redirect in neither, so it shows a default.
    auto c = ParseServerConfig({"--config", path.string(), "--port", "4200"}, &error, &help);
    std::filesystem::remove(path);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->port, 4200);
    EXPECT_EQ(c->limits.uploadsPerDay, 7);
    EXPECT_TRUE(c->UsesPostgres());
    EXPECT_FALSE(c->web);
    EXPECT_EQ(c->info.redirect, "127.0.0.1");
    EXPECT_FALSE(ParseServerConfig({}, &error, &help)->UsesPostgres());
}

TEST(ServerConfig, BadSettingsAreRefusedWithAReason) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--port", "70000"}, "--port"},
        {{"--port", "12x"}, "--port"},
        {{"--colour", "red"}, "unknown setting"},
        {{"--tls-cert", "c.pem"}, "both"},
        {{"--port"}, "wants a value"},
        {{"stray"}, "unexpected"},
        {{"--config", "/nonexistent/config.json"}, "cannot read"},
    };
    for (const auto& c : cases) {
        std::string error;
        bool help = false;
        EXPECT_FALSE(ParseServerConfig(c.args, &error, &help)) << c.says;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace apo::sharing
