/*
 * Runs one line-based connection, plain or TLS, on a network thread of its own that drives an asio
 * io_context. Callers' methods post connecting, writing and closing to that thread, so sockets,
 * timer and write queue are used there without a lock. Results travel back through the state, the
 * error text and the queue of received lines, which the mutex guards. A client connects once:
 * ConnectAsync starts the thread, and Close lets queued lines go out, within a time limit, before
 * it stops and joins the thread.
 */
#include "platform/net/tcp_client.h"

#ifndef ASIO_STANDALONE
#define ASIO_STANDALONE
#endif
#include <asio.hpp>
#include <asio/ssl.hpp>

#include <atomic>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "platform/log/log.h"
#include "platform/net/utf8.h"

namespace apo::net {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

struct TcpClient::Impl {
    Options options;
    // Declared first so that it outlives the sockets and timers that use it.
    asio::io_context io;
    // Keeps io.run() from returning while no operation is pending; Close releases it.
    asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
    std::thread thread;

    asio::ssl::context sslContext{asio::ssl::context::tls_client};
    tcp::resolver resolver{io};
    tcp::socket socket{io};
    // Filled after the TCP connect when TLS is on. The connected socket is moved in here, so from
    // then on the plain socket member no longer holds the connection.
    std::optional<asio::ssl::stream<tcp::socket>> tls;
    asio::steady_timer timer{io};

    // Network-thread state.
    ConnectHandler connectDone;
    // Set by the first of success, failure, time-out or close to reach FinishConnect, so the
    // connect handler runs at most once.
    bool connectFinished = false;
    bool timedOut = false;
    bool writing = false;
    bool closing = false;
    std::deque<std::string> writeQueue;
    std::array<char, 64 * 1024> readBuffer{};
    // The start of a line whose break has not arrived yet.
    std::string partial;
    // Points to a promise on the stack of Close, which waits for it.
    std::promise<void>* closeDone = nullptr;

    // Shared with the callers' threads.
    mutable std::mutex mutex;
    State state = State::Idle;
    // Kept apart from the state, which stays Connected when the server hangs up: writing stops,
    // but lines already received can still be read.
    bool peerClosed = false;
    std::string lastError;
    std::deque<std::string> lines;
    // Raised by callers and lowered by the network thread, so it also covers lines posted but not
    // yet in writeQueue.
    std::atomic<size_t> queuedBytes{0};

    explicit Impl(Options o) : options(std::move(o)) {}

    // The TCP socket in use, whichever member holds it; cancelling, shutting down and closing must
    // go through this.
    tcp::socket& Lowest() { return tls ? tls->next_layer() : socket; }

    template <typename Fn>
    void WithStream(Fn&& fn) {
        if (tls) {
            fn(*tls);
        } else {
            fn(socket);
        }
    }

    void SetState(State s, const std::string& error = {}) {
        std::lock_guard lock(mutex);
        // Failed and Closed are final, so a later failure cannot replace the first one's error
        // here.
        if (state == State::Failed || state == State::Closed) return;
        state = s;
        if (!error.empty()) lastError = error;
    }

    // --- connecting ---

    void StartConnect(const std::string& host, uint16_t port, std::chrono::milliseconds timeout) {
        // One deadline covers resolving, connecting and the TLS handshake together.
        timer.expires_after(timeout);
        timer.async_wait([this](const asio::error_code& ec) {
            // A cancelled timer arrives with an error. The flag covers a timer that had already
            // expired, with its handler waiting, when the connect finished.
            if (ec || connectFinished) return;
            // Must be set before the socket closes: the close makes the pending step fail, and
            // FinishConnect then reads this flag to report a time-out.
            timedOut = true;
            resolver.cancel();
            asio::error_code ignored;
            Lowest().close(ignored);
        });
        resolver.async_resolve(
            host, std::to_string(port),
            [this, host](const asio::error_code& ec, tcp::resolver::results_type results) {
                if (ec) return FinishConnect(ec, "cannot resolve " + host);
                asio::async_connect(socket, results,
                                    [this, host](const asio::error_code& ec, const tcp::endpoint&) {
                                        if (ec) return FinishConnect(ec, "cannot connect");
                                        asio::error_code ignored;
                                        // Sends small lines at once instead of holding them back
                                        // to fill a packet. Failure to set this does not matter to
                                        // the connection.
                                        socket.set_option(tcp::no_delay(true), ignored);
                                        if (!options.tls) return FinishConnect({}, {});
                                        StartHandshake(host);
                                    });
            });
    }

    void StartHandshake(const std::string& host) {
        tls.emplace(std::move(socket), sslContext);
        tls->set_verify_mode(asio::ssl::verify_peer);
        // Besides a trusted chain, the certificate must match the host name asked for. The next
        // call names the host in the handshake, so a server with several certificates can choose.
        tls->set_verify_callback(asio::ssl::host_name_verification(host));
        SSL_set_tlsext_host_name(tls->native_handle(), host.c_str());
        tls->async_handshake(asio::ssl::stream_base::client, [this](const asio::error_code& ec) {
            FinishConnect(ec, "TLS handshake failed");
        });
    }

    void FinishConnect(const asio::error_code& ec, const std::string& what) {
        if (connectFinished) return;
        connectFinished = true;
        timer.cancel();
        ConnectResult result;
        if (!ec) {
            result.outcome = ConnectResult::Outcome::Connected;
            SetState(State::Connected);
            // Reading starts before the handler is told, so lines may already be arriving while it
            // runs.
            StartRead();
        } else {
            result.outcome =
                timedOut ? ConnectResult::Outcome::TimedOut : ConnectResult::Outcome::Failed;
            // Closing is tested first, because it and a time-out both show up as an aborted
            // operation whose own message would explain little.
            result.error = closing    ? std::string("closed while connecting")
                           : timedOut ? std::string("connect timed out")
                                      : what + ": " + ec.message();
            SetState(State::Failed, result.error);
        }
        // The handler runs on the network thread, so blocking in it holds up all traffic. An empty
        // handler is skipped.
        if (auto done = std::move(connectDone)) done(result);
    }

    // --- reading ---

    void StartRead() {
        // Just one read is pending at a time; the next starts after OnRead has consumed
        // readBuffer.
        WithStream([this](auto& stream) {
            stream.async_read_some(asio::buffer(readBuffer),
                                   [this](const asio::error_code& ec, size_t n) { OnRead(ec, n); });
        });
    }

    void OnRead(const asio::error_code& ec, size_t n) {
        if (!TakeBytes(std::string_view(readBuffer.data(), n))) return;
        if (!ec) return StartRead();
        // An aborted read comes from our own cancel or close, so it is not recorded as a loss by
        // the server.
        if (ec == asio::error::operation_aborted || closing) return;
        // A server that drops TCP without the TLS goodbye gives stream_truncated, which counts as
        // an ordinary end.
        bool ended = ec == asio::error::eof || ec == asio::ssl::error::stream_truncated;
        if (!partial.empty()) PushLine(partial);  // the last line may lack its break
        partial.clear();
        // Taken only now because PushLine locks the same mutex, which is not recursive.
        std::lock_guard lock(mutex);
        peerClosed = true;
        if (!ended)
            lastError = "connection lost: " + ec.message();
        else if (lastError.empty())
            lastError = "closed by the server";
    }

    // Splits received bytes into lines; false if the connection had to be failed.
    bool TakeBytes(std::string_view bytes) {
        while (!bytes.empty()) {
            size_t end = bytes.find('\n');
            size_t take = end == std::string_view::npos ? bytes.size() : end;
            // Tested before appending, so partial never grows past the limit. A '\r' before the
            // break counts towards it.
            if (partial.size() + take > options.maxLineBytes) {
                Fail("received a line longer than " + std::to_string(options.maxLineBytes) +
                     " bytes");
                return false;
            }
            // With "ab" held over and "c\nde" received, the first round pushes "abc" and the
            // second leaves "de" in partial for the next read.
            partial.append(bytes.substr(0, take));
            if (end == std::string_view::npos) break;
            PushLine(partial);
            partial.clear();
            bytes.remove_prefix(end + 1);
        }
        return true;
    }

    void PushLine(std::string_view line) {
        // Accepts both "\r\n" and "\n" as line ends.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string text = IsValidUtf8(line) ? std::string(line) : RepairUtf8(line);
        std::lock_guard lock(mutex);
        lines.push_back(std::move(text));
    }

    // Closes the socket, drops unsent lines and, if Close is already waiting, releases it rather
    // than letting it run into its time limit.
    void Fail(const std::string& error) {
        log::Warning("TCP connection failed: ", error);
        SetState(State::Failed, error);
        asio::error_code ignored;
        Lowest().close(ignored);
        writeQueue.clear();
        queuedBytes = 0;
        writing = false;
        if (closing) SignalClosed();
    }

    // --- writing ---

    void QueueWrite(std::string line) {
        // WriteLine checked the state on the caller's thread; the connection may have failed or
        // begun to close before this runs.
        if (closing || GetStateLocked() != State::Connected) {
            queuedBytes -= line.size();
            return;
        }
        writeQueue.push_back(std::move(line));
        // If a write is under way, OnWritten will reach this line in its turn.
        if (!writing) StartWrite();
    }

    State GetStateLocked() {
        std::lock_guard lock(mutex);
        return state;
    }

    void StartWrite() {
        writing = true;
        WithStream([this](auto& stream) {
            // The buffer refers to the string at the front without copying it, so that string must
            // stay until OnWritten removes it. Appending to a deque does not move its elements.
            asio::async_write(stream, asio::buffer(writeQueue.front()),
                              [this](const asio::error_code& ec, size_t) { OnWritten(ec); });
        });
    }

    void OnWritten(const asio::error_code& ec) {
        if (writeQueue.empty()) return;  // the connection failed meanwhile
        queuedBytes -= writeQueue.front().size();
        writeQueue.pop_front();
        if (ec) {
            if (ec != asio::error::operation_aborted) Fail("cannot send: " + ec.message());
            return;
        }
        if (!writeQueue.empty()) return StartWrite();
        writing = false;
        // A close that found a write in progress left the rest to this point, after the last
        // queued line.
        if (closing) FinishClose();
    }

    // --- closing ---

    void BeginClose(std::promise<void>* done) {
        // From here QueueWrite takes no more lines, while those already queued are still sent.
        closing = true;
        closeDone = done;
        resolver.cancel();
        if (!connectFinished) {
            asio::error_code ignored;
            Lowest().close(ignored);
            // Reports the abandoned connect right away; the handlers of the aborted steps come
            // later and find connectFinished set.
            FinishConnect(asio::error::operation_aborted, {});
            return SignalClosed();
        }
        if (!writing) FinishClose();
    }

    void FinishClose() {
        if (tls && GetStateLocked() == State::Connected) {
            // Say goodbye on the TLS layer, but do not wait long for the server's answer.
            // The pending read must finish (aborted) before the shutdown uses the stream.
            asio::error_code ignored;
            Lowest().cancel(ignored);
            asio::post(io, [this] {
                timer.expires_after(std::chrono::milliseconds(200));
                // Whichever comes first, the time limit or the server's answer, closes the socket.
                // The other may call CloseSocket again, which SignalClosed allows for.
                timer.async_wait([this](const asio::error_code& ec) {
                    if (!ec) CloseSocket();
                });
                tls->async_shutdown([this](const asio::error_code&) { CloseSocket(); });
            });
            return;
        }
        CloseSocket();
    }

    void CloseSocket() {
        asio::error_code ignored;
        timer.cancel();
        Lowest().shutdown(tcp::socket::shutdown_both, ignored);
        Lowest().close(ignored);
        SignalClosed();
    }

    void SignalClosed() {
        if (closeDone) closeDone->set_value();
        // Cleared so that a second call does nothing: setting a promise twice throws, and the
        // promise is gone once Close returns.
        closeDone = nullptr;
    }
};

TcpClient::TcpClient() : TcpClient(Options{}) {}

TcpClient::TcpClient(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {
    asio::error_code ec;
    impl_->sslContext.set_default_verify_paths(ec);
    if (!impl_->options.tlsExtraCaFile.empty()) {
        // Added to the system's certificates, not used instead of them. A file that fails to load
        // is logged and the client stays usable.
        impl_->sslContext.load_verify_file(impl_->options.tlsExtraCaFile, ec);
        if (ec)
            log::Warning("Cannot load certificates ", impl_->options.tlsExtraCaFile, ": ",
                         ec.message());
    }
}

TcpClient::~TcpClient() {
    Close();
}

void TcpClient::ConnectAsync(const std::string& host, uint16_t port,
                             std::chrono::milliseconds timeout, ConnectHandler done) {
    {
        std::lock_guard lock(impl_->mutex);
        // Only an Idle client may connect, and the state never returns to Idle, so a new
        // connection needs a new client.
        if (impl_->state != State::Idle) {
            if (done) done({ConnectResult::Outcome::Failed, "this client has already connected"});
            return;
        }
        impl_->state = State::Connecting;
    }
    // Stored before the thread exists, so the network thread can use it without a lock.
    impl_->connectDone = std::move(done);
    impl_->thread = std::thread([impl = impl_.get()] {
        try {
            impl->io.run();
        } catch (const std::exception& e) {
            log::Error("TCP network thread stopped: ", e.what());
        }
    });
    asio::post(impl_->io, [impl = impl_.get(), host, port, timeout] {
        impl->StartConnect(host, port, timeout);
    });
}

TcpClient::ConnectResult TcpClient::Connect(const std::string& host, uint16_t port,
                                            std::chrono::milliseconds timeout) {
    // Shared because std::function must be copyable and a promise is not.
    auto promise = std::make_shared<std::promise<ConnectResult>>();
    auto future = promise->get_future();
    ConnectAsync(host, port, timeout,
                 [promise](const ConnectResult& result) { promise->set_value(result); });
    return future.get();
}

TcpClient::State TcpClient::GetState() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->state;
}

bool TcpClient::CanWrite() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->state == State::Connected && !impl_->peerClosed;
}

bool TcpClient::CanRead() const {
    std::lock_guard lock(impl_->mutex);
    // Stays true after the server hangs up until the last received line has been taken.
    return !impl_->lines.empty() || (impl_->state == State::Connected && !impl_->peerClosed);
}

bool TcpClient::HasLine() const {
    std::lock_guard lock(impl_->mutex);
    return !impl_->lines.empty();
}

// Does not wait: nullopt means no line is ready now, and CanRead tells whether one may still come.
std::optional<std::string> TcpClient::ReadLine() {
    std::lock_guard lock(impl_->mutex);
    if (impl_->lines.empty()) return std::nullopt;
    std::string line = std::move(impl_->lines.front());
    impl_->lines.pop_front();
    return line;
}

// True means the line was queued, not that it was sent; a later failure shows in the state and
// LastError.
bool TcpClient::WriteLine(std::string_view text) {
    const char* refusal = nullptr;
    if (!CanWrite()) {
        refusal = "not connected";
    } else if (text.find('\n') != std::string_view::npos) {
        refusal = "the text holds a line break";
    } else if (text.size() > impl_->options.maxLineBytes) {
        refusal = "the line is too long";
    } else if (!IsValidUtf8(text)) {
        refusal = "the text is not UTF-8";
    } else if (impl_->queuedBytes + text.size() + 1 > impl_->options.maxQueuedWriteBytes) {
        refusal = "too much is waiting to be sent";
    }
    if (refusal) {
        log::Warning("TCP line not sent: ", refusal);
        return false;
    }
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text).push_back('\n');
    // Counted before the post, so the network thread cannot subtract the line before it has been
    // added.
    impl_->queuedBytes += line.size();
    asio::post(impl_->io, [impl = impl_.get(), line = std::move(line)]() mutable {
        impl->QueueWrite(std::move(line));
    });
    return true;
}

std::string TcpClient::LastError() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->lastError;
}

void TcpClient::Close() {
    // Covers a client that never connected, whose state stays as it was, and a repeated Close.
    if (!impl_->thread.joinable()) return;
    if (std::this_thread::get_id() == impl_->thread.get_id()) {
        // Joining the network thread from itself would hang for ever.
        log::Error("TcpClient::Close called from its own network thread; ignored");
        return;
    }
    std::promise<void> closed;
    auto future = closed.get_future();
    // Posted behind the lines this thread has already written, so they are queued before closing
    // begins.
    asio::post(impl_->io, [impl = impl_.get(), &closed] { impl->BeginClose(&closed); });
    if (future.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
        log::Warning("TCP connection did not close in time; dropping it");
    }
    impl_->work.reset();
    // Makes run() return even if handlers are still pending, so the join below does not depend on
    // the server.
    impl_->io.stop();
    // Must come before this function returns, as the network thread may still hold the address of
    // the local promise.
    impl_->thread.join();
    impl_->closeDone = nullptr;
    std::lock_guard lock(impl_->mutex);
    // A failure stays visible after closing; other states become Closed. Lines already received
    // remain readable.
    if (impl_->state != State::Failed) impl_->state = State::Closed;
}

}  // namespace apo::net
