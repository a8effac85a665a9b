/*
 * Implements the test server, its connections and the helpers that make certificates, directories
 * and unused ports. The constructor is already listening when it returns, so a test can connect at
 * once. One thread accepts, and each connection gets a worker thread that does the TLS handshake
 * if there is a certificate and then runs the handler on a ServerConnection. The destructor stops
 * accepting, then waits for the workers, so what a handler captures by reference must outlive the
 * server.
 */
#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace apo::net::test {

namespace {

// The header holds the session as void* and so needs no OpenSSL include; this turns it back.
SSL* AsSsl(void* p) {
    return static_cast<SSL*>(p);
}

// Also true when the peer has closed or the socket has an error, so the read that follows is what
// tells these apart from data. A time-out and a failed poll both give false.
bool WaitReadable(int fd, std::chrono::milliseconds timeout) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, static_cast<int>(timeout.count())) > 0;
}

int ListenOn127(uint16_t* port, int backlog) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, so parallel tests do not collide; getsockname below
    // finds out which one it was.
    addr.sin_port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(fd, backlog) != 0) {
        close(fd);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    *port = ntohs(addr.sin_port);
    return fd;
}

}  // namespace

TestCertificate TestCertificate::Make(const std::string& dir, const std::string& dnsName) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* x = X509_new();
    // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    // Valid from an hour ago until a day from now, so a small clock difference does no harm.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 86400);
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(dnsName.c_str()), -1, -1, 0);
    // Issuer and subject are the same name, which makes the certificate self-signed. With CA:TRUE
    // below, a client can load the same file as its authority.
    X509_set_issuer_name(x, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    std::string san = "DNS:" + dnsName;
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, san.c_str()},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        X509_add_ext(x, ext, -1);
        X509_EXTENSION_free(ext);
    }
    // Signing comes last because the signature covers the names, dates, key and extensions set
    // above.
    X509_sign(x, key, EVP_sha256());

    TestCertificate files{dir + "/cert.pem", dir + "/key.pem"};
    FILE* f = std::fopen(files.certFile.c_str(), "w");
    if (!f) throw std::runtime_error("cannot write " + files.certFile);
    PEM_write_X509(f, x);
    std::fclose(f);
    f = std::fopen(files.keyFile.c_str(), "w");
    if (!f) throw std::runtime_error("cannot write " + files.keyFile);
    // No cipher is given, so the key is written unencrypted and the server can load it without a
    // passphrase.
    PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    X509_free(x);
    EVP_PKEY_free(key);
    return files;
}

ServerConnection::~ServerConnection() {
    Close();
}

// Returns the number of bytes read, 0 when the peer ended the stream in order, and -1 for a
// time-out, an error or a connection already closed here.
long ServerConnection::Receive(char* buffer, size_t size, std::chrono::milliseconds timeout) {
    if (fd_ < 0) return -1;
    if (!ssl_) return WaitReadable(fd_, timeout) ? ::recv(fd_, buffer, size, 0) : -1;
    // OpenSSL may already hold decrypted bytes from an earlier record. The socket would then look
    // idle, and polling it first would time out with data at hand.
    if (SSL_pending(AsSsl(ssl_)) == 0 && !WaitReadable(fd_, timeout)) return -1;
    int n = SSL_read(AsSsl(ssl_), buffer, static_cast<int>(size));
    if (n > 0) return n;
    // 0 only for the peer's close notice; a bare end of stream counts as an error.
    return SSL_get_error(AsSsl(ssl_), n) == SSL_ERROR_ZERO_RETURN ? 0 : -1;
}

bool ServerConnection::Send(std::string_view bytes) {
    if (fd_ < 0) return false;
    // A send may take only part of the bytes, so the loop drops what was taken and goes on with
    // the rest.
    while (!bytes.empty()) {
        long n = ssl_ ? SSL_write(AsSsl(ssl_), bytes.data(), static_cast<int>(bytes.size()))
                      : ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::optional<std::string> ServerConnection::ReadLine(std::chrono::milliseconds timeout) {
    for (;;) {
        // One read can bring several lines or part of one. From "a\nb" the caller gets "a", while
        // "b" stays in buffered_ until its line break arrives. The time-out applies to each wait,
        // not to the whole line.
        size_t end = buffered_.find('\n');
        if (end != std::string::npos) {
            std::string line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return line;
        }
        char chunk[4096];
        long n = Receive(chunk, sizeof chunk, timeout);
        if (n <= 0) return std::nullopt;
        buffered_.append(chunk, static_cast<size_t>(n));
    }
}

bool ServerConnection::ReadToEnd(std::string& out, std::chrono::milliseconds timeout) {
    // Bytes that an earlier ReadLine received but did not hand out come first, or the stream would
    // have a gap.
    out = std::move(buffered_);
    buffered_.clear();
    for (;;) {
        char chunk[4096];
        if (!ssl_ && !WaitReadable(fd_, timeout)) return false;
        long n = Receive(chunk, sizeof chunk, timeout);
        if (n == 0) return true;
        if (n < 0) return false;  // time-out, or (TLS) the peer left without saying goodbye
        out.append(chunk, static_cast<size_t>(n));
    }
}

void ServerConnection::Close() {
    if (ssl_) {
        // Sends the TLS close notice, so it has to happen while the socket is still open. Clearing
        // both members afterwards makes a second call, such as the one from the destructor, do
        // nothing.
        SSL_shutdown(AsSsl(ssl_));
        SSL_free(AsSsl(ssl_));
        ssl_ = nullptr;
    }
    if (fd_ >= 0) {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        fd_ = -1;
    }
}

LoopbackServer::LoopbackServer(Handler handler, const TestCertificate* tls, bool accept)
    : handler_(std::move(handler)) {
    // A client that hangs up mid-answer must not kill the test program.
    signal(SIGPIPE, SIG_IGN);
    // With accept off, the smallest queue is requested so that a few connects fill it and later
    // ones hang.
    listenFd_ = ListenOn127(&port_, accept ? 16 : 0);
    if (tls) {
        SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_file(ctx, tls->certFile.c_str(), SSL_FILETYPE_PEM);
        SSL_CTX_use_PrivateKey_file(ctx, tls->keyFile.c_str(), SSL_FILETYPE_PEM);
        sslContext_ = ctx;
    }
    // The thread starts last because it uses the listening socket and the TLS context without a
    // lock.
    if (accept) acceptThread_ = std::thread([this] { AcceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
    stop_ = true;
    // The accept thread is joined first, so no worker can be added while the list is being joined.
    // It notices stop_ within about 20 ms, the length of its poll.
    if (acceptThread_.joinable()) acceptThread_.join();
    {
        std::lock_guard lock(mutex_);
        for (auto& w : workers_) w.join();
    }
    ::close(listenFd_);
    if (sslContext_) SSL_CTX_free(static_cast<SSL_CTX*>(sslContext_));
}

void LoopbackServer::AcceptLoop() {
    while (!stop_) {
        if (!WaitReadable(listenFd_, std::chrono::milliseconds(20))) continue;
        int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0) continue;
        // Counted before the handshake, so a client that then rejects the certificate still counts
        // as accepted.
        ++accepted_;
        std::lock_guard lock(mutex_);
        workers_.emplace_back([this, fd] {
            SSL* ssl = nullptr;
            if (sslContext_) {
                // SSL_accept blocks on the socket; this limit ends each read of a client that
                // connects and then says nothing.
                timeval tv{5, 0};
                setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
                ssl = SSL_new(static_cast<SSL_CTX*>(sslContext_));
                SSL_set_fd(ssl, fd);
                // After a failed handshake the handler is not called, and the worker frees the
                // session and socket itself because no ServerConnection owns them yet.
                if (SSL_accept(ssl) != 1) {
                    SSL_free(ssl);
                    ::close(fd);
                    return;
                }
            }
            // From here the connection owns both the socket and the session and closes them when
            // the handler returns.
            ServerConnection connection(fd, ssl);
            handler_(connection);
        });
    }
}

std::string UniqueTempDir(const std::string& stem) {
    // The directory name is built from the running test, so this may only be called while one
    // runs, SetUp included; outside of that there is no current test info.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto dir = std::filesystem::path(::testing::TempDir()) /
               (stem + "_" + info->test_suite_name() + "_" + info->name() + "_" +
                std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir.string();
}

uint16_t ClosedPort() {
    uint16_t port = 0;
    // Listening for a moment makes the kernel assign a port that was free; once it is closed,
    // connects there are refused.
    int fd = ListenOn127(&port, 1);
    ::close(fd);
    return port;
}

}  // namespace apo::net::test
