#pragma once
// A small seam over SQL databases for the sharing server: SQLite (one file, the default) and
// PostgreSQL (a connection string, for several server instances on one database).
//
// Statements are written once with numbered parameters $1, $2 ... and values are always bound,
// never pasted into the text, so outside input cannot change what a statement does. Results come
// back as text (NULL as nullopt), as both backends can give them.
//
// A Database is used by one thread at a time; Pool hands out one per caller.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace apo::sql {

using Param = std::variant<std::nullptr_t, int64_t, std::string>;
using Row = std::vector<std::optional<std::string>>;

struct Result {
    bool ok = false;
    std::string error;
    std::vector<Row> rows;
    // Rows changed by an INSERT, UPDATE or DELETE.
    int64_t changed = 0;

    // Column c of row r as a number (0 when absent or NULL).
    int64_t Int(size_t r, size_t c) const;
    std::string Text(size_t r, size_t c) const;
};

enum class Backend { Sqlite, Postgres };

class Database {
  public:
    virtual ~Database() = default;
    virtual Backend Kind() const = 0;
    virtual Result Execute(std::string_view statement, const std::vector<Param>& params = {}) = 0;
    // Several statements without parameters (schema set-up).
    virtual Result ExecuteScript(std::string_view script) = 0;
};

// Opens (creating it when missing) an SQLite file in WAL mode; nullptr with a reason.
std::unique_ptr<Database> OpenSqlite(const std::string& path, std::string* error);
// Connects to PostgreSQL (a libpq connection string); nullptr with a reason. The reason never
// holds the connection string, which may carry a password.
std::unique_ptr<Database> OpenPostgres(const std::string& connection, std::string* error);

// Connections shared by threads: Acquire blocks until one is free.
class Pool {
  public:
    using Opener = std::function<std::unique_ptr<Database>(std::string*)>;
    // Opens `size` connections at once; Ok() is false (with Error()) when any fails.
    Pool(Opener open, size_t size);
    ~Pool();
    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }

    class Lease {
      public:
        Lease(Pool* pool, std::unique_ptr<Database> db) : pool_(pool), db_(std::move(db)) {}
        Lease(Lease&&) = default;
        ~Lease();
        Database* operator->() { return db_.get(); }
        Database& operator*() { return *db_; }

      private:
        Pool* pool_;
        std::unique_ptr<Database> db_;
    };
    Lease Acquire();

  private:
    friend class Lease;
    void Release(std::unique_ptr<Database> db);
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<Database>> free_;
    std::string error_;
};

}  // namespace apo::sql
