// SQLite behind the Database seam. Statements use $N parameters; SQLite reads "?N" as the same
// numbered parameter, so the text is rewritten once before it is prepared.
#include <sqlite3.h>

#include <cctype>

#include "platform/log/log.h"
#include "platform/sql/database.h"

namespace apo::sql {

namespace {

// Only a $ followed by a digit changes, so "a = $1 AND b = $12" becomes "a = ?1 AND b = ?12". The
// length stays the same, and testing i + 1 against the size keeps the look-ahead inside the text,
// even when it is empty.
std::string NumberedForSqlite(std::string_view statement) {
    std::string out(statement);
    for (size_t i = 0; i + 1 < out.size(); ++i) {
        if (out[i] == '$' && std::isdigit(static_cast<unsigned char>(out[i + 1]))) out[i] = '?';
    }
    return out;
}

class SqliteDatabase final : public Database {
  public:
    explicit SqliteDatabase(sqlite3* db) : db_(db) {}
    ~SqliteDatabase() override { sqlite3_close_v2(db_); }
    Backend Kind() const override { return Backend::Sqlite; }

    Result Execute(std::string_view statement, const std::vector<Param>& params) override {
        Result result;
        std::string text = NumberedForSqlite(statement);
        sqlite3_stmt* stmt = nullptr;
        // Only the first statement in the text is compiled, since the pointer to the remainder is
        // not asked for. Several statements go through ExecuteScript.
        if (sqlite3_prepare_v2(db_, text.c_str(), static_cast<int>(text.size()), &stmt, nullptr) !=
            SQLITE_OK) {
            result.error = sqlite3_errmsg(db_);
            return result;
        }
        for (size_t i = 0; i < params.size(); ++i) {
            // SQLite counts parameters from 1, so params[0] is bound to ?1.
            int index = static_cast<int>(i + 1);
            if (std::holds_alternative<int64_t>(params[i])) {
                sqlite3_bind_int64(stmt, index, std::get<int64_t>(params[i]));
            } else if (std::holds_alternative<std::string>(params[i])) {
                const std::string& s = std::get<std::string>(params[i]);
                // SQLITE_TRANSIENT makes SQLite take its own copy of the text.
                sqlite3_bind_text(stmt, index, s.data(), static_cast<int>(s.size()),
                                  SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_null(stmt, index);
            }
        }
        int rc;
        int columns = sqlite3_column_count(stmt);
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            Row row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c) {
                // The type is read before the text, because sqlite3_column_text may convert the
                // value and the type is undefined after that.
                if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
                    row.emplace_back(std::nullopt);
                } else {
                    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                    // The byte count is asked for after the text, so it is the length of the
                    // converted form.
                    row.emplace_back(std::string(p, sqlite3_column_bytes(stmt, c)));
                }
            }
            result.rows.push_back(std::move(row));
        }
        if (rc == SQLITE_DONE) {
            result.ok = true;
            // SQLite keeps the count of the latest INSERT, UPDATE or DELETE on the connection, so
            // changed has a meaning only after one of those.
            result.changed = sqlite3_changes(db_);
        } else {
            result.error = sqlite3_errmsg(db_);
        }
        // Reached on success and failure alike; the error text has been copied by then.
        sqlite3_finalize(stmt);
        return result;
    }

    Result ExecuteScript(std::string_view script) override {
        Result result;
        std::string text(script);
        char* message = nullptr;
        // sqlite3_exec stops at the first statement that fails. Those before it stay in effect
        // unless the script wraps them in a transaction.
        if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message) == SQLITE_OK) {
            result.ok = true;
        } else {
            result.error = message ? message : "failed";
        }
        // The message is allocated by SQLite and must be freed by it; null is accepted.
        sqlite3_free(message);
        return result;
    }

  private:
    sqlite3* db_;
};

}  // namespace

std::unique_ptr<Database> OpenSqlite(const std::string& path, std::string* error) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        if (error) *error = "cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : "no memory");
        // A failed open usually still yields a handle, which holds the error text and has to be
        // closed after that is read.
        sqlite3_close_v2(db);
        return nullptr;
    }
    // A statement that meets another connection's lock retries for up to 5000 ms before it fails
    // as busy.
    sqlite3_busy_timeout(db, 5000);
    // From here the object owns the handle, so the early return below closes it. Foreign key
    // checks are a setting of the connection, not of the file, and are therefore switched on at
    // each open.
    auto database = std::make_unique<SqliteDatabase>(db);
    // WAL with NORMAL sync: commits do not wait for the disk each time; a crash loses at most
    // the last commits, never the file.
    Result r = database->ExecuteScript(
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
    if (!r.ok) {
        if (error) *error = "cannot use " + path + ": " + r.error;
        return nullptr;
    }
    return database;
}

}  // namespace apo::sql
