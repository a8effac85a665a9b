// Line traffic through the TCP client over loopback (a line of packets out, the same back), and
// the UTF-8 check every line passes.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/net/tcp_client.h"
#include "platform/net/utf8.h"

namespace {

// Echoes bytes back until the client goes.
class EchoServer {
  public:
    // The port in addr is left at zero, so the system picks a free one and getsockname reads it
    // back. Listening starts before the thread does, so a client that connects before accept is
    // reached waits in the backlog. The thread uses listen_ through this, which is why it starts
    // last.
    EchoServer() {
        listen_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(listen_, 1);
        socklen_t len = sizeof addr;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] {
            int fd = accept(listen_, nullptr, nullptr);
            char buffer[65536];
            long n;
            while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) send(fd, buffer, size_t(n), 0);
            close(fd);
        });
    }
    ~EchoServer() {
        // The thread ends once recv reports that the client has closed, so the client must be gone
        // before this join.
        thread_.join();
        close(listen_);
    }
    uint16_t Port() const { return port_; }

  private:
    int listen_;
    uint16_t port_;
    std::thread thread_;
};

void BM_LineRoundTrip(benchmark::State& state) {
    EchoServer server;
    {
        apo::net::TcpClient client;
        if (!client.Connect("127.0.0.1", server.Port(), std::chrono::seconds(1)).Ok()) {
            state.SkipWithError("cannot connect");
            return;
        }
        std::string line(static_cast<size_t>(state.range(0)), 'p');
        // One line is in flight at a time. The wait yields instead of sleeping, so no sleep
        // interval is added to the measured trip.
        for (auto _ : state) {
            client.WriteLine(line);
            while (!client.HasLine()) std::this_thread::yield();
            benchmark::DoNotOptimize(client.ReadLine());
        }
        state.SetBytesProcessed(state.iterations() * state.range(0));
    }
}
BENCHMARK(BM_LineRoundTrip)->Arg(200)->Arg(64 << 10)->Unit(benchmark::kMicrosecond);

void BM_Utf8Check(benchmark::State& state) {
    std::string text;
    while (text.size() < 1 << 20) text += "{\"Title\":\"火箭 rocket\",\"Score\":12},";
    for (auto _ : state) benchmark::DoNotOptimize(apo::net::IsValidUtf8(text));
    // Takes the real size because whole 37-byte entries are appended, which keeps the three-byte
    // characters uncut: 28340 entries make 1048580 bytes, 4 more than 1 << 20.
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_Utf8Check);

}  // namespace
