/*
 * Turns packets into lines of text for a TCP client and received lines back into packets. Sending
 * has two stages: AssignId and Queue prepare the text under the mutex from whatever thread calls
 * them, and SendPackets later joins the queued texts and writes them. Receiving doesn't use the
 * mutex or the queue.
 */
#include "sharing/sockets/packet_controller.h"

#include "sharing/sockets/logger_context.h"

namespace apo::sockets {

PacketController::PacketController(net::TcpClient& target, const PacketRegistry& registry,
                                   ReadLimits limits)
    : target_(target), registry_(registry), limits_(limits) {}

void PacketController::SendPacket(DefaultPacket& packet) {
    AssignId(packet);
    Queue(packet);
}

void PacketController::AssignId(DefaultPacket& packet) {
    std::lock_guard lock(mutex_);
    packet.PacketID = nextId_;
    // Ids stay positive; -1 means "answers nothing".
    nextId_ = nextId_ == INT32_MAX ? 1 : nextId_ + 1;
}

void PacketController::Queue(DefaultPacket& packet) {
    // The text is fixed here, so the id must be assigned first and later changes to the packet
    // aren't sent.
    std::string text = packet.ToSendable();
    std::lock_guard lock(mutex_);
    toSend_.push_back(std::move(text));
}

void PacketController::SendPackets() {
    std::vector<std::string> queued;
    {
        std::lock_guard lock(mutex_);
        if (toSend_.empty()) return;
        // While the stream isn't writable the queue is kept, and a later call sends it.
        if (!target_.CanWrite()) {
            LoggerContext::getMainLogger().Generic("(DataWriter == null || !baseStream.CanWrite)");
            return;
        }
        // Taking the whole queue at once lets the writes below run without the lock, so other
        // threads can keep queueing.
        queued.swap(toSend_);
    }
    std::vector<std::string> line;
    size_t bytes = 0;
    auto flush = [&] {
        if (!line.empty()) target_.WriteLine(JoinPackets(line));
        line.clear();
        bytes = 0;
    };
    for (auto& text : queued) {
        if (text.size() > limits_.maxLineBytes) {
            LoggerContext::getMainLogger().Warning("a packet of " + std::to_string(text.size()) +
                                                   " bytes is too long to send");
            continue;
        }
        // With a limit of 100 and a one-byte separator, texts of 60, 30 and 20 bytes count as 61,
        // 92 and 113, so the first two share a line and the third starts a new one.
        if (bytes + text.size() + kSeparator.size() > limits_.maxLineBytes) flush();
        bytes += text.size() + kSeparator.size();
        line.push_back(std::move(text));
    }
    flush();
}

std::vector<std::unique_ptr<DefaultPacket>> PacketController::GetPackets(size_t maxLines) {
    std::vector<std::unique_ptr<DefaultPacket>> packets;
    for (size_t i = 0; i < maxLines; ++i) {
        auto line = target_.ReadLine();
        if (!line) break;
        auto result = ReadPackets(*line, registry_, limits_);
        for (auto& p : result.packets) packets.push_back(std::move(p));
    }
    return packets;
}

bool PacketController::Connected() const {
    return target_.CanWrite();
}

bool PacketController::IsReady() const {
    return target_.CanWrite() && target_.CanRead();
}

}  // namespace apo::sockets
