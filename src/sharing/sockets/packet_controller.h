#pragma once
// The framing on a client's TCP connection: packets queued by any thread go out together, one
// line per flush; received lines are read without blocking, at most a budget per call, so a
// flood cannot hold up the ticking thread.

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net/tcp_client.h"
#include "sharing/sockets/default_packet.h"
#include "sharing/sockets/framing.h"

namespace apo::sockets {

class PacketController {
  public:
    PacketController(net::TcpClient& target, const PacketRegistry& registry, ReadLimits limits);

    // Gives the packet the connection's next id and queues its text. Safe from any thread.
    void SendPacket(DefaultPacket& packet);
    // The two halves of SendPacket, for callers that must note the id before the packet leaves.
    void AssignId(DefaultPacket& packet);
    void Queue(DefaultPacket& packet);
    // Writes what is queued as one line (several when it would pass the line limit).
    void SendPackets();
    // Packets of at most `maxLines` received lines, in arrival order.
    std::vector<std::unique_ptr<DefaultPacket>> GetPackets(size_t maxLines);

    bool Connected() const;
    bool IsReady() const;

  private:
    net::TcpClient& target_;
    const PacketRegistry& registry_;
    ReadLimits limits_;
    std::mutex mutex_;
    int32_t nextId_ = 1;
    std::vector<std::string> toSend_;
};

}  // namespace apo::sockets
