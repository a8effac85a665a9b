/*
 * Drives the sharing connection from the game's Tick: fetches the master info, builds a Client for
 * the host it names, signs in, and replaces rejected credentials. StartConnection leads through
 * the receiver's events to StartedConnection, FetchCreds and finally the caller's callback. Most
 * event handlers post their work to the queue that Tick drains, and generation_ tells late work
 * that its connection has been dropped.
 */
#include "sharing/client/game_tracker.h"

#include "platform/log/log.h"
#include "platform/net/https_get.h"
#include "platform/net/reachability.h"
#include "sharing/client/version_holder.h"
#include "sharing/sockets/sync_context.h"

namespace apo::sharing {

namespace {

// The host part of an http(s) URL.
std::string UrlHost(const std::string& url) {
    size_t start = url.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    size_t end = url.find_first_of("/?#", start);
    std::string host = url.substr(start, end == std::string::npos ? end : end - start);
    // A bracketed IPv6 host contains colons itself, so it is cut at the bracket: [ab::c]:80 gives
    // ab::c.
    if (!host.empty() && host.front() == '[') {
        size_t close = host.find(']');
        return host.substr(1, close == std::string::npos ? close : close - 1);
    }
    return host.substr(0, host.find(':'));
}

}  // namespace

GameTracker::GameTracker(SharingSettings settings, ShowMsg show)
    : settings_(std::move(settings)),
      show_(std::move(show)),
      registry_(SharingRegistry()),
      masterInfo_(std::make_shared<MasterInfoSource>(
          MasterInfoSource::Options{settings_.masterInfoUrl, settings_.masterInfoTimeout,
                                    std::chrono::milliseconds(5000), settings_.caFile})) {
    net::PrepareHttps();
    sockets::SyncContext::SetContext(&queue_);
    loop_.Initiate();
    Tracker = this;
}

GameTracker::~GameTracker() {
    // The client goes first, while the loop its receiver was built on still exists.
    client_.reset();
    // Both globals are cleared only if they still point here, so a tracker made later keeps its
    // own.
    if (Tracker == this) Tracker = nullptr;
    if (sockets::SyncContext::Context() == &queue_) sockets::SyncContext::SetContext(nullptr);
}

void GameTracker::Tick() {
    // The queue runs before the loop, so work that the loop's tick posts to it waits for the next
    // Tick.
    queue_.RunPending();
    loop_.InternalTick();
    TickSpeed = loop_.CoreTicksPerSecond;
    if (client_) ClientSpeed = client_->rec->TicksPerSecond();
}

void GameTracker::CheckConnection(std::function<void()> ok) {
    // A server on this machine needs no network.
    if (!IsLoopbackHost(UrlHost(settings_.masterInfoUrl)) && !net::InternetReachable()) {
        Show(Text("Sharing_No_Connection"));
        return;
    }
    masterInfo_->Fetch([this, ok](const std::optional<MasterInfo>& info) {
        if (!info) {
            Show(Text("STP_Request_Timeout"));
            return;
        }
        // Kept even when the version checks below turn the player away.
        latestInfo = info;
        const int c = VersionHolder::CompareVersion(VersionHolder::SharingVersion,
                                                    info->Version.Sharing.Client);
        const int p = VersionHolder::CompareVersion(VersionHolder::ProtocolVersion,
                                                    info->Version.Sharing.Protocol);
        // The client version is tested before the protocol, so if both differ only the client's
        // message appears. ok runs when neither comparison gives 1 or -1.
        if (c == 1) return Show(Text("Sharing_New_Version"));
        if (c == -1) return Show(Text("Sharing_Old_Version"));
        if (p == 1) return Show(Text("Sharing_New_Protocol"));
        if (p == -1) return Show(Text("Sharing_Old_Protocol"));
        if (ok) ok();
    });
}

void GameTracker::DropConnection() {
    // Makes callbacks of the earlier connection stale. If a start captured 4 and another start
    // raises this to 5, the first one's answer sees 4 != 5 and returns.
    ++generation_;
    client_.reset();
    ClientInitiated = false;
    authed_ = false;
}

void GameTracker::StartConnection(std::function<void()> after) {
    doAfterFetch = after;
    // The old receiver goes before anything new is made.
    DropConnection();
    // Read after DropConnection has raised it; a value taken earlier would make this start look
    // stale to itself.
    const int generation = generation_;
    masterInfo_->Fetch([this, after, generation](const std::optional<MasterInfo>& info) {
        if (generation != generation_) return;  // a newer start or a drop came in between
        if (!info) {
            Show(Text("STP_Request_Timeout"));
            return;
        }
        latestInfo = info;
        sockets::SCReceiver::Options options;
        options.connectTimeout = settings_.connectTimeout;
        // tlsOnThisMachine matters just for loopback hosts; any other host gets TLS whatever the
        // setting says.
        options.requestTimeout = settings_.requestTimeout;
        // Credentials never travel in the clear beyond this machine.
        options.tcp.tls = settings_.tlsOnThisMachine || !IsLoopbackHost(info->REDIRECT);
        options.tcp.tlsExtraCaFile = settings_.caFile;
        // Checked before the cast to 16 bits, which would turn 70000 into 4464.
        if (settings_.port <= 0 || settings_.port > 65535) {
            log::Error("sharing port ", settings_.port, " is not a port");
            Show(Text("STP_Request_Timeout"));
            return;
        }
        ++connections_;
        rejectionHandled_ = false;
        client_ = std::make_unique<Client>(loop_, registry_, info->REDIRECT,
                                           static_cast<uint16_t>(settings_.port), options,
                                           CredentialsFile(settings_.dataDir), show_);
        auto& events = client_->rec->eventSystem;
        events.On<sockets::ClientInitiatedEvent>(
            [this, generation](sockets::ClientInitiatedEvent&) { StartedConnection(generation); });
        events.On<ClientAuthedEvent>([this, after, generation](ClientAuthedEvent&) {
            // Posted rather than run inside the event, so after may drop the connection without
            // destroying the receiver in the middle of its own Invoke. The generation is compared
            // when the work runs, which also catches a drop in between.
            sockets::SyncContext::RunOnUI([this, after, generation] {
                if (generation != generation_) return;
                authed_ = true;
                if (after) after();
            });
        });
        events.On<sockets::InitialTimeoutEvent>([this](sockets::InitialTimeoutEvent&) {
            sockets::SyncContext::RunOnUI([this] { Show(Text("STP_Request_Timeout")); });
        });
        events.On<sockets::PacketReceivedEvent>([this,
                                                 generation](sockets::PacketReceivedEvent& e) {
            if (!e.receivedPacket || e.receivedPacket->Success ||
                e.receivedPacket->Error != kAuthenticationError)
                return;
            // Posted because CredentialsRejected destroys the client whose receiver is raising
            // this event.
            sockets::SyncContext::RunOnUI([this, generation] { CredentialsRejected(generation); });
        });
    });
}

void GameTracker::StartedConnection(int generation) {
    log::Info("Connected");
    ClientInitiated = true;
    sockets::SyncContext::RunOnUI([this, generation] {
        if (generation == generation_ && client_) client_->FetchCreds();
    });
}

void GameTracker::CredentialsRejected(int generation) {
    // Several requests can be refused on one connection; the first refusal is handled and the
    // others stop here.
    if (generation != generation_ || !client_ || rejectionHandled_) return;
    rejectionHandled_ = true;
    log::Warning("the sharing server rejected the credentials");
    Show(Text("STP_Old_Credentials"), 3.5f);
    if (onCredentialsRejected) onCredentialsRejected();
    // Needs client_, so it comes before the drop. With the file gone, the next FetchCreds asks the
    // server instead of loading the rejected credentials again.
    client_->CleanCreds();
    DropConnection();
    const auto now = std::chrono::steady_clock::now();
    // Prevents an endless loop when new credentials are refused too. With a pause of 60 seconds, a
    // rejection 20 seconds after a reconnect stops here, while one after 70 seconds reconnects.
    if (lastReconnect_ && now - *lastReconnect_ < settings_.reconnectPause) {
        log::Warning("not reconnecting: credentials were already replaced moments ago");
        return;
    }
    lastReconnect_ = now;
    ++reconnects_;
    // The callback of the earlier start is not run again; this one just reports the reconnect once
    // credentials are in hand.
    StartConnection([this] { Show(Text("STP_Reconnected")); });
}

}  // namespace apo::sharing
