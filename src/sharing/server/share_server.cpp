/*
 * Start opens the packet listener and then, if asked, the web one; both hand each received line to
 * a handler here with its connection. Packet lines are parsed, passed to the service packet by
 * packet and answered in one joined line, while web lines are gathered until a blank one completes
 * the request. State per connection sits in two maps keyed by connection id, guarded by one mutex
 * that is not held while the service or gallery works.
 */
#include "sharing/server/share_server.h"

#include "platform/log/log.h"

namespace apo::sharing {

ShareServer::ShareServer(ShareService& service, WebGallery& gallery, ServerOptions options)
    : service_(service),
      gallery_(gallery),
      options_(std::move(options)),
      registry_(SharingRegistry()) {}

// The handlers capture this, and the maps and mutex are declared after the two servers, so they
// are destroyed before them; stopping must come first.
ShareServer::~ShareServer() {
    Stop();
}

bool ShareServer::Start(std::string* error) {
    net::TcpServer::Handlers packets;
    packets.onLine = [this](const net::TcpServer::ConnectionPtr& c, std::string_view line) {
        OnPacketLine(c, line);
    };
    packets.onKeepAlive = [this](const net::TcpServer::ConnectionPtr& c) {
        sockets::PingPacket ping;
        ping.PacketID = NextId(c->Id());
        c->Send(sockets::JoinPackets({ping.ToSendable()}) + "\n");
    };
    packets.onClose = [this](const net::TcpServer::ConnectionPtr& c) {
        std::lock_guard lock(mutex_);
        packetConnections_.erase(c->Id());
    };
    options_.sharing.maxLineBytes = options_.limits.maxLineBytes;
    if (!sharing_.Start(options_.sharing, packets, error)) return false;
    if (!options_.serveWeb) return true;

    net::TcpServer::Handlers web;
    web.onLine = [this](const net::TcpServer::ConnectionPtr& c, std::string_view line) {
        OnWebLine(c, line);
    };
    web.onClose = [this](const net::TcpServer::ConnectionPtr& c) {
        std::lock_guard lock(mutex_);
        webConnections_.erase(c->Id());
    };
    options_.web.keepAliveInterval = std::chrono::milliseconds(0);
    options_.web.maxLineBytes = 8 * 1024;
    if (!web_.Start(options_.web, web, error)) {
        // A false return leaves neither port open, so the packet listener started above is taken
        // down again.
        sharing_.Stop();
        return false;
    }
    return true;
}

void ShareServer::Stop() {
    sharing_.Stop();
    web_.Stop();
}

// Pings and answers draw from one counter per connection. It starts at 1 and goes from INT32_MAX
// back to 1, which avoids signed overflow. It locks mutex_, so a caller must not hold that
// already.
int32_t ShareServer::NextId(uint64_t connection) {
    std::lock_guard lock(mutex_);
    int32_t& next = packetConnections_[connection].nextId;
    int32_t id = next;
    next = next == INT32_MAX ? 1 : next + 1;
    return id;
}

void ShareServer::OnPacketLine(const net::TcpServer::ConnectionPtr& c, std::string_view line) {
    auto read = sockets::ReadPackets(line, registry_, options_.limits);
    std::vector<std::string> texts;
    for (const auto& packet : read.packets) {
        std::unique_ptr<DefaultPacket> answer;
        try {
            answer = service_.Handle(*packet, c->Address());
        } catch (const std::exception& e) {
            log::Error("sharing server: a packet failed: ", e.what());
            answer = std::make_unique<ServerErrorPacket>("OP_UNKNOWN", "The server failed.");
            answer->AnswerTo(*packet);
        }
        if (!answer) continue;
        answer->PacketID = NextId(c->Id());
        texts.push_back(answer->ToSendable());
    }
    if (read.refused > 0) {
        std::lock_guard lock(mutex_);
        int& refused = packetConnections_[c->Id()].refused;
        refused += static_cast<int>(read.refused);
        // The count runs over the connection's whole life: with the default of 16, the 17th
        // refused piece closes it.
        if (refused > options_.maxRefusedPieces) {
            log::Warning("sharing server: closing connection ", c->Id(), " from ", c->Address(),
                         ": too many unreadable packets");
            c->Close();
        }
    }
    if (!texts.empty()) c->Send(sockets::JoinPackets(texts) + "\n");
}

void ShareServer::OnWebLine(const net::TcpServer::ConnectionPtr& c, std::string_view line) {
    std::string requestLine;
    {
        std::lock_guard lock(mutex_);
        WebConnection& w = webConnections_[c->Id()];
        if (w.answered) return;
        if (w.requestLine.empty()) {
            if (line.empty()) return;  // blank lines before a request are allowed
            w.requestLine = std::string(line);
            return;
        }
        if (!line.empty()) {
            // Headers are counted but their content is not used; the 101st gets the 431.
            if (++w.headers > 100) {
                w.answered = true;
                c->Send(WebGallery::Status(431, "Too many header lines"));
                c->Close();
            }
            return;
        }
        // Set under the lock, so later lines on this connection return early and one request gets
        // one response.
        w.answered = true;
        requestLine = w.requestLine;
    }
    c->Send(gallery_.Respond(requestLine));
    c->Close();
}

}  // namespace apo::sharing
