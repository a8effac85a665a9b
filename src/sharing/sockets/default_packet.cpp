/*
 * Converts packets to JSON and back. Writing fills in the envelope and then lets the concrete type
 * add its members through WriteMembers; reading has FromSendable choose the type from the registry
 * before ReadFrom fills the object. Each key is spelled out once for writing and once for reading,
 * so both must change together.
 */
#include "sharing/sockets/default_packet.h"

#include "sharing/sockets/framing.h"

namespace apo::sockets {

json::Json DefaultPacket::ToJSON() const {
    json::Json out = json::Json::object();
    out["ContainedType"] = ContainedType;
    out["PacketID"] = PacketID;
    out["ResponseTo"] = ResponseTo;
    out["Success"] = Success;
    out["Error"] = Error;
    // Own members go into the same object as the envelope, so a packet type must not reuse an
    // envelope name.
    WriteMembers(out);
    return out;
}

std::string DefaultPacket::ToSendable() {
    // Set here because a new packet's ContainedType is empty, and ToJSON alone would write it that
    // way.
    ContainedType = std::string(TypeName());
    return PacketText(ToJSON());
}

void DefaultPacket::ReadFrom(const json::Json& in) {
    ContainedType = json::GetString(in, "ContainedType", "");
    PacketID = json::GetInt(in, "PacketID", 0);
    ResponseTo = json::GetInt(in, "ResponseTo", -1);
    Success = json::GetBool(in, "Success", true);
    Error = json::GetString(in, "Error", "");
    ReadMembers(in);
}

bool PacketRegistry::Knows(std::string_view name) const {
    return factories_.find(name) != factories_.end();
}

std::unique_ptr<DefaultPacket> PacketRegistry::Create(std::string_view name) const {
    auto it = factories_.find(name);
    // An unregistered name still gives a usable envelope, so FromSendable need not check for null.
    if (it == factories_.end()) return std::make_unique<DefaultPacket>();
    return it->second();
}

PacketRegistry PacketRegistry::WithFrameworkPackets() {
    PacketRegistry registry;
    registry.Register<DefaultPacket>();
    registry.Register<PingPacket>();
    registry.Register<ClientReadyPacket>();
    registry.Register<AuthenticationHeaderPacket>();
    registry.Register<MessagePacket>();
    return registry;
}

std::unique_ptr<DefaultPacket> FromSendable(const json::Json& value,
                                            const PacketRegistry& registry) {
    if (!value.is_object()) return nullptr;
    // The type has to be settled first: ReadFrom reaches the right ReadMembers only through the
    // concrete object.
    auto packet = registry.Create(json::GetString(value, "ContainedType", ""));
    packet->ReadFrom(value);
    return packet;
}

void AuthenticationHeaderPacket::WriteMembers(json::Json& out) const {
    out["ID"] = ID;
    out["KEY1"] = KEY1;
    out["KEY2"] = KEY2;
}

void AuthenticationHeaderPacket::ReadMembers(const json::Json& in) {
    ID = json::GetInt(in, "ID", 0);
    KEY1 = json::GetString(in, "KEY1", "");
    KEY2 = json::GetString(in, "KEY2", "");
}

void MessagePacket::WriteMembers(json::Json& out) const {
    out["inside"] = inside;
    out["orgin"] = orgin;
}

void MessagePacket::ReadMembers(const json::Json& in) {
    inside = json::GetString(in, "inside", "");
    orgin = json::GetString(in, "orgin", "");
}

}  // namespace apo::sockets
