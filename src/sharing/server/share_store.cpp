/*
 * Keeps identities, designs, votes and preview pictures in SQL that runs on both SQLite and
 * PostgreSQL, branching on the backend only for key types and locking. Migrate must have made the
 * tables before the other methods are used. Each method takes a connection from the pool for its
 * own duration and turns database failures into an empty result or a Failed outcome, except
 * StorePreview, which just logs them. A design's score is a stored sum of its votes, rewritten
 * with each vote, while the hot score is summed afresh from recent votes on each read.
 */
#include "sharing/server/share_store.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/crypto/tokens.h"
#include "platform/log/log.h"

namespace apo::sharing {

namespace {

using sql::Backend;
using sql::Param;

// Both key types make the database number new rows itself. Tables come in the order of their
// references, and IF NOT EXISTS lets this run at each start; it does not alter a table that
// already exists. The primary key on (design, voter) holds a player to one vote per design and is
// what the upsert in CastVote conflicts on.
std::string Schema(Backend backend) {
    std::string key = backend == Backend::Sqlite ? "INTEGER PRIMARY KEY" : "BIGSERIAL PRIMARY KEY";
    return "CREATE TABLE IF NOT EXISTS identities (id " + key +
           ", salt TEXT NOT NULL, key_hash TEXT NOT NULL, created BIGINT NOT NULL);"
           "CREATE TABLE IF NOT EXISTS designs (id " +
           key +
           ", owner BIGINT NOT NULL REFERENCES identities(id), title TEXT NOT NULL,"
           " description TEXT NOT NULL, body TEXT NOT NULL, created BIGINT NOT NULL,"
           " downloads BIGINT NOT NULL DEFAULT 0, score BIGINT NOT NULL DEFAULT 0);"
           "CREATE INDEX IF NOT EXISTS designs_by_time ON designs(created);"
           "CREATE INDEX IF NOT EXISTS designs_by_owner ON designs(owner, created);"
           "CREATE INDEX IF NOT EXISTS designs_by_score ON designs(score);"
           "CREATE TABLE IF NOT EXISTS votes (design BIGINT NOT NULL REFERENCES designs(id)"
           " ON DELETE CASCADE, voter BIGINT NOT NULL, value INTEGER NOT NULL,"
           " cast_at BIGINT NOT NULL, PRIMARY KEY (design, voter));"
           "CREATE INDEX IF NOT EXISTS votes_by_time ON votes(design, cast_at);"
           "CREATE TABLE IF NOT EXISTS previews (design BIGINT PRIMARY KEY REFERENCES"
           " designs(id) ON DELETE CASCADE, png_hex TEXT NOT NULL);";
}

// Votes of the last window, as a column of a design row d.
constexpr const char* kHotColumn =
    "(SELECT COALESCE(SUM(v.value), 0) FROM votes v WHERE v.design = d.id AND v.cast_at > $2)";

// The packets carry 32-bit numbers, so a count of 3000000000 is shown as 2147483647 instead of
// wrapping negative.
int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Makes a lower-case "contains" pattern in which the user's wildcards are literal: 50%_A becomes
// %50\%\_a%. The backslash works only with the ESCAPE clause in Page.
std::string LikePattern(const std::string& text) {
    std::string out = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') out.push_back('\\');
        out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    out.push_back('%');
    return out;
}

// Runs fn inside a transaction; false (rolled back) when fn or the commit fails.
template <typename Fn>
bool InTransaction(sql::Database& db, Fn&& fn) {
    bool sqlite = db.Kind() == Backend::Sqlite;
    // IMMEDIATE takes SQLite's write lock at once, so what fn reads cannot be changed by another
    // writer before fn writes.
    if (!db.Execute(sqlite ? "BEGIN IMMEDIATE" : "BEGIN").ok) return false;
    if (!fn() || !db.Execute("COMMIT").ok) {
        db.Execute("ROLLBACK");
        return false;
    }
    return true;
}

void LogFailure(const char* what, const sql::Result& r) {
    if (!r.ok) log::Warning("sharing store: ", what, " failed: ", r.error);
}

}  // namespace

std::optional<int64_t> ParseDesignId(std::string_view text) {
    // Eighteen digits stay below the int64_t maximum of about 9.2e18, so a number of this length
    // cannot overflow.
    if (text.empty() || text.size() > 18) return std::nullopt;
    int64_t id = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    // The whole text must be a positive number: "42" gives 42, while "42x", "+42", "-42" and "0"
    // give nothing.
    if (ec != std::errc() || end != text.data() + text.size() || id <= 0) return std::nullopt;
    return id;
}

bool ShareStore::Migrate(std::string* error) {
    auto db = pool_.Acquire();
    auto r = db->ExecuteScript(Schema(db->Kind()));
    if (!r.ok && error) *error = r.error;
    return r.ok;
}

std::optional<AuthID> ShareStore::CreateIdentity(int64_t now) {
    AuthID id;
    id.KEY1 = crypto::RandomHex(16);
    id.KEY2 = crypto::RandomHex(16);
    std::string salt = crypto::RandomHex(16);
    // Only the salt and this hash are stored, so the keys cannot be read back later and the
    // returned AuthID is their one copy. Authenticate must join them with the same colon.
    std::string hash = crypto::SaltedHash(salt, id.KEY1 + ":" + id.KEY2);
    auto db = pool_.Acquire();
    auto r = db->Execute(
        "INSERT INTO identities (salt, key_hash, created) VALUES ($1, $2, $3) RETURNING id",
        {salt, hash, now});
    LogFailure("new identity", r);
    if (!r.ok || r.rows.empty()) return std::nullopt;
    int64_t rowId = r.Int(0, 0);
    // AuthID carries a 32-bit id, so a larger row number could not be represented.
    if (rowId > INT32_MAX) return std::nullopt;
    id.ID = static_cast<int32_t>(rowId);
    return id;
}

std::optional<int64_t> ShareStore::Authenticate(const AuthID& credentials) {
    if (credentials.ID <= 0 || credentials.KEY1.size() > 256 || credentials.KEY2.size() > 256)
        return std::nullopt;
    auto db = pool_.Acquire();
    auto r = db->Execute("SELECT salt, key_hash FROM identities WHERE id = $1",
                         {int64_t{credentials.ID}});
    // An unknown id and a failed query look the same to the caller.
    if (!r.ok || r.rows.empty()) return std::nullopt;
    std::string hash = crypto::SaltedHash(r.Text(0, 0), credentials.KEY1 + ":" + credentials.KEY2);
    if (!crypto::ConstantTimeEquals(hash, r.Text(0, 1))) return std::nullopt;
    return int64_t{credentials.ID};
}

ShareStore::UploadResult ShareStore::StoreDesign(int64_t owner, const std::string& title,
                                                 const std::string& description,
                                                 const std::string& body, int64_t now, int perDay) {
    auto db = pool_.Acquire();
    // One statement, so that two instances cannot both pass the count.
    auto r = db->Execute(
        "INSERT INTO designs (owner, title, description, body, created) "
        "SELECT CAST($1 AS BIGINT), $2, $3, $4, CAST($5 AS BIGINT) WHERE (SELECT COUNT(*) FROM "
        "designs "
        "WHERE owner = $1 AND created > $6) < $7 RETURNING id",
        {owner, title, description, body, now, now - 24 * 3600, int64_t{perDay}});
    LogFailure("upload", r);
    if (!r.ok) return {Upload::Failed, 0};
    // The SELECT yields no row once the owner has perDay designs newer than 24 hours, so a
    // successful statement without a returned id means the limit. With perDay 10, the eleventh is
    // refused until the oldest of the ten is a full day old.
    if (r.rows.empty()) return {Upload::Limit, 0};
    return {Upload::Stored, r.Int(0, 0)};
}

std::optional<std::vector<int64_t>> ShareStore::Page(std::string_view category, int64_t asker,
                                                     int page, int length, int64_t now,
                                                     const std::string& titleQuery) {
    std::string order;
    // An owner of 0 matches every design, and an empty $5 every title. The test on $2 is true for
    // any time; it keeps the parameter in use for the orders that do not mention it, so one
    // parameter list serves them all.
    std::string where =
        "WHERE (CAST($1 AS BIGINT) = 0 OR d.owner = CAST($1 AS BIGINT)) AND "
        "CAST($2 AS BIGINT) IS NOT NULL AND "
        "($5 = '' OR LOWER(d.title) LIKE $5 ESCAPE '\\')";
    int64_t ownerFilter = 0;
    if (category == categories::TOP) {
        // Ending each order on the unique id settles ties, so equal scores cannot swap places
        // between two page requests.
        order = "d.score DESC, d.id DESC";
    } else if (category == categories::HOT) {
        order = std::string(kHotColumn) + " DESC, d.score DESC, d.id DESC";
    } else if (category == categories::NEW) {
        order = "d.created DESC, d.id DESC";
    } else if (category == categories::OWN) {
        // Without this return the filter would stay 0 and list everybody's designs as the asker's
        // own.
        if (asker <= 0) return std::vector<int64_t>{};
        ownerFilter = asker;
        order = "d.created DESC, d.id DESC";
    } else {
        return std::nullopt;
    }
    auto db = pool_.Acquire();
    // Only fixed text is joined into the statement; the values go as parameters. Page 2 with
    // length 6 skips 12 rows.
    auto r = db->Execute(
        "SELECT d.id FROM designs d " + where + " ORDER BY " + order + " LIMIT $3 OFFSET $4",
        {ownerFilter, now - kHotWindow, int64_t{length}, int64_t{page} * length,
         titleQuery.empty() ? std::string() : LikePattern(titleQuery)});
    LogFailure("page", r);
    if (!r.ok) return std::nullopt;
    std::vector<int64_t> ids;
    for (size_t i = 0; i < r.rows.size(); ++i) ids.push_back(r.Int(i, 0));
    return ids;
}

std::optional<CLRocket> ShareStore::Design(int64_t id, int64_t asker, int64_t now,
                                           bool countDownload) {
    auto db = pool_.Acquire();
    if (countDownload) {
        // Counting first makes the Downloads read below include this one. If the update fails, the
        // design is still delivered.
        auto u = db->Execute("UPDATE designs SET downloads = downloads + 1 WHERE id = $1", {id});
        LogFailure("download count", u);
    }
    auto r = db->Execute(std::string("SELECT d.id, d.owner, d.title, d.description, d.body, "
                                     "d.score, d.downloads, ") +
                             kHotColumn +
                             ", (SELECT value FROM votes WHERE design = d.id AND voter = $3) "
                             "FROM designs d WHERE d.id = $1",
                         {id, now - kHotWindow, asker});
    LogFailure("design", r);
    if (!r.ok || r.rows.empty()) return std::nullopt;
    CLRocket rocket;
    rocket.ID = r.Text(0, 0);
    rocket.Title = r.Text(0, 2);
    rocket.Description = r.Text(0, 3);
    rocket.JSON = r.Text(0, 4);
    rocket.Score = Clamp32(r.Int(0, 5));
    rocket.Downloads = Clamp32(r.Int(0, 6));
    rocket.HotScore = Clamp32(r.Int(0, 7));
    int64_t vote = r.Int(0, 8);
    rocket.LocalUpvote = asker > 0 && vote > 0;
    rocket.LocalDownvote = asker > 0 && vote < 0;
    rocket.CanDelete = asker > 0 && r.Int(0, 1) == asker;
    return rocket;
}

// Voting the same way twice takes the vote back; voting the other way replaces it. From no vote,
// up gives +1 and Placed, up again removes the row and gives Revoked, and down after up turns +1
// into -1 and gives Placed.
ShareStore::Vote ShareStore::CastVote(int64_t design, int64_t voter, bool up, int64_t now) {
    auto db = pool_.Acquire();
    Vote outcome = Vote::Failed;
    bool sqlite = db->Kind() == Backend::Sqlite;
    bool done = InTransaction(*db, [&] {
        // Votes on one design are taken one at a time, so the sum below sees them all.
        auto d = db->Execute(sqlite ? "SELECT id FROM designs WHERE id = $1"
                                    : "SELECT id FROM designs WHERE id = $1 FOR UPDATE",
                             {design});
        if (!d.ok) return false;
        if (d.rows.empty()) {
            outcome = Vote::NoDesign;
            // Returning true ends the transaction normally with nothing changed, so the caller
            // sees NoDesign and not Failed.
            return true;
        }
        auto existing = db->Execute("SELECT value FROM votes WHERE design = $1 AND voter = $2",
                                    {design, voter});
        if (!existing.ok) return false;
        int64_t value = up ? 1 : -1;
        sql::Result change;
        if (!existing.rows.empty() && existing.Int(0, 0) == value) {
            change =
                db->Execute("DELETE FROM votes WHERE design = $1 AND voter = $2", {design, voter});
            outcome = Vote::Revoked;
        } else {
            change = db->Execute(
                "INSERT INTO votes (design, voter, value, cast_at) VALUES ($1, $2, $3, $4) "
                "ON CONFLICT (design, voter) DO UPDATE SET value = excluded.value, "
                "cast_at = excluded.cast_at",
                {design, voter, value, now});
            outcome = Vote::Placed;
        }
        if (!change.ok) return false;
        // The sum is taken over the votes table instead of adding to the old score, so an earlier
        // wrong value is corrected by the next vote.
        return db
            ->Execute(
                "UPDATE designs SET score = (SELECT COALESCE(SUM(value), 0) FROM votes "
                "WHERE design = $1) WHERE id = $1",
                {design})
            .ok;
    });
    // The outcome is set before the change is known to have succeeded, so it counts only if the
    // transaction was committed.
    if (!done) {
        log::Warning("sharing store: vote failed");
        return Vote::Failed;
    }
    return outcome;
}

ShareStore::Delete ShareStore::DeleteDesign(int64_t design, int64_t asker) {
    auto db = pool_.Acquire();
    auto owner = db->Execute("SELECT owner FROM designs WHERE id = $1", {design});
    if (!owner.ok) return Delete::Failed;
    if (owner.rows.empty()) return Delete::NoDesign;
    if (owner.Int(0, 0) != asker) return Delete::NotOwner;
    Delete outcome = Delete::Failed;
    InTransaction(*db, [&] {
        // Votes and previews reference the design, so they go first; this does not depend on the
        // database enforcing the cascade.
        for (const char* statement :
             {"DELETE FROM votes WHERE design = $1", "DELETE FROM previews WHERE design = $1"}) {
            if (!db->Execute(statement, {design}).ok) return false;
        }
        auto r = db->Execute("DELETE FROM designs WHERE id = $1 AND owner = $2", {design, asker});
        if (!r.ok) return false;
        // The ownership check ran before the transaction, so another request may have deleted the
        // design since; then no row changes.
        outcome = r.changed > 0 ? Delete::Deleted : Delete::NoDesign;
        return true;
    });
    return outcome;
}

std::optional<std::string> ShareStore::Preview(int64_t design) {
    auto db = pool_.Acquire();
    auto r = db->Execute("SELECT png_hex FROM previews WHERE design = $1", {design});
    if (!r.ok || r.rows.empty()) return std::nullopt;
    std::string hex = r.Text(0, 0), bytes;
    bytes.reserve(hex.size() / 2);
    // Handles only digits and lower-case letters, which is what StorePreview writes: "8f" gives 8
    // * 16 + 15 = 143. The two must change together.
    auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(nibble(hex[i]) * 16 + nibble(hex[i + 1])));
    }
    return bytes;
}

void ShareStore::StorePreview(int64_t design, const std::string& png) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(png.size() * 2);
    // The byte must be unsigned, or values from 0x80 up would index before the digit table.
    for (unsigned char c : png) {
        hex.push_back(kDigits[c >> 4]);
        hex.push_back(kDigits[c & 15]);
    }
    auto db = pool_.Acquire();
    auto r = db->Execute(
        "INSERT INTO previews (design, png_hex) VALUES ($1, $2) "
        "ON CONFLICT (design) DO UPDATE SET png_hex = excluded.png_hex",
        {design, hex});
    LogFailure("preview", r);
}

}  // namespace apo::sharing
