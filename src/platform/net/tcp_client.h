#pragma once
// A TCP client that exchanges UTF-8 text lines, optionally over TLS. Its network work runs on a
// thread of its own; every method may be called from any thread, and received lines wait in a
// buffer until the owner reads them (once per frame, say), so reading never blocks.
//
// Lines end with "\n" on the wire ("\r\n" is accepted when reading). A received line longer
// than Options::maxLineBytes closes the connection with an error instead of filling memory.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace apo::net {

class TcpClient {
  public:
    struct Options {
        size_t maxLineBytes = 1 << 20;
        // Lines written but not yet sent; WriteLine refuses beyond it.
        size_t maxQueuedWriteBytes = 16 << 20;
        bool tls = false;
        // Extra certificate authorities (PEM file) for TLS, besides the system's.
        std::string tlsExtraCaFile;
    };

    enum class State { Idle, Connecting, Connected, Failed, Closed };

    struct ConnectResult {
        enum class Outcome { Connected, TimedOut, Failed };
        Outcome outcome = Outcome::Failed;
        std::string error;
        bool Ok() const { return outcome == Outcome::Connected; }
    };
    using ConnectHandler = std::function<void(const ConnectResult&)>;

    TcpClient();
    explicit TcpClient(Options options);
    // Closes (see Close).
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // Starts connecting and returns at once. `done` runs once on the network thread: connected,
    // refused or failed (with the reason), or timed out. A client connects once; a second call is
    // refused through `done` at once.
    void ConnectAsync(const std::string& host, uint16_t port, std::chrono::milliseconds timeout,
                      ConnectHandler done);
    // The same, waiting for the outcome.
    ConnectResult Connect(const std::string& host, uint16_t port,
                          std::chrono::milliseconds timeout);

    State GetState() const;
    // Connected, and neither side has ended the connection.
    bool CanWrite() const;
    // Lines are waiting, or more may still arrive.
    bool CanRead() const;
    bool HasLine() const;
    // The next received line without its line break, or nothing if no whole line is there yet.
    // Bytes that are not well-formed UTF-8 arrive as U+FFFD.
    std::optional<std::string> ReadLine();
    // Queues text followed by "\n". Refused (false, logged) when the client cannot write, the
    // text holds a "\n", is not well-formed UTF-8, or is longer than maxLineBytes.
    bool WriteLine(std::string_view text);
    // Why the connection failed or ended, if it did.
    std::string LastError() const;
    // Sends what is queued (waiting up to a second), ends the connection in order and stops the
    // network thread. Safe to call more than once; not from a ConnectHandler.
    void Close();

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace apo::net
