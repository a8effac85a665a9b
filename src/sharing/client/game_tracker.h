#pragma once
// The sharing connection of the running game: one tracker per run, ticked once per frame on the
// interface thread, so every packet, answer and event of the connection is handled there.
//
// Connection states: none -> connecting -> ready (ClientInitiated; credentials being fetched)
// -> authenticated (the `after` of StartConnection has run). A server that rejects the
// credentials ("AUTHENTICATION") makes the tracker drop the connection and the credentials file
// and connect again for new ones, at most once per reconnectPause.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/threads/interface_queue.h"
#include "sharing/client/client.h"
#include "sharing/client/master_info.h"
#include "sharing/sockets/tick_loop.h"
#include "texts/translation.h"

namespace apo::sharing {

struct SharingSettings {
    // Where the master-info document is; plain http only to this machine.
    std::string masterInfoUrl = "http://127.0.0.1:8443/master-info";
    // The packet port of the server the document names.
    int port = 100;
    // The folder of the credentials file.
    std::string dataDir = ".";
    // Extra certificate authorities (PEM) trusted for TLS, besides the system's.
    std::string caFile;
    // TLS even to a server on this machine (one set up with a certificate); beyond this machine
    // the connection is always TLS.
    bool tlsOnThisMachine = false;
    std::chrono::milliseconds masterInfoTimeout{1000};
    std::chrono::milliseconds connectTimeout{1000};
    std::chrono::milliseconds requestTimeout{10000};
    std::chrono::milliseconds reconnectPause{30000};
};

class GameTracker {
  public:
    using ShowMsg = Client::ShowMsg;

    // Makes the interface queue of SyncContext this tracker's and starts the tick loop.
    GameTracker(SharingSettings settings, ShowMsg show);
    ~GameTracker();
    GameTracker(const GameTracker&) = delete;
    GameTracker& operator=(const GameTracker&) = delete;

    // The tracker of the running game, or none.
    static inline GameTracker* Tracker = nullptr;

    // Once per frame on the interface thread: posted work, then one tick of the loop.
    void Tick();

    // The pre-check before every sharing action: internet, master info, versions. Runs ok on
    // the interface thread when all pass; otherwise shows why and runs nothing.
    void CheckConnection(std::function<void()> ok);
    // Drops any connection and opens a new one; `after` runs on the interface thread once
    // credentials are in hand.
    void StartConnection(std::function<void()> after);
    // Drops the connection (client none, ClientInitiated false).
    void DropConnection();

    Client* client() { return client_.get(); }
    bool ClientInitiated = false;
    bool Authenticated() const { return client_ && client_->Authed() && authed_; }
    std::optional<MasterInfo> latestInfo;
    int64_t TickSpeed = 0;
    int64_t ClientSpeed = 0;
    // Run when the server rejected the credentials (the browser hides its menu).
    std::function<void()> onCredentialsRejected;

    const SharingSettings& Settings() const { return settings_; }
    // The current sharing table's text of a key.
    static std::string Text(std::string_view key) { return texts::SharingText(key); }
    void Show(const std::string& text, float seconds = 3.5f) {
        if (show_) show_(text, seconds);
    }
    int Reconnects() const { return reconnects_; }
    int Connections() const { return connections_; }

  private:
    void StartedConnection(int generation);
    void CredentialsRejected(int generation);

    SharingSettings settings_;
    ShowMsg show_;
    threads::InterfaceQueue queue_;
    sockets::TickLoop loop_;
    sockets::PacketRegistry registry_;
    std::shared_ptr<MasterInfoSource> masterInfo_;
    std::unique_ptr<Client> client_;
    std::function<void()> doAfterFetch;
    int generation_ = 0;
    bool authed_ = false;
    bool rejectionHandled_ = false;
    int reconnects_ = 0;
    int connections_ = 0;
    std::optional<std::chrono::steady_clock::time_point> lastReconnect_;
};

}  // namespace apo::sharing
