#pragma once
// One connection to a server: connects with a time-out, answers pings, announces readiness and
// matches answers to requests by ResponseTo. Everything it raises (InitialTimeoutEvent,
// ConnectionReadyEvent, ClientInitiatedEvent, PacketReceivedEvent, ConnectionLostEvent) and
// every answer handler runs on the thread that ticks its loop; the connect itself runs on the
// TCP client's network thread.
//
// States: Connecting -> Connected -> Ready (ClientReadyPacket sent) -> Lost, or Connecting ->
// TimedOut / Failed (both raise InitialTimeoutEvent). A request unanswered within its time-out,
// or still open when the connection is lost, is answered by a failed envelope with Error
// "TIMEOUT" or "CONNECTION_LOST".

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/net/tcp_client.h"
#include "sharing/sockets/default_packet.h"
#include "sharing/sockets/events.h"
#include "sharing/sockets/packet_controller.h"
#include "sharing/sockets/tick_loop.h"

namespace apo::sockets {

struct PacketReceivedEvent : Event {
    std::shared_ptr<DefaultPacket> receivedPacket;
};
struct PingReceivedEvent : Event {};
struct ConnectionReadyEvent : Event {};
struct InitialTimeoutEvent : Event {};
struct ClientInitiatedEvent : Event {};
struct ConnectionLostEvent : Event {};

class SCReceiver : public UpdateableObject {
  public:
    enum class State { Connecting, TimedOut, Failed, Connected, Ready, Lost };

    struct Options {
        std::chrono::milliseconds connectTimeout{1000};
        std::chrono::milliseconds requestTimeout{15000};
        size_t linesPerTick = 64;
        ReadLimits limits;
        net::TcpClient::Options tcp;
    };

    using ResponseHandler = std::function<void(const DefaultPacket&)>;

    SCReceiver(TickLoop& loop, const PacketRegistry& registry, std::string host, uint16_t port,
               Options options);
    SCReceiver(TickLoop& loop, const PacketRegistry& registry, std::string host, uint16_t port)
        : SCReceiver(loop, registry, std::move(host), port, Options{}) {}
    ~SCReceiver() override;

    EventManager eventSystem;

    // Sends toSend (giving it an id) and calls onResponse with its answer, or with a failed
    // envelope after the time-out (the options' when none is given). Safe from any thread.
    void Request(std::shared_ptr<DefaultPacket> toSend, ResponseHandler onResponse,
                 std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    // Queues a packet for the next flush. Safe from any thread.
    void Send(DefaultPacket& packet);

    // Still connecting within the time-out, or connected and writable.
    bool isConnected() const;
    State GetState() const { return state_; }
    bool Ready() const { return state_ == State::Ready; }
    net::TcpClient& MyConnection() { return client_; }
    size_t PendingRequests() const;

  protected:
    void Update() override;
    void OnDelete() override;

  private:
    struct Pending {
        TickLoop::Clock::time_point deadline;
        ResponseHandler handler;
        EventManager::ListenerPtr listener;
    };
    void FailPending(bool expiredOnly, const std::string& error);

    std::string host_;
    uint16_t port_;
    Options options_;
    net::TcpClient client_;
    PacketController controller_;
    std::atomic<State> state_{State::Connecting};
    std::atomic<bool> connectDone_{false};
    std::atomic<net::TcpClient::ConnectResult::Outcome> outcome_{
        net::TcpClient::ConnectResult::Outcome::Failed};
    mutable std::mutex pendingMutex_;
    std::map<int32_t, Pending> pending_;
};

}  // namespace apo::sockets
