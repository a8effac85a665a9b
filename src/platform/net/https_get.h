#pragma once
// HTTPS GET of one small document (the master-info document). Only https is spoken, also on
// redirects; the server's certificate and host name are always verified. Blocks the calling
// thread for at most `totalTimeout`: call it from a pool thread.

#include <chrono>
#include <cstddef>
#include <string>

namespace apo::net {

struct HttpsRequest {
    std::string url;
    std::chrono::milliseconds connectTimeout{5000};
    std::chrono::milliseconds totalTimeout{10000};
    // A larger body is refused rather than read (bytes, after any decompression).
    size_t maxBytes = 1 << 20;
    // Certificate authorities (PEM file) to trust instead of the system's; for test servers.
    std::string caFile;
    // Also fetch http://127.0.0.1, localhost or [::1] in the clear (a server on this machine,
    // for development); nothing else is ever fetched without TLS.
    bool plainOnLoopback = false;
};

struct HttpsResponse {
    enum class Outcome { Ok, HttpError, TimedOut, TooLarge, Refused, Failed };
    Outcome outcome = Outcome::Failed;
    long status = 0;    // HTTP status when a response arrived
    std::string body;   // the document when outcome is Ok
    std::string error;  // why not, for the log

    bool Ok() const { return outcome == Outcome::Ok; }
};

HttpsResponse HttpsGet(const HttpsRequest& request);

// Sets up the HTTPS machinery once for the whole program; call it from the main thread before
// fetching on pool threads, so no pool thread holds its process-wide state. Safe to repeat.
void PrepareHttps();

}  // namespace apo::net
