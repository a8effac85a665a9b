#pragma once
// A TCP server that speaks lines, optionally over TLS: the sharing server's transport. Its
// network work runs on a few threads of its own; each connection's lines are handed to the
// handler one after the other (the next read starts only when the handler returns), so a
// handler sees one connection's lines in order and never two at once.
//
// Limits hold before anything is parsed: a line longer than maxLineBytes, a connection quiet
// for idleTimeout, more than maxConnectionsPerAddress connections from one address, or a peer
// that lets more than maxQueuedWriteBytes of answers pile up closes the connection.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace apo::net {

class TcpServer {
  public:
    struct Options {
        std::string host = "127.0.0.1";
        uint16_t port = 0;  // 0 picks a free port (see Port)
        bool tls = false;
        std::string certFile, keyFile;  // PEM, when tls
        size_t maxLineBytes = 1 << 20;
        size_t maxQueuedWriteBytes = 8 << 20;
        std::chrono::milliseconds idleTimeout{120000};
        // onKeepAlive runs when nothing has arrived for this long (0: never).
        std::chrono::milliseconds keepAliveInterval{30000};
        size_t maxConnections = 4096;
        size_t maxConnectionsPerAddress = 64;
        unsigned threads = 0;  // 0: one per core, 2 to 8
    };

    class Connection {
      public:
        virtual ~Connection() = default;
        virtual uint64_t Id() const = 0;
        // The peer's address without the port.
        virtual const std::string& Address() const = 0;
        // Queues bytes as they are (add "\n" for a line). Safe from any thread.
        virtual void Send(std::string bytes) = 0;
        // Closes once what is queued has been sent.
        virtual void Close() = 0;
    };
    using ConnectionPtr = std::shared_ptr<Connection>;

    struct Handlers {
        std::function<void(const ConnectionPtr&)> onOpen;
        // A received line without its "\n" (and "\r"); the bytes as they came.
        std::function<void(const ConnectionPtr&, std::string_view line)> onLine;
        std::function<void(const ConnectionPtr&)> onKeepAlive;
        std::function<void(const ConnectionPtr&)> onClose;
    };

    TcpServer();
    ~TcpServer();
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    // Listens and starts the network threads; false with a reason (port taken, bad
    // certificate). Refuses plain TCP on an address that is not loopback.
    bool Start(Options options, Handlers handlers, std::string* error);
    uint16_t Port() const;
    size_t ConnectionCount() const;
    // Closes every connection and joins the threads. Safe to call twice.
    void Stop();

    struct Impl;

  private:
    std::shared_ptr<Impl> impl_;
};

// True for 127.0.0.0/8, ::1 and "localhost".
bool IsLoopbackHost(std::string_view host);

}  // namespace apo::net
