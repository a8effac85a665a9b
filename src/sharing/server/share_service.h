#pragma once
// The sharing server's answers: one packet in, at most one packet out, whatever the transport.
// Every request but GenerateAuthPacket needs valid credentials, else the answer is a
// ServerErrorPacket with Error "AUTHENTICATION". Failures answer with a ServerErrorPacket whose
// Task names the operation (OP_UPLOAD_LIMIT for the upload limit) and whose Error says why in
// words a player can read. Safe from several threads at once.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "sharing/packets/sharing_packets.h"
#include "sharing/server/share_store.h"

namespace apo::sharing {

struct ServiceLimits {
    int uploadsPerDay = 10;
    int pageLength = 6;  // when the request leaves PageLenght at 0
    int maxPageLength = 50;
    int maxPages = 100;
    size_t maxTitleBytes = 100;
    size_t maxDescriptionBytes = 2000;
    int credentialsPerAddressPerHour = 10;
};

class ShareService {
  public:
    using Now = std::function<int64_t()>;  // seconds since 1970
    ShareService(ShareStore& store, ServiceLimits limits, Now now = {});

    std::unique_ptr<DefaultPacket> Handle(const DefaultPacket& packet, const std::string& address);

    // Runs after a design is stored (the preview is drawn there).
    std::function<void(int64_t id, const std::string& body)> onUploaded;

    const ServiceLimits& Limits() const { return limits_; }

  private:
    std::unique_ptr<DefaultPacket> GenerateCredentials(const std::string& address);
    std::unique_ptr<DefaultPacket> Category(const CategoryRequestPacket& p, int64_t who);
    std::unique_ptr<DefaultPacket> Download(const DownloadRequestPacket& p, int64_t who);
    std::unique_ptr<DefaultPacket> Upload(const UploadRocketRequest& p, int64_t who);
    std::unique_ptr<DefaultPacket> Vote(const VotePacket& p, int64_t who);
    std::unique_ptr<DefaultPacket> Remove(const DeletePacket& p, int64_t who);
    bool AllowCredentials(const std::string& address, int64_t now);

    ShareStore& store_;
    ServiceLimits limits_;
    Now now_;
    std::mutex mutex_;
    std::map<std::string, std::deque<int64_t>> credentialTimes_;
};

}  // namespace apo::sharing
