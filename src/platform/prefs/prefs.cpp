// The preference store backed by one SQLite file. Every value is also kept in memory, so reads
// never touch the disk; changes collect until Flush writes them in one transaction.
#include "platform/prefs/prefs.h"

#include <sqlite3.h>

#include <array>
#include <chrono>
#include <climits>
#include <cstdint>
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
// column type tells which of the two a key holds. `crc` is the checksum of key and value (see
// Checksum); stores written before it existed get the column at open, and their rows, with no
// checksum, are taken as they are. Writers that know nothing of the column (older builds of the
// game) still read and write the table; the trigger clears a checksum such a writer left stale.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS preferences "
    "(key TEXT PRIMARY KEY NOT NULL, value NOT NULL, crc INTEGER)";
constexpr const char* kAddChecksum = "ALTER TABLE preferences ADD COLUMN crc INTEGER";
constexpr const char* kCreateTrigger =
    "CREATE TRIGGER IF NOT EXISTS preferences_stale_crc AFTER UPDATE OF value ON preferences "
    "WHEN NEW.crc IS OLD.crc AND NEW.value IS NOT OLD.value "
    "BEGIN UPDATE preferences SET crc = NULL WHERE key = NEW.key; END";
constexpr const char* kSelectAll = "SELECT key, value, crc FROM preferences";
constexpr const char* kUpsert =
    "INSERT INTO preferences (key, value, crc) VALUES (?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value, crc = excluded.crc";
// Proves at open that the file takes writes (a view or a table without its key does not).
constexpr const char* kWriteProbeKey = "\x01write check";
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

enum class OpenFailure { None, Corrupt, Unwritable, Fatal };

using Values = std::map<std::string, Value, std::less<>>;

struct OpenResult {
    sqlite3* db = nullptr;
    OpenFailure failure = OpenFailure::None;
    std::string reason;
    Values values;
    // Values whose checksum does not match: served as read, reported, and kept aside.
    std::vector<std::string> damaged;
};

// A busy or locked file belongs to another live process: it is not moved aside.
OpenFailure Classify(int rc, bool fileExisted) {
    int primary = rc & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_NOMEM) {
        return OpenFailure::Fatal;
    }
    return fileExisted ? OpenFailure::Corrupt : OpenFailure::Fatal;
}

// CRC-32 (the polynomial of zip and PNG) of the key, a type mark and the value's text: a cut or
// flipped byte in either is found when the store opens.
std::uint32_t Checksum(std::string_view key, const Value& value) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    auto add = [&](std::string_view bytes) {
        for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    };
    add(key);
    if (const int* number = std::get_if<int>(&value)) {
        add(std::string_view("\0i", 2));
        add(std::to_string(*number));
    } else {
        add(std::string_view("\0s", 2));
        add(std::get<std::string>(value));
    }
    return crc ^ 0xFFFFFFFFu;
}

void LoadRow(sqlite3_stmt* stmt, OpenResult& result) {
    const char* keyText = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    std::string key(keyText ? keyText : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
    Value value;
    switch (sqlite3_column_type(stmt, 1)) {
        case SQLITE_INTEGER: {
            sqlite3_int64 number = sqlite3_column_int64(stmt, 1);
            if (number < INT_MIN || number > INT_MAX) {
                log::Warning("Preference '", key, "' holds ", number,
                             ", outside the integer range; skipped");
                return;
            }
            value = static_cast<int>(number);
            break;
        }
        case SQLITE_TEXT: {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
            value =
                std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 1)));
            break;
        }
        default:
            log::Warning("Preference '", key, "' holds neither text nor an integer; skipped");
            return;
    }
    // No checksum: written before the store had them, or by a build that does not know them.
    if (sqlite3_column_type(stmt, 2) == SQLITE_INTEGER &&
        std::uint32_t(sqlite3_column_int64(stmt, 2)) != Checksum(key, value))
        result.damaged.push_back(key);
    result.values[key] = std::move(value);
}

bool HasColumn(sqlite3* db, const char* table, const char* column) {
    Statement s;
    std::string sql = std::string("PRAGMA table_info(") + table + ")";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s.stmt, nullptr) != SQLITE_OK) return false;
    while (sqlite3_step(s.stmt) == SQLITE_ROW) {
        const unsigned char* name = sqlite3_column_text(s.stmt, 1);
        if (name && std::string_view(reinterpret_cast<const char*>(name)) == column) return true;
    }
    return false;
}

bool BindKey(sqlite3_stmt* stmt, std::string_view key) {
    return sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT) ==
           SQLITE_OK;
}

bool BindValue(sqlite3_stmt* stmt, std::string_view key, const Value& value) {
    if (sqlite3_bind_int64(stmt, 3, Checksum(key, value)) != SQLITE_OK) return false;
    if (const int* number = std::get_if<int>(&value)) {
        return sqlite3_bind_int64(stmt, 2, *number) == SQLITE_OK;
    }
    const std::string& text = std::get<std::string>(value);
    return sqlite3_bind_text64(stmt, 2, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) ==
           SQLITE_OK;
}

// A write and its rollback: SQLITE_OK when the file takes writes, else the failing code.
int ProbeWrite(sqlite3* db) {
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    Statement upsert;
    rc = sqlite3_prepare_v2(db, kUpsert, -1, &upsert.stmt, nullptr);
    if (rc == SQLITE_OK) {
        const Value probe = 1;
        rc = BindKey(upsert.stmt, kWriteProbeKey) && BindValue(upsert.stmt, kWriteProbeKey, probe)
                 ? sqlite3_step(upsert.stmt)
                 : SQLITE_MISUSE;
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return rc;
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
    // Readable but refusing writes: moved aside like an unreadable file, its values carried over.
    auto unwritable = [&](const std::string& what) {
        result.failure = existed ? OpenFailure::Unwritable : OpenFailure::Fatal;
        result.reason = what + ": " + sqlite3_errmsg(result.db);
        sqlite3_close_v2(result.db);
        result.db = nullptr;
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

    const bool checksums = HasColumn(result.db, "preferences", "crc");
    Statement select;
    rc = sqlite3_prepare_v2(result.db,
                            checksums ? kSelectAll : "SELECT key, value, NULL FROM preferences", -1,
                            &select.stmt, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "unexpected table layout");
    while ((rc = sqlite3_step(select.stmt)) == SQLITE_ROW) LoadRow(select.stmt, result);
    if (rc != SQLITE_DONE) return fail(rc, "cannot read values");
    sqlite3_finalize(select.stmt);
    select.stmt = nullptr;

    const auto busy = [&] {
        const int primary = sqlite3_errcode(result.db) & 0xff;
        return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
    };
    if (!checksums && !Exec(result.db, kAddChecksum)) {
        if (!busy()) return unwritable("cannot add checksums");
        log::Warning("Preference store ", path, " is busy; values stay without checksums");
    } else if (!Exec(result.db, kCreateTrigger) && !busy()) {
        return unwritable("cannot add the checksum trigger");
    }
    // Another process holding the write lock proves nothing either way: flushes retry.
    rc = ProbeWrite(result.db);
    if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED)
        return unwritable("refuses writes");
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
            if (!BindKey(stmt, key) || (value && !BindValue(stmt, key, *value))) return abort();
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
    // What a store that reads but refuses writes holds goes into the fresh one.
    Values carried;
    if (opened.failure == OpenFailure::Corrupt || opened.failure == OpenFailure::Unwritable) {
        const char* what = opened.failure == OpenFailure::Corrupt ? "unreadable" : "unwritable";
        std::string movedTo = MoveAside(path);
        if (movedTo.empty()) {
            log::Error("Preference store ", path, " is ", what, " (", opened.reason,
                       ") and stays where it is; not opened");
            return nullptr;
        }
        log::Warning("Preference store ", path, " is ", what, " (", opened.reason, "); kept as ",
                     movedTo, ", starting a fresh store",
                     opened.values.empty()
                         ? std::string()
                         : " with its " + std::to_string(opened.values.size()) + " values");
        carried = std::move(opened.values);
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
    for (auto& [key, value] : carried) {
        impl->pending[key] = value;
        impl->values[key] = std::move(value);
    }
    // A damaged value is still served (its reader decides what it can use), and its text is kept
    // under a key of its own before anything can overwrite it.
    const std::string stamp = opened.damaged.empty() ? std::string() : TimeStamp();
    for (const std::string& key : opened.damaged) {
        std::string aside = key + ".damaged-" + stamp;
        for (int n = 2; impl->values.count(aside); ++n)
            aside = key + ".damaged-" + stamp + "-" + std::to_string(n);
        log::Error("Preference '", key, "' is damaged (its checksum does not match); kept as '",
                   aside, "'");
        impl->values[aside] = impl->values[key];
        impl->pending[aside] = impl->values[key];
        // Rewritten with its own checksum, so the damage is reported once.
        impl->pending[key] = impl->values[key];
    }
    auto store = std::unique_ptr<PreferenceStore>(new PreferenceStore(std::move(impl)));
    store->Flush();
    return store;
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
