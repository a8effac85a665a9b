/*
 * Fetches and checks the master-info document and lets callers who ask at the same time share one
 * download. Fetch answers from the kept copy while it is fresh; otherwise it queues the callback,
 * and a single background task downloads, parses and stores the document before handing the result
 * to the waiting callbacks through RunOnUI. The mutex guards the kept document, its time, the
 * fetching flag and the waiting list, which both sides touch.
 */
#include "sharing/client/master_info.h"

#include <cctype>

#include "platform/json/json.h"
#include "platform/log/log.h"
#include "platform/net/https_get.h"
#include "sharing/sockets/sync_context.h"

namespace apo::sharing {

std::optional<MasterInfo> MasterInfo::Parse(std::string_view text) {
    auto doc = json::Parse(text, nullptr, 64 << 10, 8);
    if (!doc || !doc->is_object()) return std::nullopt;
    MasterInfo info;
    info.REDIRECT = json::GetString(*doc, "REDIRECT", "");
    if (info.REDIRECT.empty() || info.REDIRECT.size() > 253) return std::nullopt;
    for (unsigned char c : info.REDIRECT)
        if (!std::isalnum(c) && c != '.' && c != '-' && c != ':') return std::nullopt;
    // The versions are optional: without them the strings stay empty and the document still counts
    // as usable.
    if (auto v = doc->find("Version"); v != doc->end() && v->is_object()) {
        info.Version.Master = json::GetString(*v, "Master", "");
        if (auto s = v->find("Sharing"); s != v->end() && s->is_object()) {
            info.Version.Sharing.Protocol = json::GetString(*s, "Protocol", "");
            info.Version.Sharing.Client = json::GetString(*s, "Client", "");
        }
    }
    return info;
}

bool IsLoopbackHost(std::string_view host) {
    if (host == "localhost" || host == "::1") return true;
    if (host.rfind("127.", 0) != 0) return false;
    int dots = 0;
    for (char c : host) {
        if (c == '.')
            ++dots;
        else if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    // "127.1" has one dot and is refused; a letter anywhere has already returned false above.
    return dots == 3;
}

std::optional<MasterInfo> MasterInfoSource::Latest() const {
    std::lock_guard lock(mutex_);
    return kept_;
}

void MasterInfoSource::Fetch(Done done) {
    {
        std::lock_guard lock(mutex_);
        if (kept_ && std::chrono::steady_clock::now() - keptAt_ < options_.keepFor) {
            auto info = kept_;
            sockets::SyncContext::RunOnUI([done, info] { done(info); });
            return;
        }
        waiting_.push_back(std::move(done));
        // The task under way will answer this callback too, since it empties the list only when it
        // finishes.
        if (fetching_) return;
        fetching_ = true;
    }
    sockets::SyncContext::Sepperate([self = shared_from_this()] {
        const Options& options_ = self->options_;
        net::HttpsRequest request;
        request.url = options_.url;
        request.connectTimeout = options_.timeout;
        request.totalTimeout = options_.timeout;
        request.maxBytes = 64 << 10;
        request.caFile = options_.caFile;
        request.plainOnLoopback = true;
        auto response = net::HttpsGet(request);
        std::optional<MasterInfo> info;
        if (response.Ok()) {
            info = MasterInfo::Parse(response.body);
            if (!info) log::Warning("the master-info document from ", options_.url, " is unusable");
        }
        std::vector<Done> waiting;
        {
            std::lock_guard lock(self->mutex_);
            // A failed fetch keeps the previous document for Latest, though its own callers get
            // nullopt.
            if (info) {
                self->kept_ = info;
                self->keptAt_ = std::chrono::steady_clock::now();
            }
            // Clearing the flag and taking the list under one lock leaves no callback stranded: a
            // later caller sees the flag down and starts a new fetch.
            self->fetching_ = false;
            waiting.swap(self->waiting_);
        }
        sockets::SyncContext::RunOnUI([waiting, info] {
            for (const auto& d : waiting) d(info);
        });
    });
}

}  // namespace apo::sharing
