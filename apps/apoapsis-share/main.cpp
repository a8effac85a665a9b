// apoapsis-share: the sharing server. Listens for the game's packet connections and serves the
// master-info document and the design gallery over HTTPS, until SIGINT or SIGTERM.

#include <algorithm>
#include <csignal>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/log/log.h"
#include "platform/sql/database.h"
#include "preview_painter.h"
#include "sharing/server/server_config.h"
#include "sharing/server/share_server.h"
#include "sharing/server/share_service.h"
#include "sharing/server/share_store.h"
#include "sharing/server/web_gallery.h"

using namespace apo;
using namespace apo::sharing;

// Runs the sharing server as one process. Settings are parsed and the stop signals blocked, then
// the database pool, the store, the service, the optional preview painter and the web gallery are
// built. An upload reaches the service, whose hook queues a picture with the painter, and the
// painter hands the finished PNG back to the store. The main thread sleeps until a stop signal,
// then stops the server before the painter. Bad settings exit with 2, failures at start with 1.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    bool help = false;
    auto config = ParseServerConfig(args, &error, &help);
    if (!config) {
        std::cerr << "apoapsis-share: " << error << "\n(see apoapsis-share --help)\n";
        return 2;
    }
    if (help) {
        std::cout << ServerHelp();
        return 0;
    }

    // Blocked before any thread starts, so only the wait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit the mask of the thread that starts them, and sigwait needs its signals
    // blocked; left unblocked, SIGINT or SIGTERM would end the process at once, with no orderly
    // stop.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the other side has closed then fails with EPIPE instead of killing
    // the whole server.
    std::signal(SIGPIPE, SIG_IGN);

    bool postgres = config->UsesPostgres();
    std::string database = config->database;
    // For SQLite the pool is capped at 4: a setting of 10 gives 4, a setting of 2 stays 2.
    // PostgreSQL gets the configured number as it is.
    sql::Pool pool(
        [postgres, database](std::string* why) {
            return postgres ? sql::OpenPostgres(database, why) : sql::OpenSqlite(database, why);
        },
        // SQLite in WAL mode reads on several connections at once and takes writes in turn.
        postgres ? config->databaseConnections : std::min(config->databaseConnections, 4));
    if (!pool.Ok()) {
        std::cerr << "apoapsis-share: " << pool.Error() << "\n";
        return 1;
    }
    ShareStore store(pool);
    if (!store.Migrate(&error)) {
        std::cerr << "apoapsis-share: cannot set up the database: " << error << "\n";
        return 1;
    }
    ShareService service(store, config->limits);
    std::unique_ptr<PreviewPainter> painter;
    if (config->previews) {
        // The callback runs on the painter's worker thread and holds a reference to the store,
        // which is declared earlier and so outlives the painter.
        painter = PreviewPainter::Make(
            config->contentDir,
            [&store](int64_t id, const std::string& png) { store.StorePreview(id, png); }, &error);
        if (!painter) {
            log::Warning("apoapsis-share: the gallery shows no preview pictures: ", error);
        } else {
            // The hook follows the pointer without checking it, so the painter must not be reset
            // while uploads can still arrive.
            service.onUploaded = [&painter](int64_t id, const std::string& body) {
                painter->Paint(id, body);
            };
        }
    }
    WebGallery gallery(store, config->info);

    ServerOptions options;
    // Both listeners get the same settings in full and differ only in port, so the connection
    // limits are not split between them.
    auto transport = [&](int port) {
        net::TcpServer::Options t;
        t.host = config->host;
        t.port = static_cast<uint16_t>(port);
        t.tls = config->UsesTls();
        t.certFile = config->tlsCert;
        t.keyFile = config->tlsKey;
        t.idleTimeout = std::chrono::seconds(config->idleTimeoutSeconds);
        t.keepAliveInterval = std::chrono::seconds(config->pingSeconds);
        t.maxConnections = static_cast<size_t>(config->maxConnections);
        t.maxConnectionsPerAddress = static_cast<size_t>(config->maxConnectionsPerAddress);
        t.threads = static_cast<unsigned>(config->threads);
        return t;
    };
    options.sharing = transport(config->port);
    options.web = transport(config->webPort);
    options.serveWeb = config->web;
    options.limits.maxLineBytes = static_cast<size_t>(config->maxLineBytes);
    options.limits.maxDepth = config->maxJsonDepth;

    ShareServer server(service, gallery, options);
    if (!server.Start(&error)) {
        std::cerr << "apoapsis-share: " << error << "\n";
        return 1;
    }
    std::cout << "listening: packets " << config->host << ":" << server.SharingPort();
    if (config->web) std::cout << " web " << config->host << ":" << server.WebPort();
    std::cout << (config->UsesTls() ? " (TLS)" : " (plain, loopback only)") << ", storage "
              << (postgres ? "PostgreSQL" : "SQLite " + database) << std::endl;

    int signal = 0;
    sigwait(&stopSignals, &signal);
    log::Info("apoapsis-share: stopping (signal ", signal, ")");
    server.Stop();
    painter.reset();  // finishes the pictures still queued
    return 0;
}
