#pragma once
// The sharing server on the network: the packet port (lines of packets, answered by the
// service) and the web port (the master-info document and the gallery over HTTPS). Limits hold
// before anything is parsed: the line cap and JSON depth of ReadLimits, and a connection that
// keeps sending pieces that are not packets is closed.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/net/tcp_server.h"
#include "sharing/server/share_service.h"
#include "sharing/server/web_gallery.h"
#include "sharing/sockets/framing.h"

namespace apo::sharing {

struct ServerOptions {
    net::TcpServer::Options sharing;
    net::TcpServer::Options web;
    bool serveWeb = true;
    sockets::ReadLimits limits;
    int maxRefusedPieces = 16;
};

class ShareServer {
  public:
    ShareServer(ShareService& service, WebGallery& gallery, ServerOptions options);
    ~ShareServer();
    bool Start(std::string* error);
    uint16_t SharingPort() const { return sharing_.Port(); }
    uint16_t WebPort() const { return web_.Port(); }
    size_t Connections() const { return sharing_.ConnectionCount(); }
    void Stop();

  private:
    struct PacketConnection {
        int32_t nextId = 1;
        int refused = 0;
    };
    struct WebConnection {
        std::string requestLine;
        int headers = 0;
        bool answered = false;
    };
    void OnPacketLine(const net::TcpServer::ConnectionPtr& c, std::string_view line);
    void OnWebLine(const net::TcpServer::ConnectionPtr& c, std::string_view line);
    int32_t NextId(uint64_t connection);

    ShareService& service_;
    WebGallery& gallery_;
    ServerOptions options_;
    sockets::PacketRegistry registry_;
    net::TcpServer sharing_, web_;
    std::mutex mutex_;
    std::map<uint64_t, PacketConnection> packetConnections_;
    std::map<uint64_t, WebConnection> webConnections_;
};

}  // namespace apo::sharing
