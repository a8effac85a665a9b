/*
 * Fetches one document with a blocking libcurl transfer and sorts the result into an outcome.
 * HttpsGet first decides from the URL whether the request is https, permitted plain loopback, or
 * refused without touching the network. It then sets up a fresh curl handle, lets Append gather
 * the body under a size limit, and turns curl's code and the HTTP status into an HttpsResponse.
 * The body is handed over only for a 2xx status; other outcomes carry an error text.
 */
#include "platform/net/https_get.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/log/log.h"

namespace apo::net {

namespace {

struct Download {
    std::string body;
    size_t maxBytes = 0;
    bool tooLarge = false;
};

// Curl calls this for each piece of the body. A piece that would pass the limit is not stored:
// with maxBytes 10 and 8 bytes held, 2 more fit, but 3 more end the transfer.
size_t Append(char* data, size_t size, size_t count, void* user) {
    auto* download = static_cast<Download*>(user);
    size_t bytes = size * count;
    if (download->body.size() + bytes > download->maxBytes) {
        download->tooLarge = true;
        return 0;  // makes curl stop with a write error
    }
    download->body.append(data, bytes);
    return bytes;
}

void InitCurlOnce() {
    // HttpsGet comes through here as well, so PrepareHttps may be skipped; concurrent first
    // callers wait until the setup has finished.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool IsHttpsUrl(const std::string& url) {
    constexpr std::string_view prefix = "https://";
    // The bare prefix with no host after it is turned down. Letter case in the scheme does not
    // matter.
    if (url.size() <= prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        // The cast is needed because tolower is undefined for negative char values.
        if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    }
    return true;
}

struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// http://127.0.0.1, http://localhost or http://[::1], with a port or path after it.
bool IsLoopbackHttpUrl(const std::string& url) {
    for (std::string_view prefix : {"http://127.0.0.1", "http://localhost", "http://[::1]"}) {
        if (url.compare(0, prefix.size(), prefix) != 0) continue;
        if (url.size() == prefix.size()) return true;
        // Looking at the next character keeps out longer host names that merely begin like a
        // loopback one, such as localhostx.
        char next = url[prefix.size()];
        if (next == ':' || next == '/') return true;
    }
    return false;
}

}  // namespace

void PrepareHttps() {
    InitCurlOnce();
}

HttpsResponse HttpsGet(const HttpsRequest& request) {
    HttpsResponse response;
    const bool plain = request.plainOnLoopback && IsLoopbackHttpUrl(request.url);
    if (!plain && !IsHttpsUrl(request.url)) {
        response.outcome = HttpsResponse::Outcome::Refused;
        response.error = "only https addresses are fetched";
        log::Warning("HTTPS GET refused for '", request.url, "': ", response.error);
        return response;
    }
    InitCurlOnce();
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) {
        // The outcome keeps its default, Failed.
        response.error = "cannot start a transfer";
        return response;
    }
    Download download;
    download.maxBytes = request.maxBytes;
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, plain ? "http" : "https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // A plain loopback fetch follows no redirect: it could lead off the machine in the clear.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, plain ? 0L : 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // This replaces curl's default certificate file rather than adding to it.
    if (!request.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, request.caFile.c_str());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(request.connectTimeout.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeout.count()));
    // Lets curl give up early when the server announces too large a size; Append counts the bytes
    // that arrive, which covers answers without an announced length.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // time-outs without signals, safe on pool threads
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &download);
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);

    CURLcode rc = curl_easy_perform(c);
    // Read even after a failure, since a response may have begun; it stays 0 when none arrived.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    if (rc == CURLE_OK) {
        if (response.status >= 200 && response.status < 300) {
            response.outcome = HttpsResponse::Outcome::Ok;
            response.body = std::move(download.body);
            return response;
        }
        // A redirect on a plain loopback fetch ends here too: it is not followed, so a 302 is
        // reported as an HTTP error.
        response.outcome = HttpsResponse::Outcome::HttpError;
        response.error = "HTTP status " + std::to_string(response.status);
    } else if (download.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        // The flag is tested because a stop by Append reaches us as a general write error, which
        // would otherwise count as Failed.
        response.outcome = HttpsResponse::Outcome::TooLarge;
        response.error = "document larger than " + std::to_string(request.maxBytes) + " bytes";
    } else if (rc == CURLE_OPERATION_TIMEDOUT) {
        response.outcome = HttpsResponse::Outcome::TimedOut;
        response.error = errorText[0] ? errorText : curl_easy_strerror(rc);
    } else {
        // Curl gives this code when a redirect leads to a scheme outside the permitted list.
        response.outcome = rc == CURLE_UNSUPPORTED_PROTOCOL ? HttpsResponse::Outcome::Refused
                                                            : HttpsResponse::Outcome::Failed;
        // Curl may leave the buffer empty, in which case its general text for the code is used.
        response.error = errorText[0] ? errorText : curl_easy_strerror(rc);
    }
    log::Warning("HTTPS GET ", request.url, " failed: ", response.error);
    return response;
}

}  // namespace apo::net
