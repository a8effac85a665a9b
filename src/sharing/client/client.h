#pragma once
// One connection to the sharing server with the player's credentials: the receiver, and the
// credentials read from the credentials file or asked from the server.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "sharing/client/credentials_file.h"
#include "sharing/packets/sharing_packets.h"
#include "sharing/sockets/sc_receiver.h"

namespace apo::sharing {

// Credentials are in hand.
struct ClientAuthedEvent : sockets::Event {};

// A text from the server made fit to show: control characters dropped, cut to 200 bytes at a
// character boundary.
std::string ShowableServerText(std::string_view text);

class Client {
  public:
    using ShowMsg = std::function<void(const std::string& text, float seconds)>;

    Client(sockets::TickLoop& loop, const sockets::PacketRegistry& registry, std::string host,
           uint16_t port, sockets::SCReceiver::Options options, CredentialsFile credentials,
           ShowMsg show);
    // Stops the receiver.
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    std::unique_ptr<sockets::SCReceiver> rec;
    std::optional<AuthID> myCredentials;

    // Sends toSend with the credentials as a request; response gets the answer (on the ticking
    // thread). Without credentials nothing is sent and response gets a failed envelope
    // ("NOT_AUTHENTICATED") at the next tick.
    void AuthedRequest(std::shared_ptr<AuthedPacket> toSend,
                       sockets::SCReceiver::ResponseHandler response,
                       std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    // Reads the credentials file, or asks the server for new credentials (also when the file is
    // corrupt); raises ClientAuthedEvent once credentials are in hand. A failure is shown.
    void FetchCreds();
    void CleanCreds();
    bool Authed() const { return myCredentials.has_value(); }
    // GenerateAuthPacket requests this client sent.
    int CredentialRequests() const { return credentialRequests_; }

  private:
    CredentialsFile credentials_;
    ShowMsg show_;
    int credentialRequests_ = 0;
    bool closing_ = false;
};

}  // namespace apo::sharing
