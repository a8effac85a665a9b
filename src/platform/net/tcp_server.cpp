/*
 * Runs a line-based server on asio. Start checks the options, binds the acceptor and starts
 * threads that all run one io_context. Accept takes one connection at a time, asks Admit whether
 * the limits allow it, and wraps it in a Session, whose work is serialised by its own strand. A
 * Session reads chunks, cuts them into lines for the handlers, and sends queued bytes one write at
 * a time. However a Session ends, it goes through Shut, which calls onClose and gives its place
 * back through Forget. Stop closes the acceptor, aborts the live sessions and waits for the
 * threads to run out of work.
 */
#include "platform/net/tcp_server.h"

#ifndef ASIO_STANDALONE
#define ASIO_STANDALONE
#endif
#include <asio.hpp>
#include <asio/ssl.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/log/log.h"

namespace apo::net {

using asio::ip::tcp;

// Names other than "localhost" are not resolved: a host that does not parse as a numeric address
// counts as not loopback, so Start refuses it for plain TCP.
bool IsLoopbackHost(std::string_view host) {
    if (host == "localhost") return true;
    asio::error_code ec;
    auto address = asio::ip::make_address(std::string(host), ec);
    return !ec && address.is_loopback();
}

namespace {

class Session;

}  // namespace

// Shared by the TcpServer and each Session, so the io_context and the TLS context outlive the
// sockets and timers built on them.
struct TcpServer::Impl : std::enable_shared_from_this<TcpServer::Impl> {
    Options options;
    Handlers handlers;
    asio::io_context io;
    // Keeps io.run() from returning while no operation is pending; Stop resets it so that the
    // threads can finish.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    asio::ssl::context ssl{asio::ssl::context::tls_server};
    tcp::acceptor acceptor{io};
    std::vector<std::thread> threads;
    std::atomic<uint64_t> nextId{1};
    std::atomic<bool> stopped{false};
    std::atomic<int> running{0};

    // Guards perAddress and sessions, which are changed from several network threads and read by
    // callers of ConnectionCount.
    mutable std::mutex mutex;
    std::map<std::string, size_t> perAddress;
    // Weak, so the map does not keep a connection alive. A session lives through the references
    // held by its pending handlers and by whoever kept a ConnectionPtr.
    std::map<uint64_t, std::weak_ptr<Session>> sessions;

    void Accept();
    bool Admit(const std::string& address);
    void Forget(uint64_t id, const std::string& address);
};

namespace {

// Everything that changes after construction is touched only on strand_, so the members need no
// lock although several threads run the io_context. Public calls from other threads post their
// work there.
class Session final : public TcpServer::Connection, public std::enable_shared_from_this<Session> {
  public:
    // The initialisers rely on the order in which the members are declared: keep_ before server_,
    // and strand_ before the two timers that run on it.
    Session(std::shared_ptr<TcpServer::Impl> keep, tcp::socket socket, uint64_t id,
            std::string address)
        : keep_(std::move(keep)),
          server_(*keep_),
          strand_(asio::make_strand(server_.io)),
          id_(id),
          address_(std::move(address)),
          idle_(strand_),
          keepAlive_(strand_) {
        if (server_.options.tls) {
            tls_.emplace(std::move(socket), server_.ssl);
        } else {
            plain_.emplace(std::move(socket));
        }
    }

    uint64_t Id() const override { return id_; }
    const std::string& Address() const override { return address_; }

    // Separate from the constructor because shared_from_this works only once a shared_ptr owns the
    // object.
    void Begin() {
        auto self = shared_from_this();
        asio::dispatch(strand_, [self] {
            // Armed before the handshake, so a peer that connects and never completes TLS is
            // dropped after idleTimeout too.
            self->ArmIdle();
            if (self->tls_) {
                self->tls_->async_handshake(
                    asio::ssl::stream_base::server,
                    asio::bind_executor(self->strand_, [self](const asio::error_code& ec) {
                        // onOpen has not run at this point, yet Shut still calls onClose, so an
                        // onClose handler must cope with a connection it was never told about.
                        if (ec) return self->Shut();
                        self->Opened();
                    }));
            } else {
                self->Opened();
            }
        });
    }

    // The work is posted, never run inside the call, so a handler may call this in the middle of
    // OnRead. Bytes sent after Close or Shut has taken effect are dropped silently.
    void Send(std::string bytes) override {
        auto self = shared_from_this();
        asio::post(strand_, [self, bytes = std::move(bytes)]() mutable {
            if (self->closed_ || self->closing_) return;
            // Counts the string being written as well as those waiting. With a limit of 8388608
            // and 8388000 bytes queued, another 1000 makes 8389000 and closes the connection.
            self->queued_ += bytes.size();
            if (self->queued_ > self->server_.options.maxQueuedWriteBytes) {
                log::Warning("sharing connection ", self->id_, " reads too slowly; closed");
                return self->Shut();
            }
            self->writes_.push_back(std::move(bytes));
            // One async_write at a time: asio does not allow overlapping writes on a stream, as
            // their pieces could mix. While one runs, OnWritten picks up the next string.
            if (!self->writing_) self->WriteNext();
        });
    }

    // Posted to the same strand as Send, so bytes sent earlier from the same thread are queued
    // before closing_ is set. If a write is running, OnWritten calls Shut once the queue is empty.
    void Close() override {
        auto self = shared_from_this();
        asio::post(strand_, [self] {
            self->closing_ = true;
            if (!self->writing_) self->Shut();
        });
    }

    // From the server's Stop: drop at once.
    void Abort() {
        auto self = shared_from_this();
        asio::post(strand_, [self] { self->Shut(); });
    }

  private:
    tcp::socket& Lowest() { return tls_ ? tls_->next_layer() : *plain_; }

    // Plain and TLS streams are different types, so callers pass a generic lambda. The constructor
    // fills exactly one of the two optionals.
    template <typename Fn>
    void WithStream(Fn&& fn) {
        if (tls_) {
            fn(*tls_);
        } else {
            fn(*plain_);
        }
    }

    // onOpen returns before the first Read starts, so it comes before any onLine of the
    // connection.
    void Opened() {
        if (server_.handlers.onOpen) server_.handlers.onOpen(shared_from_this());
        ArmKeepAlive();
        Read();
    }

    void ArmIdle() {
        // Setting a new expiry cancels the wait already pending, whose handler then gets an error
        // and does nothing. Received bytes restart the timer; sending does not.
        idle_.expires_after(server_.options.idleTimeout);
        auto self = shared_from_this();
        idle_.async_wait([self](const asio::error_code& ec) {
            if (!ec) self->Shut();
        });
    }

    // Rearms itself after each onKeepAlive, and OnRead restarts it when bytes arrive. With the
    // default options a silent peer triggers it after about 30, 60 and 90 seconds, before the idle
    // timer closes the connection at 120.
    void ArmKeepAlive() {
        if (server_.options.keepAliveInterval.count() <= 0) return;
        keepAlive_.expires_after(server_.options.keepAliveInterval);
        auto self = shared_from_this();
        keepAlive_.async_wait([self](const asio::error_code& ec) {
            if (ec || self->closed_) return;
            if (self->server_.handlers.onKeepAlive) self->server_.handlers.onKeepAlive(self);
            self->ArmKeepAlive();
        });
    }

    void Read() {
        if (closed_ || closing_) return;
        auto self = shared_from_this();
        WithStream([&](auto& stream) {
            stream.async_read_some(
                asio::buffer(buffer_),
                asio::bind_executor(strand_, [self](const asio::error_code& ec, size_t n) {
                    self->OnRead(ec, n);
                }));
        });
    }

    // A chunk may hold part of a line or several lines. "ab\r\ncd" hands "ab" to onLine and leaves
    // "cd" in partial_ for the next chunk to continue.
    void OnRead(const asio::error_code& ec, size_t n) {
        if (closed_) return;
        if (n > 0) {
            ArmIdle();
            ArmKeepAlive();
        }
        std::string_view bytes(buffer_.data(), n);
        while (!bytes.empty() && !closed_) {
            size_t end = bytes.find('\n');
            size_t take = end == std::string_view::npos ? bytes.size() : end;
            // Checked before appending, so partial_ never grows past maxLineBytes. With a limit of
            // 10, 8 bytes held and "abc\n" arriving, 8 + 3 = 11 closes the connection. A trailing
            // "\r" counts towards the limit.
            if (partial_.size() + take > server_.options.maxLineBytes) {
                log::Warning("sharing connection ", id_, " sent a line over ",
                             server_.options.maxLineBytes, " bytes; closed");
                return Shut();
            }
            partial_.append(bytes.substr(0, take));
            if (end == std::string_view::npos) break;
            // A view into partial_, which is cleared right after the handler returns; a handler
            // that needs the line later must copy it.
            std::string_view line = partial_;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (server_.handlers.onLine) server_.handlers.onLine(shared_from_this(), line);
            partial_.clear();
            bytes.remove_prefix(end + 1);
        }
        // Tested after the loop, so whole lines that came along with an error are still delivered.
        // An unfinished last line is not.
        if (ec) return Shut();
        Read();
    }

    // Send may push more strings while the front one is being written, because push_back on a
    // deque leaves references to its elements valid.
    void WriteNext() {
        writing_ = true;
        auto self = shared_from_this();
        WithStream([&](auto& stream) {
            asio::async_write(
                stream, asio::buffer(writes_.front()),
                asio::bind_executor(
                    strand_, [self](const asio::error_code& ec, size_t) { self->OnWritten(ec); }));
        });
    }

    void OnWritten(const asio::error_code& ec) {
        // Shut has emptied writes_ by then, so front() below would have nothing to refer to.
        if (closed_) return;
        queued_ -= writes_.front().size();
        writes_.pop_front();
        writing_ = false;
        if (ec) return Shut();
        if (!writes_.empty()) return WriteNext();
        if (closing_) Shut();
    }

    // The closed_ test lets a timeout, an error and Abort all call this, while onClose and Forget
    // run once. Cancelling the timers ends their waits, which hold references to the session.
    // onClose runs before Forget, so the connection still counts in ConnectionCount there.
    void Shut() {
        if (closed_) return;
        closed_ = true;
        asio::error_code ignored;
        idle_.cancel();
        keepAlive_.cancel();
        Lowest().shutdown(tcp::socket::shutdown_both, ignored);
        Lowest().close(ignored);
        writes_.clear();
        if (server_.handlers.onClose) server_.handlers.onClose(shared_from_this());
        server_.Forget(id_, address_);
    }

    // A connection kept by its owner past the server's end keeps the context it needs.
    std::shared_ptr<TcpServer::Impl> keep_;
    TcpServer::Impl& server_;
    asio::strand<asio::io_context::executor_type> strand_;
    uint64_t id_;
    std::string address_;
    std::optional<tcp::socket> plain_;
    std::optional<asio::ssl::stream<tcp::socket>> tls_;
    asio::steady_timer idle_;
    asio::steady_timer keepAlive_;
    std::array<char, 16 * 1024> buffer_{};
    std::string partial_;
    std::deque<std::string> writes_;
    size_t queued_ = 0;
    bool writing_ = false;
    bool closing_ = false;
    bool closed_ = false;
};

}  // namespace

// Takes a place for the address; each success must be paired with one Forget. Accepts run one
// after the other, so the session count cannot rise between this check and the insertion in
// Accept.
bool TcpServer::Impl::Admit(const std::string& address) {
    std::lock_guard lock(mutex);
    if (sessions.size() >= options.maxConnections) return false;
    if (perAddress[address] >= options.maxConnectionsPerAddress) return false;
    ++perAddress[address];
    return true;
}

void TcpServer::Impl::Forget(uint64_t id, const std::string& address) {
    std::lock_guard lock(mutex);
    sessions.erase(id);
    auto it = perAddress.find(address);
    // Dropping the entry at zero keeps the map from growing with each address ever seen.
    if (it != perAddress.end() && --it->second == 0) perAddress.erase(it);
}

void TcpServer::Impl::Accept() {
    acceptor.async_accept([this](const asio::error_code& ec, tcp::socket socket) {
        // Stop sets the flag before it closes the acceptor, so a connection that arrives in
        // between is dropped and no new accept starts.
        if (stopped) return;
        if (!ec) {
            asio::error_code peerError;
            auto peer = socket.remote_endpoint(peerError);
            // The peer may already be gone, leaving no address to ask for. Such connections share
            // one count under "?".
            std::string address = peerError ? std::string("?") : peer.address().to_string();
            if (!Admit(address)) {
                log::Warning("sharing server: refused a connection from ", address,
                             " (too many connections)");
                asio::error_code ignored;
                socket.close(ignored);
            } else {
                socket.set_option(tcp::no_delay(true), peerError);
                uint64_t id = nextId++;
                auto session =
                    std::make_shared<Session>(shared_from_this(), std::move(socket), id, address);
                {
                    // Registered before Begin: a session that failed at once could otherwise call
                    // Forget first and leave a stale entry behind.
                    std::lock_guard lock(mutex);
                    sessions[id] = session;
                }
                session->Begin();
            }
        } else if (ec == asio::error::operation_aborted) {
            return;
        }
        // Other accept errors end only that attempt, and the server goes on listening.
        Accept();
    });
}

TcpServer::TcpServer() : impl_(std::make_shared<Impl>()) {}

TcpServer::~TcpServer() {
    Stop();
}

bool TcpServer::Start(Options options, Handlers handlers, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (!options.tls && !IsLoopbackHost(options.host)) {
        return fail(
            "plain TCP is served on loopback only; give a TLS certificate and key to "
            "listen on " +
            options.host);
    }
    // Options and handlers are stored before any thread starts and not changed afterwards, so the
    // sessions read them without a lock.
    Impl& s = *impl_;
    s.options = std::move(options);
    s.handlers = std::move(handlers);
    asio::error_code ec;
    if (s.options.tls) {
        s.ssl.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                          asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                          asio::ssl::context::no_tlsv1_1);
        s.ssl.use_certificate_chain_file(s.options.certFile, ec);
        if (ec)
            return fail("cannot read the certificate " + s.options.certFile + ": " + ec.message());
        // Loaded after the certificate, so a key that does not belong to it is reported here.
        s.ssl.use_private_key_file(s.options.keyFile, asio::ssl::context::pem, ec);
        if (ec) return fail("cannot read the key " + s.options.keyFile + ": " + ec.message());
    }
    // make_address takes numeric addresses only, so "localhost" is listened on as IPv4 loopback.
    std::string host = s.options.host == "localhost" ? "127.0.0.1" : s.options.host;
    auto address = asio::ip::make_address(host, ec);
    if (ec) return fail("not an address: " + s.options.host);
    tcp::endpoint endpoint(address, s.options.port);
    // Each step runs only if the one before succeeded, so ec keeps the first error for the
    // message.
    s.acceptor.open(endpoint.protocol(), ec);
    if (!ec) s.acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) s.acceptor.bind(endpoint, ec);
    if (!ec) s.acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        return fail("cannot listen on " + s.options.host + ":" + std::to_string(s.options.port) +
                    ": " + ec.message());
    }
    s.work.emplace(s.io.get_executor());
    s.Accept();
    unsigned count = s.options.threads;
    // hardware_concurrency may return 0 when it is unknown, which gives 2 threads; 16 cores give
    // 8. A count set in the options is not clamped.
    if (count == 0) count = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
    for (unsigned i = 0; i < count; ++i) {
        // Counted before the thread exists, so Stop cannot read zero while a thread is still
        // starting.
        ++s.running;
        s.threads.emplace_back([&s] {
            for (;;) {
                // An exception that left the thread function would end the process. It is logged
                // instead and run() is entered again; a normal return means no work is left or the
                // context was stopped.
                try {
                    s.io.run();
                    break;
                } catch (const std::exception& e) {
                    log::Error("sharing server network thread: ", e.what());
                }
            }
            --s.running;
        });
    }
    return true;
}

uint16_t TcpServer::Port() const {
    asio::error_code ec;
    auto endpoint = impl_->acceptor.local_endpoint(ec);
    return ec ? 0 : endpoint.port();
}

// Includes connections still in their TLS handshake, since they are registered before Begin.
size_t TcpServer::ConnectionCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->sessions.size();
}

// Must not be called from a handler, because it waits for and joins the threads that run the
// handlers. Without threads it returns before setting stopped, so stopping a server that never
// started has no effect.
void TcpServer::Stop() {
    Impl& s = *impl_;
    if (s.threads.empty() || s.stopped.exchange(true)) return;
    asio::post(s.io, [&s] {
        asio::error_code ignored;
        s.acceptor.close(ignored);
    });
    std::vector<std::shared_ptr<Session>> live;
    {
        std::lock_guard lock(s.mutex);
        for (auto& [id, weak] : s.sessions) {
            if (auto session = weak.lock()) live.push_back(session);
        }
    }
    for (auto& session : live) session->Abort();
    // Releases the references taken above, so that the sessions can be destroyed by their last
    // handlers during the wait.
    live.clear();
    s.work.reset();
    // With the acceptor closed and every session shut, the threads run out of work once the
    // sessions' last handlers are done, and the sessions are gone before the context is.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (s.running > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (s.running > 0) {
        log::Warning("sharing server: connections did not close in time; stopping anyway");
        // Makes run() return without waiting for pending operations, so the joins wait only for
        // handlers already running.
        s.io.stop();
    }
    for (auto& t : s.threads) t.join();
    s.threads.clear();
}

}  // namespace apo::net
