#pragma once
// The master-info document: where the sharing server is and which versions it speaks. Fetched
// on a pool thread, never on the interface thread, and kept for a few seconds so that a burst of
// taps costs one fetch.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace apo::sharing {

struct SharingInfo {
    std::string Protocol, Client;
};
struct VersionInfo {
    std::string Master;
    SharingInfo Sharing;
};
struct MasterInfo {
    std::string REDIRECT;
    VersionInfo Version;
    // nullopt unless the text is a JSON object with a usable REDIRECT (a host name or address:
    // letters, digits, '.', '-', ':', at most 253 characters).
    static std::optional<MasterInfo> Parse(std::string_view text);
};

// True for 127.0.0.0/8, ::1 and "localhost".
bool IsLoopbackHost(std::string_view host);

// Held by shared_ptr: a fetch under way keeps its source alive.
class MasterInfoSource : public std::enable_shared_from_this<MasterInfoSource> {
  public:
    struct Options {
        std::string url;
        std::chrono::milliseconds timeout{1000};
        std::chrono::milliseconds keepFor{5000};
        std::string caFile;
    };
    explicit MasterInfoSource(Options options) : options_(std::move(options)) {}

    using Done = std::function<void(const std::optional<MasterInfo>&)>;
    // Calls done on the interface thread (through SyncContext::RunOnUI) with the document, or
    // nullopt when it did not arrive within the time-out. A kept document answers at once.
    void Fetch(Done done);
    // The last document that arrived, if any.
    std::optional<MasterInfo> Latest() const;
    const Options& GetOptions() const { return options_; }

  private:
    Options options_;
    mutable std::mutex mutex_;
    std::optional<MasterInfo> kept_;
    std::chrono::steady_clock::time_point keptAt_;
    bool fetching_ = false;
    std::vector<Done> waiting_;
};

}  // namespace apo::sharing
