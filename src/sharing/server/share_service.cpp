/*
 * Handle sorts packets by type, checks credentials against the store where they are needed, and
 * passes the confirmed identity number to one private method per operation. Those methods check
 * the input, call the store and build either a success packet or an error through Fail. Handle
 * then ties the result to the request, so they need not do so themselves. Lasting data belongs to
 * the store; what changes here while serving is the list of credential times per address, guarded
 * by mutex_.
 */
#include "sharing/server/share_service.h"

#include <chrono>

#include "design/build_save.h"
#include "platform/log/log.h"

namespace apo::sharing {

namespace {

std::unique_ptr<DefaultPacket> Fail(std::string task, std::string error) {
    return std::make_unique<ServerErrorPacket>(std::move(task), std::move(error));
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// The loop variable is unsigned so that UTF-8 bytes from 0x80 up pass; as signed chars they would
// be negative and count as below 0x20.
bool HasControl(const std::string& s) {
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7f) return true;
    }
    return false;
}

const char* kServerTrouble = "The sharing server cannot do this right now; try again later.";

}  // namespace

ShareService::ShareService(ShareStore& store, ServiceLimits limits, Now now)
    : store_(store), limits_(limits), now_(std::move(now)) {
    // An empty Now falls back to the system clock. A caller's own clock drives the credential
    // window here and the times handed to the store.
    if (!now_) {
        now_ = [] {
            return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                            std::chrono::system_clock::now().time_since_epoch())
                                            .count());
        };
    }
}

std::unique_ptr<DefaultPacket> ShareService::Handle(const DefaultPacket& packet,
                                                    const std::string& address) {
    std::unique_ptr<DefaultPacket> answer;
    // Framework packets and answers to the server's own pings need no answer.
    if (packet.Is<sockets::PingPacket>() || packet.Is<sockets::ClientReadyPacket>()) return nullptr;
    if (packet.Is<GenerateAuthPacket>()) {
        answer = GenerateCredentials(address);
    } else if (const auto* authed = packet.As<AuthedPacket>()) {
        std::optional<int64_t> who;
        // Absent and wrong credentials both leave who empty and get the same answer, so the
        // operations below can rely on a confirmed identity.
        if (authed->Credentials) who = store_.Authenticate(*authed->Credentials);
        if (!who) {
            answer = Fail("OP_AUTH", std::string(kAuthenticationError));
        } else if (const auto* p = packet.As<CategoryRequestPacket>()) {
            answer = Category(*p, *who);
        } else if (const auto* p = packet.As<DownloadRequestPacket>()) {
            answer = Download(*p, *who);
        } else if (const auto* p = packet.As<UploadRocketRequest>()) {
            answer = Upload(*p, *who);
        } else if (const auto* p = packet.As<VotePacket>()) {
            answer = Vote(*p, *who);
        } else if (const auto* p = packet.As<DeletePacket>()) {
            answer = Remove(*p, *who);
        } else if (packet.ContainsType<CheckAuthPacket>()) {
            // The credentials have already passed above, so an empty packet is the whole
            // confirmation.
            answer = std::make_unique<DefaultPacket>();
        } else {
            answer = Fail("OP_UNKNOWN", "The server does not take this packet.");
        }
    } else {
        // An answer the server never asked for is dropped; anything else is refused aloud.
        if (packet.ResponseTo != -1) return nullptr;
        answer = Fail("OP_UNKNOWN", "The server does not take this packet.");
    }
    // Every branch that gets here has set answer. Its PacketID is left to the caller, which
    // numbers packets per connection.
    answer->AnswerTo(packet);
    return answer;
}

// Keeps a sliding hour per address, oldest time first. With a limit of 10, an eleventh request
// within the hour is refused, and a slot frees once the oldest time is exactly 3600 seconds old.
// Refused requests are not recorded, so retrying does not lengthen the wait.
bool ShareService::AllowCredentials(const std::string& address, int64_t now) {
    std::lock_guard lock(mutex_);
    auto& times = credentialTimes_[address];
    while (!times.empty() && times.front() <= now - 3600) times.pop_front();
    if (static_cast<int>(times.size()) >= limits_.credentialsPerAddressPerHour) return false;
    times.push_back(now);
    // Forget quiet addresses so the map does not grow without end.
    if (credentialTimes_.size() > 100000) {
        for (auto it = credentialTimes_.begin(); it != credentialTimes_.end();) {
            it = it->second.empty() ? credentialTimes_.erase(it) : std::next(it);
        }
    }
    return true;
}

std::unique_ptr<DefaultPacket> ShareService::GenerateCredentials(const std::string& address) {
    int64_t now = now_();
    if (!AllowCredentials(address, now)) {
        log::Warning("sharing server: too many credential requests from ", address);
        return Fail("OP_GENERATE_AUTH", "Too many new credentials from this address; try later.");
    }
    auto id = store_.CreateIdentity(now);
    if (!id) return Fail("OP_GENERATE_AUTH", kServerTrouble);
    log::Info("sharing server: new identity ", id->ID);
    auto answer = std::make_unique<CredGenResponse>();
    answer->Authenticate(*id);
    return answer;
}

std::unique_ptr<DefaultPacket> ShareService::Category(const CategoryRequestPacket& p, int64_t who) {
    // With the default limits a PageLenght of 0 or less gives 6, 20 stays 20 and 200 becomes 50.
    // Pages count from 0, so 99 is the last one accepted.
    int length =
        p.PageLenght <= 0 ? limits_.pageLength : std::min(p.PageLenght, limits_.maxPageLength);
    if (p.Page < 0 || p.Page >= limits_.maxPages) {
        return Fail("OP_CATEGORY", "There is no such page.");
    }
    auto ids = store_.Page(p.Category.categoryName, who, p.Page, length, now_());
    if (!ids) return Fail("OP_CATEGORY", "There is no such category.");
    auto answer = std::make_unique<CategoryResponsePacket>();
    for (int64_t id : *ids) answer->onPage.push_back(std::to_string(id));
    return answer;
}

std::unique_ptr<DefaultPacket> ShareService::Download(const DownloadRequestPacket& p, int64_t who) {
    auto id = ParseDesignId(p.targetRocket);
    // The true counts this as a download. An id that does not parse skips the store and reads to
    // the player like a deleted design.
    auto rocket = id ? store_.Design(*id, who, now_(), true) : std::nullopt;
    if (!rocket) return Fail("OP_DOWNLOAD", "This design is no longer shared.");
    auto answer = std::make_unique<RocketResponsePacket>();
    answer->response = std::move(*rocket);
    return answer;
}

std::unique_ptr<DefaultPacket> ShareService::Upload(const UploadRocketRequest& p, int64_t who) {
    std::string title = Trim(p.toUpload.Title);
    const std::string& description = p.toUpload.Description;
    if (title.empty()) return Fail("OP_UPLOAD", "A shared design needs a title.");
    // The size is in bytes, not characters: a limit of 100 holds only 50 two-byte letters.
    if (title.size() > limits_.maxTitleBytes || HasControl(title))
        return Fail("OP_UPLOAD", "The title is too long.");
    if (description.size() > limits_.maxDescriptionBytes)
        return Fail("OP_UPLOAD", "The description is too long.");
    std::string why;
    // What gets stored is the parsed design written out again, not the sender's text, so anything
    // the parser does not keep is not passed on to other players. The parser's reason goes to the
    // log, the player gets a plain sentence.
    auto design = design::BuildSave::Parse(p.toUpload.JSON, &why);
    if (!design) {
        log::Info("sharing server: refused an upload from identity ", who, ": ", why);
        return Fail("OP_UPLOAD", "This is not a design the game can open.");
    }
    if (design->parts.empty()) return Fail("OP_UPLOAD", "The design has no parts.");
    std::string body = design->ToJsonText();
    auto stored = store_.StoreDesign(who, title, description, body, now_(), limits_.uploadsPerDay);
    if (stored.outcome == ShareStore::Upload::Limit) {
        return Fail(std::string(kUploadLimitTask), "You can share " +
                                                       std::to_string(limits_.uploadsPerDay) +
                                                       " designs a day. Try again tomorrow.");
    }
    if (stored.outcome != ShareStore::Upload::Stored) return Fail("OP_UPLOAD", kServerTrouble);
    // Called on the handling thread with the id and the stored body; the player's answer waits
    // until it returns.
    if (onUploaded) onUploaded(stored.id, body);
    auto answer = std::make_unique<RocketUploadResponse>();
    answer->rocketID = std::to_string(stored.id);
    return answer;
}

std::unique_ptr<DefaultPacket> ShareService::Vote(const VotePacket& p, int64_t who) {
    auto id = ParseDesignId(p.voteOn);
    // An unparsable id is answered as NoDesign without a store call. Placed and Revoked are the
    // outcomes that pass the switch and get a VoteResponse.
    auto outcome = id ? store_.CastVote(*id, who, p.vote, now_()) : ShareStore::Vote::NoDesign;
    switch (outcome) {
        case ShareStore::Vote::NoDesign:
            return Fail("OP_VOTE", "This design is no longer shared.");
        case ShareStore::Vote::Failed:
            return Fail("OP_VOTE", kServerTrouble);
        default:
            break;
    }
    auto answer = std::make_unique<VoteResponse>();
    answer->Action = std::string(outcome == ShareStore::Vote::Placed ? kVotePlaced : kVoteRevoked);
    return answer;
}

std::unique_ptr<DefaultPacket> ShareService::Remove(const DeletePacket& p, int64_t who) {
    auto id = ParseDesignId(p.Target);
    // Ownership is decided by the store, not here. An empty packet means the design was deleted.
    auto outcome = id ? store_.DeleteDesign(*id, who) : ShareStore::Delete::NoDesign;
    switch (outcome) {
        case ShareStore::Delete::Deleted:
            return std::make_unique<DefaultPacket>();
        case ShareStore::Delete::NotOwner:
            return Fail("OP_DELETE", "Only the player who shared a design can delete it.");
        case ShareStore::Delete::NoDesign:
            return Fail("OP_DELETE", "This design is no longer shared.");
        default:
            return Fail("OP_DELETE", kServerTrouble);
    }
}

}  // namespace apo::sharing
