/*
 * Translates the sharing packets and the objects nested in them to and from JSON, and registers
 * the packet types. Each WriteMembers is paired with a ReadMembers using the same keys; packets
 * derived from AuthedPacket that add members call its version first, so the credentials travel
 * beside their own data. Reading is lenient: a missing member becomes a default instead of failing
 * the packet, so whoever uses the packet has to check the values.
 */
#include "sharing/packets/sharing_packets.h"

namespace apo::sharing {

namespace {

// Gives nullptr both for an absent key and for a value that is not an object. The pointer leads
// into `in`, so it must not outlive it.
const json::Json* Member(const json::Json& in, const char* key) {
    if (!in.is_object()) return nullptr;
    auto it = in.find(key);
    return it == in.end() ? nullptr : &*it;
}

}  // namespace

json::Json AuthID::ToJson() const {
    return json::Json{{"ID", ID}, {"KEY1", KEY1}, {"KEY2", KEY2}};
}

// Only a value that is not an object is refused; an object without the keys still gives an AuthID,
// with ID 0 and empty strings.
std::optional<AuthID> AuthID::FromJson(const json::Json& value) {
    if (!value.is_object()) return std::nullopt;
    AuthID id;
    id.ID = json::GetInt(value, "ID", 0);
    id.KEY1 = json::GetString(value, "KEY1", "");
    id.KEY2 = json::GetString(value, "KEY2", "");
    return id;
}

json::Json CLRocket::ToJson() const {
    return json::Json{{"Title", Title},
                      {"Description", Description},
                      {"JSON", JSON},
                      {"ID", ID},
                      {"Score", Score},
                      {"HotScore", HotScore},
                      {"Downloads", Downloads},
                      {"LocalUpvote", LocalUpvote},
                      {"LocalDownvote", LocalDownvote},
                      {"CanDelete", CanDelete}};
}

// A field left out cannot be told from one sent with its default: a missing Score reads as 0.
CLRocket CLRocket::FromJson(const json::Json& v) {
    CLRocket r;
    r.Title = json::GetString(v, "Title", "");
    r.Description = json::GetString(v, "Description", "");
    r.JSON = json::GetString(v, "JSON", "");
    r.ID = json::GetString(v, "ID", "");
    r.Score = json::GetInt(v, "Score", 0);
    r.HotScore = json::GetInt(v, "HotScore", 0);
    r.Downloads = json::GetInt(v, "Downloads", 0);
    r.LocalUpvote = json::GetBool(v, "LocalUpvote", false);
    r.LocalDownvote = json::GetBool(v, "LocalDownvote", false);
    r.CanDelete = json::GetBool(v, "CanDelete", false);
    return r;
}

json::Json SharingCategory::ToJson() const {
    return json::Json{{"categoryName", categoryName}};
}

SharingCategory SharingCategory::FromJson(const json::Json& v) {
    return SharingCategory{json::GetString(v, "categoryName", "")};
}

void AuthedPacket::WriteMembers(json::Json& out) const {
    // Missing credentials are written as an explicit null. On reading, AuthID::FromJson refuses
    // null because it is not an object, so the member comes back as nullopt.
    out["Credentials"] = Credentials ? Credentials->ToJson() : json::Json(nullptr);
}

void AuthedPacket::ReadMembers(const json::Json& in) {
    const json::Json* c = Member(in, "Credentials");
    Credentials = c ? AuthID::FromJson(*c) : std::nullopt;
}

void ZVRBasePacket::WriteMembers(json::Json& out) const {
    out["Authed"] = Authed;
    out["AuthID"] = AuthID;
}

void ZVRBasePacket::ReadMembers(const json::Json& in) {
    Authed = json::GetBool(in, "Authed", false);
    // An absent AuthID reads as -1, the field's initial value, which keeps it apart from an ID of
    // 0.
    AuthID = json::GetInt(in, "AuthID", -1);
}

void ServerErrorPacket::WriteMembers(json::Json& out) const {
    out["Task"] = Task;
}

void ServerErrorPacket::ReadMembers(const json::Json& in) {
    Task = json::GetString(in, "Task", "");
}

void CategoryRequestPacket::WriteMembers(json::Json& out) const {
    // This override replaces the base version, so without the call the request would go out
    // without its credentials.
    AuthedPacket::WriteMembers(out);
    out["Page"] = Page;
    // This spelling is the key on the wire; ReadMembers and the other side have to use the same
    // one.
    out["PageLenght"] = PageLenght;
    out["Category"] = Category.ToJson();
}

void CategoryRequestPacket::ReadMembers(const json::Json& in) {
    AuthedPacket::ReadMembers(in);
    Page = json::GetInt(in, "Page", 0);
    PageLenght = json::GetInt(in, "PageLenght", 0);
    const json::Json* c = Member(in, "Category");
    // Assigned even when the member is absent, so a packet object that is read into twice does not
    // keep the old category.
    Category = c ? SharingCategory::FromJson(*c) : SharingCategory{};
}

void CategoryResponsePacket::WriteMembers(json::Json& out) const {
    out["onPage"] = onPage;
}

void CategoryResponsePacket::ReadMembers(const json::Json& in) {
    // The loop below appends, so old entries must go first; it also means that a missing or
    // malformed list leaves the page empty.
    onPage.clear();
    const json::Json* list = Member(in, "onPage");
    if (!list || !list->is_array()) return;
    for (const auto& id : *list) {
        // Entries that are not strings are skipped without failing the packet: ["a", 5, "b"] gives
        // "a" and "b".
        if (id.is_string()) onPage.push_back(id.get<std::string>());
    }
}

void DownloadRequestPacket::WriteMembers(json::Json& out) const {
    AuthedPacket::WriteMembers(out);
    out["targetRocket"] = targetRocket;
}

void DownloadRequestPacket::ReadMembers(const json::Json& in) {
    AuthedPacket::ReadMembers(in);
    targetRocket = json::GetString(in, "targetRocket", "");
}

void RocketResponsePacket::WriteMembers(json::Json& out) const {
    out["response"] = response.ToJson();
}

void RocketResponsePacket::ReadMembers(const json::Json& in) {
    const json::Json* r = Member(in, "response");
    // Without a response member this is an empty rocket, not an error.
    response = r ? CLRocket::FromJson(*r) : CLRocket{};
}

void UploadRocketRequest::WriteMembers(json::Json& out) const {
    AuthedPacket::WriteMembers(out);
    out["toUpload"] = toUpload.ToJson();
}

void UploadRocketRequest::ReadMembers(const json::Json& in) {
    AuthedPacket::ReadMembers(in);
    const json::Json* r = Member(in, "toUpload");
    toUpload = r ? CLRocket::FromJson(*r) : CLRocket{};
}

void RocketUploadResponse::WriteMembers(json::Json& out) const {
    AuthedPacket::WriteMembers(out);
    out["rocketID"] = rocketID;
}

void RocketUploadResponse::ReadMembers(const json::Json& in) {
    AuthedPacket::ReadMembers(in);
    rocketID = json::GetString(in, "rocketID", "");
}

void VotePacket::WriteMembers(json::Json& out) const {
    AuthedPacket::WriteMembers(out);
    out["voteOn"] = voteOn;
    out["vote"] = vote;
}

void VotePacket::ReadMembers(const json::Json& in) {
    AuthedPacket::ReadMembers(in);
    voteOn = json::GetString(in, "voteOn", "");
    // A missing vote reads as false, the same as a false that was sent.
    vote = json::GetBool(in, "vote", false);
}

void VoteResponse::WriteMembers(json::Json& out) const {
    out["Action"] = Action;
}

void VoteResponse::ReadMembers(const json::Json& in) {
    Action = json::GetString(in, "Action", "");
}

void DeletePacket::WriteMembers(json::Json& out) const {
    AuthedPacket::WriteMembers(out);
    out["Target"] = Target;
}

void DeletePacket::ReadMembers(const json::Json& in) {
    AuthedPacket::ReadMembers(in);
    Target = json::GetString(in, "Target", "");
}

// Builds a new registry on each call, starting from the framework's own packets. A packet class
// added to the sharing set needs its line here as well.
sockets::PacketRegistry SharingRegistry() {
    auto registry = sockets::PacketRegistry::WithFrameworkPackets();
    registry.Register<AuthedPacket>();
    registry.Register<ZVRBasePacket>();
    registry.Register<GenerateAuthPacket>();
    registry.Register<CredGenResponse>();
    registry.Register<CheckAuthPacket>();
    registry.Register<ServerErrorPacket>();
    registry.Register<CategoryRequestPacket>();
    registry.Register<CategoryResponsePacket>();
    registry.Register<DownloadRequestPacket>();
    registry.Register<RocketResponsePacket>();
    registry.Register<UploadRocketRequest>();
    registry.Register<RocketUploadResponse>();
    registry.Register<VotePacket>();
    registry.Register<VoteResponse>();
    registry.Register<DeletePacket>();
    return registry;
}

}  // namespace apo::sharing
