#pragma once
// A small server on 127.0.0.1 for the network tests, plain or TLS, with a self-signed
// certificate made on the spot. Every blocking call has a time-out so a broken client cannot
// hang a test.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace apo::net::test {

struct TestCertificate {
    std::string certFile;
    std::string keyFile;
    // A self-signed certificate whose only name is dnsName, written into dir.
    static TestCertificate Make(const std::string& dir, const std::string& dnsName);
};

class ServerConnection {
  public:
    ServerConnection(int fd, void* ssl) : fd_(fd), ssl_(ssl) {}
    ~ServerConnection();
    bool Send(std::string_view bytes);
    // Bytes up to and without the next "\n"; nothing at end of stream or after the time-out.
    std::optional<std::string> ReadLine(
        std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Reads until the peer closes; false on time-out or, over TLS, a close without its notice.
    bool ReadToEnd(std::string& out, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    void Close();

  private:
    long Receive(char* buffer, size_t size, std::chrono::milliseconds timeout);
    int fd_;
    void* ssl_;
    std::string buffered_;
};

class LoopbackServer {
  public:
    using Handler = std::function<void(ServerConnection&)>;
    // tls: serve TLS with this certificate. accept false: listen but never accept.
    explicit LoopbackServer(Handler handler, const TestCertificate* tls = nullptr,
                            bool accept = true);
    ~LoopbackServer();
    uint16_t Port() const { return port_; }
    int Accepted() const { return accepted_; }

  private:
    void AcceptLoop();
    Handler handler_;
    int listenFd_ = -1;
    uint16_t port_ = 0;
    void* sslContext_ = nullptr;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::thread acceptThread_;
    std::mutex mutex_;
    std::vector<std::thread> workers_;
};

// A fresh directory of its own for the running test (tests run in parallel processes).
std::string UniqueTempDir(const std::string& stem);

// A TCP port on 127.0.0.1 that nothing listens on.
uint16_t ClosedPort();

}  // namespace apo::net::test
