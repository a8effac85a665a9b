#pragma once
// Where the sharing server keeps identities, designs and votes: one SQL database (SQLite or
// PostgreSQL) shared by every server instance that points at it. Every statement binds its
// values; nothing from a packet becomes SQL text.
//
// Identities hold a random salt and the salted hash of their two keys, never the keys. Times are
// whole seconds since 1970.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sql/database.h"
#include "sharing/packets/sharing_packets.h"

namespace apo::sharing {

class ShareStore {
  public:
    explicit ShareStore(sql::Pool& pool) : pool_(pool) {}

    // Creates the tables that are missing.
    bool Migrate(std::string* error);

    // New credentials (the only time the keys exist in the clear).
    std::optional<AuthID> CreateIdentity(int64_t now);
    // The identity's id when the credentials match one.
    std::optional<int64_t> Authenticate(const AuthID& credentials);

    enum class Upload { Stored, Limit, Failed };
    struct UploadResult {
        Upload outcome = Upload::Failed;
        int64_t id = 0;
    };
    // Stores a design unless the owner has stored `perDay` or more in the last day.
    UploadResult StoreDesign(int64_t owner, const std::string& title,
                             const std::string& description, const std::string& body, int64_t now,
                             int perDay);

    // Ids of one page of a category (TOP, HOT, NEW, OWN); an unknown category gives nullopt.
    // `titleQuery`, when not empty, keeps designs whose title contains it (any case).
    std::optional<std::vector<int64_t>> Page(std::string_view category, int64_t asker, int page,
                                             int length, int64_t now,
                                             const std::string& titleQuery = {});
    // A design as `asker` sees it (asker 0: nobody); counts a download when asked to.
    std::optional<CLRocket> Design(int64_t id, int64_t asker, int64_t now, bool countDownload);

    enum class Vote { Placed, Revoked, NoDesign, Failed };
    Vote CastVote(int64_t design, int64_t voter, bool up, int64_t now);

    enum class Delete { Deleted, NotOwner, NoDesign, Failed };
    Delete DeleteDesign(int64_t design, int64_t asker);

    // The cached preview picture (PNG bytes; kept as hex text, which both databases take alike).
    std::optional<std::string> Preview(int64_t design);
    void StorePreview(int64_t design, const std::string& png);

    // Seconds over which votes count towards HOT.
    static constexpr int64_t kHotWindow = 3 * 24 * 3600;

  private:
    sql::Pool& pool_;
};

// A design id as it travels ("17"); nullopt for anything but a positive decimal number.
std::optional<int64_t> ParseDesignId(std::string_view text);

}  // namespace apo::sharing
