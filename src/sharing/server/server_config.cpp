/*
 * Builds the server's configuration from defaults, the environment, JSON config files and
 * command-line flags, each source overriding the ones before it. Named settings from files and
 * flags go through one table, which maps a name to its setter and, for numbers, its range; Apply
 * checks the value before storing it. A failure returns no configuration and leaves the reason in
 * the caller's error string. The checks that involve two settings, the TLS pair and the redirect
 * fallback, come last, when the sources have all been read.
 */
#include "sharing/server/server_config.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "platform/json/json.h"

namespace apo::sharing {

namespace {

// The setter gets both the raw text and the parsed number and uses the one its kind needs. The
// bounds are inclusive and count only when isNumber is set.
struct Setting {
    bool isNumber;
    std::function<void(ServerConfig&, const std::string&, int)> apply;
    int min = 0, max = 0;
};

std::map<std::string, Setting> Settings() {
    // The argument is a pointer to a member, so one helper serves every plain string field:
    // c.*member is that field in whichever config is passed in.
    auto text = [](auto member) {
        return Setting{false,
                       [member](ServerConfig& c, const std::string& v, int) { c.*member = v; }};
    };
    auto number = [](auto member, int min, int max) {
        return Setting{true,
                       [member](ServerConfig& c, const std::string&, int n) { c.*member = n; }, min,
                       max};
    };
    // The limits sit in a nested struct, whose member pointers cannot be applied to ServerConfig
    // itself, hence a helper of its own.
    auto limit = [](int ServiceLimits::*member, int min, int max) {
        return Setting{
            true, [member](ServerConfig& c, const std::string&, int n) { c.limits.*member = n; },
            min, max};
    };
    std::map<std::string, Setting> s;
    s["host"] = text(&ServerConfig::host);
    s["port"] = number(&ServerConfig::port, 0, 65535);
    s["web-port"] = number(&ServerConfig::webPort, 0, 65535);
    s["tls-cert"] = text(&ServerConfig::tlsCert);
    s["tls-key"] = text(&ServerConfig::tlsKey);
    s["database"] = text(&ServerConfig::database);
    s["database-connections"] = number(&ServerConfig::databaseConnections, 1, 256);
    s["threads"] = number(&ServerConfig::threads, 0, 256);
    s["idle-timeout"] = number(&ServerConfig::idleTimeoutSeconds, 1, 86400);
    s["ping-interval"] = number(&ServerConfig::pingSeconds, 0, 86400);
    s["max-connections-per-address"] = number(&ServerConfig::maxConnectionsPerAddress, 1, 100000);
    s["max-connections"] = number(&ServerConfig::maxConnections, 1, 1000000);
    // The upper bound is 1048576, which ServerHelp also states as default and maximum; change them
    // together.
    s["max-line-bytes"] = number(&ServerConfig::maxLineBytes, 1024, 1 << 20);
    s["max-json-depth"] = number(&ServerConfig::maxJsonDepth, 4, 64);
    s["uploads-per-day"] = limit(&ServiceLimits::uploadsPerDay, 0, 100000);
    s["page-length"] = limit(&ServiceLimits::pageLength, 1, 50);
    s["credentials-per-hour"] = limit(&ServiceLimits::credentialsPerAddressPerHour, 0, 100000);
    s["content-dir"] = text(&ServerConfig::contentDir);
    // The flag records that a redirect was given, so that ParseServerConfig does not replace it
    // with the host.
    s["redirect"] = Setting{false, [](ServerConfig& c, const std::string& v, int) {
                                c.info.redirect = v;
                                c.infoRedirectGiven = true;
                            }};
    s["client-version"] = Setting{
        false, [](ServerConfig& c, const std::string& v, int) { c.info.clientVersion = v; }};
    s["protocol-version"] = Setting{
        false, [](ServerConfig& c, const std::string& v, int) { c.info.protocolVersion = v; }};
    return s;
}

bool Apply(ServerConfig& config, const std::string& name, const std::string& value,
           std::string* error) {
    // Built on the first call and reused for each later setting.
    static const auto settings = Settings();
    auto it = settings.find(name);
    if (it == settings.end()) {
        *error = "unknown setting --" + name;
        return false;
    }
    int number = 0;
    if (it->second.isNumber) {
        // The whole text must be one number in range: "80x" stops before the x, an empty value is
        // an error, and 70000 for a port parses but exceeds 65535.
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
        if (ec != std::errc() || end != value.data() + value.size() || number < it->second.min ||
            number > it->second.max) {
            *error = "--" + name + " wants a whole number from " + std::to_string(it->second.min) +
                     " to " + std::to_string(it->second.max) + ", not \"" + value + "\"";
            return false;
        }
    }
    // Text settings arrive here with number still 0, which their setters ignore.
    it->second.apply(config, value, number);
    return true;
}

bool ReadConfigFile(ServerConfig& config, const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read the config file " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string why;
    auto doc = json::Parse(text.str(), &why, 1 << 20);
    if (!doc || !doc->is_object()) {
        *error = path + " is not a JSON object" + (why.empty() ? "" : ": " + why);
        return false;
    }
    // Stops at the first bad entry. Those before it are already in config, so the caller has to
    // discard it on failure.
    for (const auto& [key, value] : doc->items()) {
        std::string v;
        if (value.is_string()) {
            v = value.get<std::string>();
        } else if (value.is_number_integer()) {
            // Turned back into text so that 8443 and "8443" pass the same range check as a flag.
            v = std::to_string(value.get<int64_t>());
        } else if (value.is_boolean() && (key == "web" || key == "previews")) {
            (key == "web" ? config.web : config.previews) = value.get<bool>();
            // Already stored; these two switches are not in the table, so Apply would reject them
            // as unknown.
            continue;
        } else {
            *error = path + ": \"" + key + "\" wants a string or a whole number";
            return false;
        }
        if (!Apply(config, key, v, error)) {
            *error = path + ": " + *error;
            return false;
        }
    }
    return true;
}

}  // namespace

// Anything with an '=' is taken for a key=value connection string: "host=db dbname=x" means
// PostgreSQL, "apoapsis-share.db" a file.
bool ServerConfig::UsesPostgres() const {
    return database.rfind("postgres://", 0) == 0 || database.rfind("postgresql://", 0) == 0 ||
           database.find('=') != std::string::npos;
}

std::optional<ServerConfig> ParseServerConfig(const std::vector<std::string>& args,
                                              std::string* error, bool* help) {
    ServerConfig config;
    *help = false;
    // An empty variable counts as unset and keeps the default.
    if (const char* env = std::getenv("APOAPSIS_SHARE_DATABASE"); env && *env) {
        config.database = env;
    }
    // The config file first, so that flags win whatever their order.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--config") {
            if (i + 1 >= args.size()) {
                *error = "--config wants a file";
                return std::nullopt;
            }
            // Several files are read in the order given, so a later one overrides the keys it
            // shares with an earlier one.
            if (!ReadConfigFile(config, args[i + 1], error)) return std::nullopt;
        }
    }
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            *help = true;
            // Leaves before the TLS check and the redirect fallback, so the caller has to look at
            // help before using this config.
            return config;
        }
        if (a == "--no-web") {
            config.web = false;
            continue;
        }
        if (a == "--no-previews") {
            config.previews = false;
            continue;
        }
        if (a.rfind("--", 0) != 0) {
            *error = "unexpected argument \"" + a + "\"";
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            *error = a + " wants a value";
            return std::nullopt;
        }
        // Advancing i here keeps the value from being read as the next flag.
        const std::string& value = args[++i];
        // The first pass has read the file; reading it again here would undo flags that stand
        // before it.
        if (a == "--config") continue;
        if (!Apply(config, a.substr(2), value, error)) return std::nullopt;
    }
    // True when exactly one of the two is set; both or neither is accepted.
    if (config.tlsCert.empty() != config.tlsKey.empty()) {
        *error = "TLS needs both --tls-cert and --tls-key";
        return std::nullopt;
    }
    // Waits until the flags are done because --host may come last; the redirect then follows the
    // final host.
    if (!config.infoRedirectGiven) config.info.redirect = config.host;
    return config;
}

// The defaults in this text are typed by hand, not taken from ServerConfig or the settings table,
// so a change there has to be repeated here.
std::string ServerHelp() {
    return R"(apoapsis-share: the sharing server of Apoapsis (designs shared, browsed, voted on)

    apoapsis-share [--config FILE] [--host ADDR] [--port N] [--web-port N]
                   [--tls-cert PEM --tls-key PEM] [--database FILE|CONNINFO] ...

  --config FILE          JSON object of the settings below (names without "--")
  --host ADDR            address to listen on (default 127.0.0.1); any address that is not
                         loopback needs --tls-cert and --tls-key
  --port N               packet port (default 100, the port the game dials; 0 picks one)
  --web-port N           HTTPS port of the master-info document and the gallery (default 8443)
  --no-web               no web port
  --tls-cert PEM, --tls-key PEM
                         certificate chain and private key for TLS on both ports
  --database VALUE       an SQLite file (default apoapsis-share.db), or a PostgreSQL
                         connection string ("postgresql://..." or "host=... dbname=...") so
                         several servers share one database; also APOAPSIS_SHARE_DATABASE
  --database-connections N   database connections per server (default 8; SQLite: 4 at most)
  --redirect HOST        server name the master-info document gives the game (default --host)
  --client-version V, --protocol-version V
                         versions the master-info document announces (default 0.5 and 1.0)
  --uploads-per-day N    designs one player may share per day (default 10)
  --page-length N        designs per page when the game does not say (default 6)
  --credentials-per-hour N   new credentials per address and hour (default 10)
  --max-connections-per-address N  (default 64)   --max-connections N  (default 4096)
  --idle-timeout S       close connections silent for S seconds (default 120)
  --ping-interval S      ping connections quiet for S seconds (default 30, 0: never)
  --max-line-bytes N     longest line taken (default and most 1048576)
  --max-json-depth N     deepest JSON nesting taken (default 32)
  --content-dir DIR      parts for preview pictures (default: the game's content)
  --no-previews          do not draw preview pictures
  --threads N            network threads (default: one per core, 2 to 8)

Prints "listening: packets HOST:PORT web HOST:PORT" once it serves; stops on SIGINT or SIGTERM.
)";
}

}  // namespace apo::sharing
