// The preference store backed by one SQLite file. Every value is also kept in memory, so reads
// never touch the disk; changes collect until Flush writes them in one transaction.
#include "platform/prefs/prefs.h"

#include <sqlite3.h>

#include <chrono>
#include <climits>
#include <ctime>
#include <filesystem>
#include <map>
#include <system_error>
#include <variant>

#include "platform/log/log.h"

namespace apo::prefs {

namespace {

namespace fs = std::filesystem;

using Value = std::variant<std::string, int>;

// The table keeps values untyped so that an integer stays an INTEGER and a string a TEXT: the
// column type tells which of the two a key holds.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS preferences (key TEXT PRIMARY KEY NOT NULL, value NOT NULL)";
constexpr const char* kSelectAll = "SELECT key, value FROM preferences";
constexpr const char* kUpsert =
    "INSERT INTO preferences (key, value) VALUES (?1, ?2) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr const char* kDeleteOne = "DELETE FROM preferences WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM preferences";

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Runs a pragma that answers with one text row and returns that row ("" on failure).
std::string PragmaText(sqlite3* db, const char* sql, int* rc) {
    Statement s;
    *rc = sqlite3_prepare_v2(db, sql, -1, &s.stmt, nullptr);
    if (*rc != SQLITE_OK) return {};
    *rc = sqlite3_step(s.stmt);
    if (*rc != SQLITE_ROW) return {};
    *rc = SQLITE_OK;
    const unsigned char* text = sqlite3_column_text(s.stmt, 0);
    return text ? reinterpret_cast<const char*>(text) : "";
}

enum class OpenFailure { None, Corrupt, Fatal };

struct OpenResult {
    sqlite3* db = nullptr;
    OpenFailure failure = OpenFailure::None;
    std::string reason;
    std::map<std::string, Value, std::less<>> values;
};

// A busy or locked file belongs to another live process: it is not moved aside.
OpenFailure Classify(int rc, bool fileExisted) {
    int primary = rc & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_NOMEM) {
        return OpenFailure::Fatal;
    }
    return fileExisted ? OpenFailure::Corrupt : OpenFailure::Fatal;
}

void LoadRow(sqlite3_stmt* stmt, std::map<std::string, Value, std::less<>>& values) {
    const char* keyText = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    std::string key(keyText ? keyText : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
    switch (sqlite3_column_type(stmt, 1)) {
        case SQLITE_INTEGER: {
            sqlite3_int64 number = sqlite3_column_int64(stmt, 1);
            if (number < INT_MIN || number > INT_MAX) {
                log::Warning("Preference '", key, "' holds ", number,
                             ", outside the integer range; skipped");
                return;
            }
            values[key] = static_cast<int>(number);
            return;
        }
        case SQLITE_TEXT: {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
            values[key] =
                std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 1)));
            return;
        }
        default:
            log::Warning("Preference '", key, "' holds neither text nor an integer; skipped");
    }
}

OpenResult TryOpen(const std::string& path, const PreferenceStore::Options& options) {
    OpenResult result;
    std::error_code ec;
    bool existed = fs::exists(path, ec);
    auto fail = [&](int rc, const std::string& what) {
        result.failure = Classify(rc, existed);
        result.reason = what + ": " + (result.db ? sqlite3_errmsg(result.db) : sqlite3_errstr(rc));
        sqlite3_close_v2(result.db);
        result.db = nullptr;
        result.values.clear();
        return std::move(result);
    };

    if (existed && !fs::is_regular_file(path, ec)) {
        result.failure = OpenFailure::Corrupt;
        result.reason = "not a regular file";
        return result;
    }
    int rc = sqlite3_open_v2(path.c_str(), &result.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    if (rc != SQLITE_OK) return fail(rc, "cannot open");
    sqlite3_extended_result_codes(result.db, 1);
    sqlite3_busy_timeout(result.db, options.busyTimeoutMs);

    // The first statement reads the header, so a file that is no database fails here.
    std::string mode = PragmaText(result.db, "PRAGMA journal_mode=WAL", &rc);
    if (rc != SQLITE_OK) return fail(rc, "cannot read");
    if (mode != "wal") log::Warning("Preference store ", path, " runs in journal mode ", mode);
    // Saved games live here: a flush must survive a power cut, not only a crash.
    if (!Exec(result.db, "PRAGMA synchronous=FULL")) {
        return fail(sqlite3_errcode(result.db), "cannot configure");
    }
    std::string check = PragmaText(result.db, "PRAGMA quick_check", &rc);
    if (rc != SQLITE_OK) return fail(rc, "cannot check");
    if (check != "ok") return fail(SQLITE_CORRUPT, "integrity check failed (" + check + ")");
    if (!Exec(result.db, kCreateTable)) return fail(sqlite3_errcode(result.db), "cannot create");

    Statement select;
    rc = sqlite3_prepare_v2(result.db, kSelectAll, -1, &select.stmt, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "unexpected table layout");
    while ((rc = sqlite3_step(select.stmt)) == SQLITE_ROW) LoadRow(select.stmt, result.values);
    if (rc != SQLITE_DONE) return fail(rc, "cannot read values");
    return result;
}

std::string TimeStamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
    return text;
}

// Moves the file and its WAL companions aside under one new name; the companions keep their
// suffixes, so the moved set still opens together. Returns the new name, or "" if nothing moved.
std::string MoveAside(const std::string& path) {
    std::error_code ec;
    std::string base = path + ".corrupt-" + TimeStamp();
    std::string target = base;
    for (int n = 2; fs::exists(target, ec) || fs::exists(target + "-wal", ec); ++n) {
        if (n > 1000) return {};
        target = base + "-" + std::to_string(n);
    }
    fs::rename(path, target, ec);
    if (ec) {
        log::Error("Cannot move the unreadable preference store ", path, " aside: ", ec.message());
        return {};
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        if (fs::exists(path + suffix, ec)) fs::rename(path + suffix, target + suffix, ec);
        if (ec) log::Warning("Cannot move ", path, suffix, " aside: ", ec.message());
    }
    return target;
}

bool BindKey(sqlite3_stmt* stmt, std::string_view key) {
    return sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT) ==
           SQLITE_OK;
}

bool BindValue(sqlite3_stmt* stmt, const Value& value) {
    if (const int* number = std::get_if<int>(&value)) {
        return sqlite3_bind_int64(stmt, 2, *number) == SQLITE_OK;
    }
    const std::string& text = std::get<std::string>(value);
    return sqlite3_bind_text64(stmt, 2, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) ==
           SQLITE_OK;
}

}  // namespace

struct PreferenceStore::Impl {
    std::string path;
    sqlite3* db = nullptr;
    std::map<std::string, Value, std::less<>> values;
    // Keys changed since the last successful flush; an empty optional is a deletion.
    std::map<std::string, std::optional<Value>, std::less<>> pending;
    bool clearAll = false;

    ~Impl() { sqlite3_close_v2(db); }

    // On failure rolls back and leaves the reason in `error`.
    bool WritePending(std::string& error) {
        if (!Exec(db, "BEGIN IMMEDIATE")) {
            error = sqlite3_errmsg(db);
            return false;
        }
        auto abort = [&] {
            error = sqlite3_errmsg(db);
            Exec(db, "ROLLBACK");
            return false;
        };
        if (clearAll && !Exec(db, kDeleteAll)) return abort();
        Statement upsert, remove;
        if (sqlite3_prepare_v2(db, kUpsert, -1, &upsert.stmt, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db, kDeleteOne, -1, &remove.stmt, nullptr) != SQLITE_OK) {
            return abort();
        }
        for (const auto& [key, value] : pending) {
            sqlite3_stmt* stmt = value ? upsert.stmt : remove.stmt;
            sqlite3_reset(stmt);
            if (!BindKey(stmt, key) || (value && !BindValue(stmt, *value))) return abort();
            if (sqlite3_step(stmt) != SQLITE_DONE) return abort();
        }
        if (!Exec(db, "COMMIT")) return abort();
        return true;
    }
};

PreferenceStore::PreferenceStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

PreferenceStore::~PreferenceStore() {
    if (impl_->db && HasPendingChanges() && !Flush()) {
        log::Error("Preference changes could not be written to ", impl_->path, " and are lost");
    }
}

std::unique_ptr<PreferenceStore> PreferenceStore::Open(const std::string& path) {
    return Open(path, Options{});
}

std::unique_ptr<PreferenceStore> PreferenceStore::Open(const std::string& path,
                                                       const Options& options) {
    OpenResult opened = TryOpen(path, options);
    if (opened.failure == OpenFailure::Corrupt) {
        std::string movedTo = MoveAside(path);
        if (movedTo.empty()) {
            log::Error("Preference store ", path, " is unreadable (", opened.reason,
                       ") and stays where it is; not opened");
            return nullptr;
        }
        log::Warning("Preference store ", path, " is unreadable (", opened.reason, "); kept as ",
                     movedTo, ", starting a fresh store");
        opened = TryOpen(path, options);
    }
    if (opened.failure != OpenFailure::None) {
        log::Error("Cannot open the preference store ", path, ": ", opened.reason);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->db = opened.db;
    impl->values = std::move(opened.values);
    return std::unique_ptr<PreferenceStore>(new PreferenceStore(std::move(impl)));
}

std::unique_ptr<PreferenceStore> PreferenceStore::OpenOrInMemory(const std::string& path) {
    if (auto store = Open(path)) return store;
    log::Warning("Preferences and saves will not be kept after this run");
    return InMemory();
}

std::unique_ptr<PreferenceStore> PreferenceStore::InMemory() {
    return std::unique_ptr<PreferenceStore>(new PreferenceStore(std::make_unique<Impl>()));
}

bool PreferenceStore::HasKey(std::string_view key) const {
    return impl_->values.count(key) > 0;
}

std::optional<std::string> PreferenceStore::GetString(std::string_view key) const {
    auto it = impl_->values.find(key);
    if (it == impl_->values.end() || !std::holds_alternative<std::string>(it->second)) return {};
    return std::get<std::string>(it->second);
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view fallback) const {
    return GetString(key).value_or(std::string(fallback));
}

std::optional<int> PreferenceStore::GetInt(std::string_view key) const {
    auto it = impl_->values.find(key);
    if (it == impl_->values.end() || !std::holds_alternative<int>(it->second)) return {};
    return std::get<int>(it->second);
}

int PreferenceStore::GetInt(std::string_view key, int fallback) const {
    return GetInt(key).value_or(fallback);
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
    impl_->values[std::string(key)] = std::string(value);
    impl_->pending[std::string(key)] = Value(std::string(value));
}

void PreferenceStore::SetInt(std::string_view key, int value) {
    impl_->values[std::string(key)] = value;
    impl_->pending[std::string(key)] = Value(value);
}

void PreferenceStore::DeleteKey(std::string_view key) {
    auto it = impl_->values.find(key);
    if (it == impl_->values.end()) return;
    impl_->values.erase(it);
    impl_->pending[std::string(key)] = std::nullopt;
}

void PreferenceStore::DeleteAll() {
    impl_->values.clear();
    impl_->pending.clear();
    impl_->clearAll = true;
}

std::vector<std::string> PreferenceStore::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(impl_->values.size());
    for (const auto& [k, v] : impl_->values) keys.push_back(k);
    return keys;
}

bool PreferenceStore::Flush() {
    if (!HasPendingChanges()) return true;
    std::string error;
    if (impl_->db && !impl_->WritePending(error)) {
        log::Error("Cannot write the preference store ", impl_->path, ": ", error,
                   "; the changes stay pending");
        return false;
    }
    impl_->pending.clear();
    impl_->clearAll = false;
    return true;
}

bool PreferenceStore::HasPendingChanges() const {
    return impl_->clearAll || !impl_->pending.empty();
}

const std::string& PreferenceStore::Path() const {
    return impl_->path;
}

namespace {
std::unique_ptr<PreferenceStore>& GlobalStore() {
    static std::unique_ptr<PreferenceStore> store = PreferenceStore::InMemory();
    return store;
}
}  // namespace

PreferenceStore& Global() {
    return *GlobalStore();
}
void SetGlobal(std::unique_ptr<PreferenceStore> store) {
    if (store) GlobalStore() = std::move(store);
}

}  // namespace apo::prefs
