/*
 * Drives one server connection as a state machine whose state changes only inside Update. The
 * connect callback merely records its outcome; the next Update picks it up, raises the matching
 * event and, once the connection is ready, reads packets, invokes their listeners and flushes the
 * send queue. Request pairs each packet id with an entry in pending_ and a listener for the
 * answer. An entry leaves the map either through that listener or through FailPending, and
 * whichever removes it calls the handler.
 */
#include "sharing/sockets/sc_receiver.h"

#include <vector>

#include "sharing/sockets/logger_context.h"

namespace apo::sockets {

SCReceiver::SCReceiver(TickLoop& loop, const PacketRegistry& registry, std::string host,
                       uint16_t port, Options options)
    : UpdateableObject(loop),
      host_(std::move(host)),
      port_(port),
      options_(options),
      client_(options.tcp),
      controller_(client_, registry, options.limits) {
    eventSystem.On<PacketReceivedEvent>([this](PacketReceivedEvent& e) {
        if (e.receivedPacket && e.receivedPacket->Is<PingPacket>()) {
            PingReceivedEvent ping;
            eventSystem.Invoke(ping);
            PingPacket answer;
            // The answer is only queued here; it leaves with the flush that follows the read loop
            // in Update.
            controller_.SendPacket(answer);
        }
    });
    eventSystem.On<ConnectionReadyEvent>([this](ConnectionReadyEvent&) {
        LoggerContext::getMainLogger().Generic("connection ready");
        ClientReadyPacket ready;
        controller_.SendPacket(ready);
        ClientInitiatedEvent initiated;
        eventSystem.Invoke(initiated);
    });
    client_.ConnectAsync(host_, port_, options_.connectTimeout,
                         [this](const net::TcpClient::ConnectResult& result) {
                             // The outcome is stored before the flag, so an Update that sees
                             // connectDone_ set also sees the final outcome.
                             outcome_ = result.outcome;
                             connectDone_ = true;
                         });
}

SCReceiver::~SCReceiver() {
    client_.Close();
}

void SCReceiver::Update() {
    State now = state_;
    if (now == State::Lost || now == State::Failed || now == State::TimedOut) {
        // Requests made after the end are answered at once; nothing will carry them.
        FailPending(false, "CONNECTION_LOST");
        return;
    }
    if (state_ == State::Connecting && connectDone_) {
        if (outcome_ == net::TcpClient::ConnectResult::Outcome::Connected) {
            state_ = State::Connected;
            LoggerContext::getMainLogger().Generic("Connected to " + host_ + ":" +
                                                   std::to_string(port_) + ", True");
        } else {
            // A refused connect is told apart in GetState but raises the same event, so the
            // owner's "no answer" path runs either way.
            state_ = outcome_ == net::TcpClient::ConnectResult::Outcome::TimedOut ? State::TimedOut
                                                                                  : State::Failed;
            LoggerContext::getMainLogger().Warning("Could not connect to " + host_ + ":" +
                                                   std::to_string(port_) + ": " +
                                                   client_.LastError());
            InitialTimeoutEvent timeout;
            eventSystem.Invoke(timeout);
            // Requests made while connecting are still pending at this point; the next Update
            // fails them through the branch at the top.
            return;
        }
    }
    // This isn't an else branch: a single tick can go from Connecting through Connected to Ready
    // and exchange its first packets.
    if (state_ == State::Connected && controller_.IsReady()) {
        state_ = State::Ready;
        ConnectionReadyEvent ready;
        eventSystem.Invoke(ready);
    }
    if (state_ == State::Ready || state_ == State::Connected) {
        // Reading comes before sending, so whatever the listeners queue in reply goes out in the
        // same tick.
        for (auto& packet : controller_.GetPackets(options_.linesPerTick)) {
            PacketReceivedEvent received;
            received.receivedPacket = std::move(packet);
            eventSystem.Invoke(received);
        }
        controller_.SendPackets();
        // Tested after the read, so the packets fetched in this tick reach their listeners before
        // the loss is announced.
        if (!client_.CanRead() || !client_.CanWrite()) {
            state_ = State::Lost;
            LoggerContext::getMainLogger().Warning("Connection to " + host_ +
                                                   " lost: " + client_.LastError());
            ConnectionLostEvent lost;
            eventSystem.Invoke(lost);
            FailPending(false, "CONNECTION_LOST");
            return;
        }
    }
    // This runs while connecting too, because a deadline counts from the call to Request and not
    // from the moment the packet is sent.
    FailPending(true, "TIMEOUT");
}

void SCReceiver::OnDelete() {
    client_.Close();
}

// The order matters: the id is assigned first, the pending entry and listener are set up next, and
// the packet is queued last, so an answer can't arrive before something waits for it. With a null
// packet nothing is registered and onResponse isn't called.
void SCReceiver::Request(std::shared_ptr<DefaultPacket> toSend, ResponseHandler onResponse,
                         std::optional<std::chrono::milliseconds> timeout) {
    if (!toSend) return;
    controller_.AssignId(*toSend);
    int32_t id = toSend->PacketID;
    auto listener =
        std::make_shared<EventListener<PacketReceivedEvent>>([this, id](PacketReceivedEvent& e) {
            if (!e.receivedPacket || e.receivedPacket->ResponseTo != id) return;
            ResponseHandler handler;
            {
                std::lock_guard lock(pendingMutex_);
                auto it = pending_.find(id);
                // A missing entry means the request has already been failed, so a late answer
                // doesn't call the handler a second time.
                if (it == pending_.end()) return;
                handler = std::move(it->second.handler);
                eventSystem.RemoveListener(it->second.listener.get());
                pending_.erase(it);
            }
            // Called after the lock is released, since a handler may make a new Request, which
            // takes the same non-recursive mutex.
            if (handler) handler(*e.receivedPacket);
        });
    {
        std::lock_guard lock(pendingMutex_);
        pending_[id] = Pending{Loop().NowTime() + timeout.value_or(options_.requestTimeout),
                               std::move(onResponse), listener};
    }
    eventSystem.RegisterListener(listener);
    controller_.Queue(*toSend);
}

void SCReceiver::Send(DefaultPacket& packet) {
    controller_.SendPacket(packet);
}

// Removes the expired entries, or all of them when expiredOnly is false, and answers each with an
// error packet. Handlers run in ascending id order because the map is sorted by id.
void SCReceiver::FailPending(bool expiredOnly, const std::string& error) {
    std::vector<std::pair<int32_t, ResponseHandler>> failed;
    {
        std::lock_guard lock(pendingMutex_);
        auto now = Loop().NowTime();
        for (auto it = pending_.begin(); it != pending_.end();) {
            // A deadline equal to now has expired: a request made at 0 ms with a 15000 ms time-out
            // survives a check at 14999 and fails at 15000.
            if (expiredOnly && it->second.deadline > now) {
                ++it;
                continue;
            }
            eventSystem.RemoveListener(it->second.listener.get());
            failed.emplace_back(it->first, std::move(it->second.handler));
            it = pending_.erase(it);
        }
    }
    // The handlers were moved out of the map first, so they can call Request or PendingRequests
    // here without deadlocking on pendingMutex_.
    for (auto& [id, handler] : failed) {
        DefaultPacket answer;
        answer.ResponseTo = id;
        answer.SetError(error);
        if (handler) handler(answer);
    }
}

bool SCReceiver::isConnected() const {
    switch (state_.load()) {
        case State::Connecting:
            return true;
        case State::Connected:
        case State::Ready:
            return client_.CanWrite();
        default:
            return false;
    }
}

size_t SCReceiver::PendingRequests() const {
    std::lock_guard lock(pendingMutex_);
    return pending_.size();
}

}  // namespace apo::sockets
