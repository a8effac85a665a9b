#pragma once
// The packet envelope and the registry of packet types.
//
// Every packet travels as the JSON object of its envelope members (ContainedType, PacketID,
// ResponseTo, Success, Error) followed by its own members. ContainedType carries the packet's
// full type name, which the receiver looks up in a closed registry to rebuild the concrete
// packet: only registered names resolve; any other name gives the plain envelope. Members are
// read by name; unknown members are ignored and absent or mistyped ones keep their defaults.
//
// Packets come from outside: reading never throws, and a text that is not a JSON object gives
// no packet at all.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/json/json.h"

namespace apo::sockets {

class DefaultPacket {
  public:
    static constexpr std::string_view kTypeName =
        "ServerTransferProgram.ServerControlLiberary.DataControllers.PacketSystem.DefaultPacket";

    virtual ~DefaultPacket() = default;

    std::string ContainedType;
    // Given by the connection that sends the packet (a counter of its own); 0 until then.
    int32_t PacketID = 0;
    int32_t ResponseTo = -1;
    bool Success = true;
    std::string Error;

    virtual std::string_view TypeName() const { return kTypeName; }

    void SetError(std::string msg) {
        Success = false;
        Error = std::move(msg);
    }
    // Makes this packet the answer to `request`.
    void AnswerTo(const DefaultPacket& request) { ResponseTo = request.PacketID; }

    json::Json ToJSON() const;
    // ContainedType = this type's name, then the compact JSON text.
    std::string ToSendable();
    // Reads envelope and own members from a JSON object.
    void ReadFrom(const json::Json& object);

    template <typename T>
    bool Is() const {
        return dynamic_cast<const T*>(this) != nullptr;
    }
    // Exactly this type (no subclass).
    template <typename T>
    bool ContainsType() const {
        return TypeName() == T::kTypeName;
    }
    template <typename T>
    const T* As() const {
        return dynamic_cast<const T*>(this);
    }

  protected:
    virtual void WriteMembers(json::Json&) const {}
    virtual void ReadMembers(const json::Json&) {}
};

class PacketRegistry {
  public:
    using Factory = std::function<std::unique_ptr<DefaultPacket>()>;

    template <typename T>
    void Register() {
        factories_[std::string(T::kTypeName)] = [] { return std::make_unique<T>(); };
    }
    bool Knows(std::string_view name) const;
    // A fresh packet of the named type, or a plain DefaultPacket for a name not registered.
    std::unique_ptr<DefaultPacket> Create(std::string_view name) const;

    // The envelope and the framework's own packets.
    static PacketRegistry WithFrameworkPackets();

  private:
    std::map<std::string, Factory, std::less<>> factories_;
};

// Rebuilds a packet from its JSON object; nullptr if `value` is not an object.
std::unique_ptr<DefaultPacket> FromSendable(const json::Json& value,
                                            const PacketRegistry& registry);

// The framework's packets.
class PingPacket : public DefaultPacket {
  public:
    static constexpr std::string_view kTypeName =
        "ServerTransferProgram.ServerControlLiberary.DataControllers.PacketSystem.Packets."
        "PingPacket";
    std::string_view TypeName() const override { return kTypeName; }
};

class ClientReadyPacket : public DefaultPacket {
  public:
    static constexpr std::string_view kTypeName =
        "ServerControlFramework.ServerControlLiberary.DataControllers.PacketSystem.Packets."
        "ClientReadyPacket";
    std::string_view TypeName() const override { return kTypeName; }
};

class AuthenticationHeaderPacket : public DefaultPacket {
  public:
    static constexpr std::string_view kTypeName =
        "ServerTransferProgram.ServerControlLiberary.DataControllers.PacketSystem.Packets."
        "AuthenticationHeaderPacket";
    AuthenticationHeaderPacket() = default;
    AuthenticationHeaderPacket(int id, std::string key1, std::string key2)
        : ID(id), KEY1(std::move(key1)), KEY2(std::move(key2)) {}
    int32_t ID = 0;
    std::string KEY1, KEY2;
    std::string_view TypeName() const override { return kTypeName; }

  protected:
    void WriteMembers(json::Json& out) const override;
    void ReadMembers(const json::Json& in) override;
};

class MessagePacket : public DefaultPacket {
  public:
    static constexpr std::string_view kTypeName =
        "ServerControlFramework.ServerControlLiberary.DataControllers.PacketSystem.Packets."
        "MessagePacket";
    MessagePacket() = default;
    explicit MessagePacket(std::string content) : inside(std::move(content)) {}
    std::string inside, orgin;
    std::string_view TypeName() const override { return kTypeName; }

  protected:
    void WriteMembers(json::Json& out) const override;
    void ReadMembers(const json::Json& in) override;
};

}  // namespace apo::sockets
