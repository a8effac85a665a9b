#pragma once
// The sharing server's settings: defaults, then a JSON config file (--config FILE, members
// named like the flags without "--"), then flags. A PostgreSQL connection string may carry a
// password, so it is best given in the config file or APOAPSIS_SHARE_DATABASE, not on the
// command line where other users can read it; it is never printed.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sharing/server/share_service.h"
#include "sharing/server/web_gallery.h"

namespace apo::sharing {

struct ServerConfig {
    std::string host = "127.0.0.1";
    int port = 100;  // the port the game dials
    int webPort = 8443;
    bool web = true;
    std::string tlsCert, tlsKey;
    // An SQLite file, or a PostgreSQL connection string ("postgresql://..." or "key=value ...").
    std::string database = "apoapsis-share.db";
    int databaseConnections = 8;  // per server; SQLite takes at most 4
    int threads = 0;
    int idleTimeoutSeconds = 120;
    int pingSeconds = 30;
    int maxConnectionsPerAddress = 64;
    int maxConnections = 4096;
    int maxLineBytes = 1 << 20;
    int maxJsonDepth = 32;
    ServiceLimits limits;
    MasterInfoDocument info;
    bool infoRedirectGiven = false;
    std::string contentDir;  // parts for the preview pictures; empty: the game's own
    bool previews = true;

    bool UsesPostgres() const;
    bool UsesTls() const { return !tlsCert.empty() || !tlsKey.empty(); }
};

// Reads flags (and the config file they name); nullopt with a message on anything wrong.
// `help` is set for --help.
std::optional<ServerConfig> ParseServerConfig(const std::vector<std::string>& args,
                                              std::string* error, bool* help);
std::string ServerHelp();

}  // namespace apo::sharing
