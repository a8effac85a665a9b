#pragma once
// The sharing packet set: what the game and the sharing server say to each other, member by
// member (the type names are part of the wire format). Objects nested in packets are plain JSON
// objects; absent members keep the defaults below.
//
// Errors the game reacts to: Error "AUTHENTICATION" (credentials rejected, for any packet) and
// Task "OP_UPLOAD_LIMIT" (the upload limit is reached; the Error text is shown to the player).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json.h"
#include "sharing/sockets/default_packet.h"

namespace apo::sharing {

using sockets::DefaultPacket;

#define APO_SHARED "ServerControlSoftware.Externals.Shared."

// Credentials issued by the server: opaque to the game.
struct AuthID {
    static constexpr std::string_view kTypeName = APO_SHARED "Objects.AuthID";
    int32_t ID = 0;
    std::string KEY1, KEY2;
    json::Json ToJson() const;
    // nullopt unless an object.
    static std::optional<AuthID> FromJson(const json::Json& value);
};

// One shared design; the three flags are computed by the server for the asking player.
struct CLRocket {
    static constexpr std::string_view kTypeName = APO_SHARED "Objects.CLRocket";
    std::string Title, Description, JSON, ID;
    int32_t Score = 0, HotScore = 0, Downloads = 0;
    bool LocalUpvote = false, LocalDownvote = false, CanDelete = false;
    json::Json ToJson() const;
    static CLRocket FromJson(const json::Json& value);
};

struct SharingCategory {
    static constexpr std::string_view kTypeName = APO_SHARED "RequestPackets.SharingCategory";
    std::string categoryName;
    json::Json ToJson() const;
    static SharingCategory FromJson(const json::Json& value);
};

namespace categories {
inline constexpr std::string_view TOP = "TOP";
inline constexpr std::string_view HOT = "HOT";
inline constexpr std::string_view NEW = "NEW";
inline constexpr std::string_view OWN = "OWN";
}  // namespace categories

inline constexpr std::string_view kAuthenticationError = "AUTHENTICATION";
inline constexpr std::string_view kUploadLimitTask = "OP_UPLOAD_LIMIT";
inline constexpr std::string_view kVotePlaced = "VOTE_PLACED";
inline constexpr std::string_view kVoteRevoked = "VOTE_REVOKED";

#define APO_PACKET_TYPE(name)                           \
    static constexpr std::string_view kTypeName = name; \
    std::string_view TypeName() const override {        \
        return kTypeName;                               \
    }

#define APO_PACKET_MEMBERS                             \
  protected:                                           \
    void WriteMembers(json::Json& out) const override; \
    void ReadMembers(const json::Json& in) override;   \
                                                       \
  public:

class AuthedPacket : public DefaultPacket {
  public:
    APO_PACKET_TYPE(APO_SHARED "AuthedPacket")
    std::optional<AuthID> Credentials;
    void Authenticate(AuthID creds) { Credentials = std::move(creds); }
    bool Authed() const { return Credentials.has_value(); }
    APO_PACKET_MEMBERS
};

class ZVRBasePacket : public DefaultPacket {
  public:
    APO_PACKET_TYPE(APO_SHARED "ZVRBasePacket")
    bool Authed = false;
    int32_t AuthID = -1;
    APO_PACKET_MEMBERS
};

class GenerateAuthPacket : public DefaultPacket {
  public:
    APO_PACKET_TYPE(APO_SHARED "Packets.GenerateAuthPacket")
};

class CredGenResponse : public AuthedPacket {
  public:
    APO_PACKET_TYPE(APO_SHARED "ResponsePacket.CredGenResponse")
};

class CheckAuthPacket : public AuthedPacket {
  public:
    APO_PACKET_TYPE(APO_SHARED "Packets.CheckAuthPacket")
};

class ServerErrorPacket : public DefaultPacket {
  public:
    APO_PACKET_TYPE(APO_SHARED "Packets.ServerErrorPacket")
    ServerErrorPacket() = default;
    ServerErrorPacket(std::string task, std::string error) : Task(std::move(task)) {
        SetError(std::move(error));
    }
    std::string Task;
    APO_PACKET_MEMBERS
};

class CategoryRequestPacket : public AuthedPacket {
  public:
    APO_PACKET_TYPE(APO_SHARED "RequestPackets.CategoryRequestPacket")
    int32_t Page = 0;
    int32_t PageLenght = 0;
    SharingCategory Category;
    APO_PACKET_MEMBERS
};

class CategoryResponsePacket : public DefaultPacket {
  public:
    APO_PACKET_TYPE(APO_SHARED "ResponsePacket.CategoryResponsePacket")
    std::vector<std::string> onPage;
    APO_PACKET_MEMBERS
};

class DownloadRequestPacket : public AuthedPacket {
  public:
    APO_PACKET_TYPE(APO_SHARED "RequestPackets.DownloadRequestPacket")
    std::string targetRocket;
    APO_PACKET_MEMBERS
};

class RocketResponsePacket : public DefaultPacket {
  public:
    APO_PACKET_TYPE(APO_SHARED "ResponsePacket.RocketResponsePacket")
    CLRocket response;
    APO_PACKET_MEMBERS
};

class UploadRocketRequest : public AuthedPacket {
  public:
    APO_PACKET_TYPE(APO_SHARED "RequestPackets.UploadRocketRequest")
    CLRocket toUpload;
    APO_PACKET_MEMBERS
};

class RocketUploadResponse : public AuthedPacket {
  public:
    APO_PACKET_TYPE(APO_SHARED "ResponsePacket.RocketUploadResponse")
    std::string rocketID;
    APO_PACKET_MEMBERS
};

class VotePacket : public AuthedPacket {
  public:
    APO_PACKET_TYPE(APO_SHARED "RequestPackets.VotePacket")
    std::string voteOn;
    bool vote = false;
    APO_PACKET_MEMBERS
};

class VoteResponse : public DefaultPacket {
  public:
    APO_PACKET_TYPE(APO_SHARED "ResponsePacket.VoteResponse")
    std::string Action;
    APO_PACKET_MEMBERS
};

class DeletePacket : public AuthedPacket {
  public:
    APO_PACKET_TYPE(APO_SHARED "RequestPackets.DeletePacket")
    std::string Target;
    APO_PACKET_MEMBERS
};

#undef APO_PACKET_MEMBERS
#undef APO_PACKET_TYPE
#undef APO_SHARED

// The framework's packets and the whole sharing set.
sockets::PacketRegistry SharingRegistry();

// `LastID` counter: GenerateID returns it, then adds 1.
struct IDGenerator {
    int64_t LastID = 0;
    int64_t GenerateID() { return LastID++; }
};

}  // namespace apo::sharing
