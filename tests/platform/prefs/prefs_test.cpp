/*
 * Runs the preference store against real SQLite files and checks what a later opening finds in
 * them. Values set on a store are visible in it at once and reach the file at a flush or when the
 * store closes, so most tests write in an inner scope, let it end, and open the same path again.
 * Other tests prepare or damage the file with raw SQLite calls or plain byte writes, and read the
 * captured log to see what opening it reported. The last file test kills a saving process again
 * and again to check that a flush is all or nothing.
 */
#include "platform/prefs/prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/log/log_capture.h"

namespace apo::prefs {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty directory and a store path inside it. The file itself does not exist
// until a test opens a store or writes one.
class PrefsFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The directory is named after the suite and the test, so tests run side by side in
        // separate processes do not touch each other's files.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(::testing::TempDir()) /
               (std::string("apo_prefs_") + info->test_suite_name() + "_" + info->name());
        // Clears what a run that ended before TearDown may have left; a directory that does not
        // exist is no error here.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "prefs.db").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Lists the stores that were set aside, found by their name prefix. The -wal and -shm
    // companions are left out so that one store counts once, whether or not SQLite's side files
    // moved with it.
    std::vector<fs::path> MovedAside() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            std::string name = entry.path().filename().string();
            if (name.rfind("prefs.db.corrupt-", 0) == 0 && name.find("-wal") == std::string::npos &&
                name.find("-shm") == std::string::npos) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    // Binary mode keeps the bytes as they are on disk, which the comparisons with damaged files
    // depend on.
    static std::string ReadAll(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(PrefsFileTest, FlushedValuesSurviveReopening) {
    // One mebibyte with a changed letter at every 997th byte, so a value that was cut, shifted or
    // put together in the wrong order would not compare equal.
    std::string big(1 << 20, 'x');
    for (size_t i = 0; i < big.size(); i += 997) big[i] = static_cast<char>('a' + i % 26);
    // Holds UTF-8 sequences of one to four bytes.
    const std::string unicode = "火箭 \xF0\x9F\x9A\x80 ñ \u00e9";
    {
        auto store = PreferenceStore::Open(path_);
        ASSERT_NE(store, nullptr);
        store->SetString("ToLaunch", big);
        store->SetString("名字", unicode);
        store->SetInt("disableMusic", 1);
        store->SetInt("min", INT32_MIN);
        store->SetInt("max", INT32_MAX);
        // An empty string is a value: after reopening, the key must exist and not look like a
        // missing one.
        store->SetString("empty", "");
        // Set and deleted before any flush, so this key must leave no row behind.
        store->SetString("gone", "soon");
        store->DeleteKey("gone");
        EXPECT_TRUE(store->Flush());
        EXPECT_FALSE(store->HasPendingChanges());
    }
    auto store = PreferenceStore::Open(path_);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetString("ToLaunch"), big);
    EXPECT_EQ(store->GetString("名字"), unicode);
    EXPECT_EQ(store->GetInt("disableMusic"), 1);
    EXPECT_EQ(store->GetInt("min"), INT32_MIN);
    EXPECT_EQ(store->GetInt("max"), INT32_MAX);
    EXPECT_EQ(store->GetString("empty"), "");
    EXPECT_TRUE(store->HasKey("empty"));
    EXPECT_FALSE(store->HasKey("gone"));
    // Keys come back in byte order: capitals before small letters, and the non-ASCII key last.
    EXPECT_EQ(store->Keys(), (std::vector<std::string>{"ToLaunch", "disableMusic", "empty", "max",
                                                       "min", "名字"}));
}

TEST_F(PrefsFileTest, ValuesAreVisibleAtOnceButReachTheFileOnlyAtFlush) {
    auto store = PreferenceStore::Open(path_);
    ASSERT_NE(store, nullptr);
    store->SetInt("a", 5);
    EXPECT_EQ(store->GetInt("a"), 5);
    EXPECT_TRUE(store->HasPendingChanges());
    {
        // A second store on the same path knows only what is in the file, so it shows whether the
        // pending value has leaked there.
        auto other = PreferenceStore::Open(path_);
        ASSERT_NE(other, nullptr);
        EXPECT_FALSE(other->HasKey("a"));
    }
    ASSERT_TRUE(store->Flush());
    auto other = PreferenceStore::Open(path_);
    EXPECT_EQ(other->GetInt("a"), 5);
}

TEST_F(PrefsFileTest, KeysWithSqlMetacharactersAreJustKeys) {
    const std::vector<std::string> keys = {
        "'",        "\"",  "a'); DROP TABLE preferences; --",
        "%",        "_",   "*",
        "key\0nul", "\\",  "OR 1=1",
        ";",        "[x]", std::string(5000, 'k'),
    };
    std::vector<std::string> withNul = keys;
    // The literal in the list ends at its NUL and gives just "key". The explicit length of 7 puts
    // the whole key, NUL included, into slot 6.
    withNul[6] = std::string("key\0nul", 7);
    {
        auto store = PreferenceStore::Open(path_);
        ASSERT_NE(store, nullptr);
        for (size_t i = 0; i < withNul.size(); ++i) store->SetString(withNul[i], withNul[i] + "!");
        store->SetInt("victim", 7);
        ASSERT_TRUE(store->Flush());
        // If the key were used as a LIKE pattern, this would delete every row; the checks below
        // expect the others to survive.
        store->DeleteKey("%");
        ASSERT_TRUE(store->Flush());
    }
    auto store = PreferenceStore::Open(path_);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetInt("victim"), 7);
    EXPECT_FALSE(store->HasKey("%"));
    // Would exist if the key with the NUL in it had been cut short on its way to the file.
    EXPECT_FALSE(store->HasKey("key"));
    for (const auto& key : withNul) {
        if (key == "%") continue;
        EXPECT_EQ(store->GetString(key), key + "!") << key;
    }
}

TEST_F(PrefsFileTest, SettingOneTypeReplacesTheOther) {
    {
        auto store = PreferenceStore::Open(path_);
        ASSERT_NE(store, nullptr);
        store->SetString("k", "12");
        store->SetInt("k", 12);
        EXPECT_EQ(store->GetInt("k"), 12);
        // The integer took the string's place, so asking for a string gives nothing, or the
        // fallback if one is passed.
        EXPECT_EQ(store->GetString("k"), std::nullopt);
        EXPECT_EQ(store->GetString("k", "fallback"), "fallback");
        // Unlike "k", this key changes type between two flushes, so the row already in the file
        // has to be replaced.
        store->SetInt("j", 3);
        ASSERT_TRUE(store->Flush());
        store->SetString("j", "three");
        ASSERT_TRUE(store->Flush());
    }
    auto store = PreferenceStore::Open(path_);
    EXPECT_EQ(store->GetInt("k"), 12);
    EXPECT_EQ(store->GetString("k"), std::nullopt);
    EXPECT_EQ(store->GetString("j"), "three");
    EXPECT_EQ(store->GetInt("j", -1), -1);
    // A string of digits is not an integer: "1" must not switch a setting on.
    EXPECT_EQ(store->GetInt("j"), std::nullopt);
}

TEST_F(PrefsFileTest, DeleteAllReachesTheFileAndLaterSetsSurvive) {
    {
        auto store = PreferenceStore::Open(path_);
        for (int i = 0; i < 50; ++i) store->SetInt("k" + std::to_string(i), i);
        ASSERT_TRUE(store->Flush());
        store->DeleteAll();
        // The clearing and this set wait for the same flush. They must be written in that order,
        // or the new key would be wiped along with the fifty old ones.
        store->SetInt("after", 1);
        ASSERT_TRUE(store->Flush());
    }
    auto store = PreferenceStore::Open(path_);
    EXPECT_EQ(store->Keys(), std::vector<std::string>{"after"});
}

TEST_F(PrefsFileTest, PendingChangesAreWrittenWhenTheStoreCloses) {
    {
        auto store = PreferenceStore::Open(path_);
        // No flush follows; closing the store at the end of the scope has to write this.
        store->SetString("PersistantGameSave", "{}");
    }
    EXPECT_EQ(PreferenceStore::Open(path_)->GetString("PersistantGameSave"), "{}");
}

TEST_F(PrefsFileTest, FailedFlushKeepsChangesPendingAndReportsFalse) {
    // A short busy timeout, so the blocked flush below gives up after about 10 ms.
    auto store = PreferenceStore::Open(path_, PreferenceStore::Options{.busyTimeoutMs = 10});
    ASSERT_NE(store, nullptr);
    store->SetInt("kept", 1);
    ASSERT_TRUE(store->Flush());

    // Another process holding the write lock makes the flush fail.
    sqlite3* blocker = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &blocker), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock right away, without waiting for a first write.
    ASSERT_EQ(sqlite3_exec(blocker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // One set and one delete, so both kinds of change have to outlive the failed flush.
    store->SetInt("new", 2);
    store->DeleteKey("kept");
    {
        log::Capture capture;
        EXPECT_FALSE(store->Flush());
        EXPECT_TRUE(capture.Contains("stay pending"));
    }
    EXPECT_TRUE(store->HasPendingChanges());
    EXPECT_EQ(store->GetInt("new"), 2);
    EXPECT_FALSE(store->HasKey("kept"));
    sqlite3_exec(blocker, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(blocker);

    // With the lock released, the same changes go through without being set again.
    EXPECT_TRUE(store->Flush());
    store.reset();
    auto reopened = PreferenceStore::Open(path_);
    EXPECT_EQ(reopened->GetInt("new"), 2);
    EXPECT_FALSE(reopened->HasKey("kept"));
}

// A fixed start value gives the same bytes on every run, so a failing case can be repeated.
std::string RandomBytes(size_t n, unsigned int start) {
    std::mt19937 rng(start);
    std::string bytes(n, '\0');
    for (auto& c : bytes) c = static_cast<char>(rng());
    return bytes;
}

TEST_F(PrefsFileTest, UnreadableFilesAreMovedAsideAndAFreshStoreOpens) {
    struct Case {
        const char* name;
        // Takes the bytes of a valid store file and returns the damaged bytes to put in its place.
        // Keeping the first 100 bytes leaves SQLite's file header whole, so that damage lies
        // beyond it; 50 bytes cut the header itself in half.
        std::function<std::string(const std::string& validFile)> make;
    };
    const std::vector<Case> cases = {
        {"text", [](const std::string&) { return std::string(3000, 'z'); }},
        {"random bytes", [](const std::string&) { return RandomBytes(8192, 3); }},
        {"header then garbage",
         [](const std::string& valid) { return valid.substr(0, 100) + RandomBytes(8000, 5); }},
        {"truncated", [](const std::string& valid) { return valid.substr(0, 50); }},
    };
    // A real store file to damage.
    std::string valid;
    {
        auto store = PreferenceStore::Open(path_);
        // The values alone come to 20000 bytes, which makes the file span several pages. The scope
        // closes the store before its bytes are read.
        for (int i = 0; i < 200; ++i)
            store->SetString("k" + std::to_string(i), std::string(100, 'v'));
    }
    valid = ReadAll(path_);
    ASSERT_GT(valid.size(), 8192u);

    size_t expectedMoved = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Side files left from the round before belong to another database, and SQLite could apply
        // an old log to the damaged file.
        fs::remove(path_ + "-wal");
        fs::remove(path_ + "-shm");
        std::string damaged = c.make(valid);
        {
            std::ofstream out(path_, std::ios::binary | std::ios::trunc);
            out << damaged;
        }
        // The capture has to exist before Open, since the message is logged while opening.
        log::Capture capture;
        auto store = PreferenceStore::Open(path_);
        ASSERT_NE(store, nullptr);
        EXPECT_TRUE(store->Keys().empty());
        EXPECT_TRUE(capture.Contains("unreadable"));
        // Every damaged file is kept, even two moved aside within the same second.
        auto moved = MovedAside();
        // All cases share one directory, so the count grows by one each round, from 1 to 4.
        ASSERT_EQ(moved.size(), ++expectedMoved);
        bool found = false;
        // Directory order is unspecified, so the copy is found by its content.
        for (const auto& m : moved) found = found || ReadAll(m) == damaged;
        EXPECT_TRUE(found);
        // The fresh store works.
        store->SetInt("fresh", 1);
        ASSERT_TRUE(store->Flush());
        store.reset();
        EXPECT_EQ(PreferenceStore::Open(path_)->GetInt("fresh"), 1);
    }
}

TEST_F(PrefsFileTest, AnEmptyFileIsAnEmptyStoreNotACorruptOne) {
    { std::ofstream out(path_); }
    // SQLite takes a file of zero bytes for a new, empty database.
    auto store = PreferenceStore::Open(path_);
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(MovedAside().empty());
}

TEST_F(PrefsFileTest, ForeignRowsAreSkippedButKept) {
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
        // Only 'ok' fits the store's two types: 10000000000 is beyond 32 bits, and the others are
        // a real number and a blob.
        const char* sql =
            "CREATE TABLE preferences (key TEXT PRIMARY KEY NOT NULL, value NOT NULL);"
            "INSERT INTO preferences VALUES ('big', 10000000000), ('real', 1.5), ('ok', 4),"
            "('blob', x'00ff');";
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    {
        auto store = PreferenceStore::Open(path_);
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->Keys(), std::vector<std::string>{"ok"});
        store->SetInt("ok", 5);
        ASSERT_TRUE(store->Flush());
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM preferences", -1, &stmt, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // Still four rows, so the flush changed the row of 'ok' and did not rewrite the table from the
    // keys it had loaded.
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 4);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

TEST_F(PrefsFileTest, AMissingDirectoryIsRefusedWithAMessage) {
    log::Capture capture;
    // SQLite creates a missing file but not missing directories, so opening this path fails.
    std::string path = (dir_ / "no" / "such" / "prefs.db").string();
    EXPECT_EQ(PreferenceStore::Open(path), nullptr);
    EXPECT_TRUE(capture.Contains("Cannot open"));
    auto fallback = PreferenceStore::OpenOrInMemory(path);
    ASSERT_NE(fallback, nullptr);
    // An empty path marks the store as one that lives in memory.
    EXPECT_TRUE(fallback->Path().empty());
    EXPECT_TRUE(capture.Contains("will not be kept"));
}

// Runs SQL through a connection of its own, past the store. A failing statement is a non-fatal
// check, so the message and the connection are still released.
void RunSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

TEST_F(PrefsFileTest, AStoreThatRefusesWritesIsMovedAsideAndItsValuesCarriedOver) {
    // Both can be read but refuse an upsert by key: a view has no rows of its own, and without a
    // unique key ON CONFLICT(key) has nothing to match.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"a view",
         "CREATE TABLE data (k TEXT, v); INSERT INTO data VALUES ('name', 'kept');"
         "CREATE VIEW preferences AS SELECT k AS key, v AS value FROM data;"},
        {"a table without its key",
         "CREATE TABLE preferences (key TEXT, value);"
         "INSERT INTO preferences VALUES ('name', 'kept');"},
    };
    std::size_t moved = 0;
    for (const auto& [name, sql] : cases) {
        SCOPED_TRACE(name);
        fs::remove(path_);
        RunSql(path_, sql);
        {
            log::Capture capture;
            auto store = PreferenceStore::Open(path_);
            ASSERT_NE(store, nullptr);
            EXPECT_TRUE(capture.Contains("unwritable"));
            EXPECT_EQ(MovedAside().size(), ++moved);
            EXPECT_EQ(store->GetString("name"), "kept");
            store->SetInt("after", 3);
            EXPECT_TRUE(store->Flush());
        }
        log::Capture capture;
        auto store = PreferenceStore::Open(path_);
        ASSERT_NE(store, nullptr);
        // The second opening finds a proper store holding the carried-over value and the new one,
        // so nothing more is moved aside.
        EXPECT_FALSE(capture.Contains("unwritable"));
        EXPECT_EQ(store->GetString("name"), "kept");
        EXPECT_EQ(store->GetInt("after"), 3);
        EXPECT_EQ(MovedAside().size(), moved);
    }
}

TEST_F(PrefsFileTest, ADamagedValueIsReportedByItsKeyAndKeptAsideOnce) {
    // The long run of one digit makes the value easy to find in the raw file.
    const std::string text = "{\"quicksaves\":[" + std::string(3000, '7') + "]}";
    {
        auto store = PreferenceStore::Open(path_);
        store->SetString("BuildQuicksaves", text);
        store->SetString("ToLaunch", "{\"parts\":[]}");
        store->SetInt("disableMusic", 1);
    }
    // A byte flipped inside the stored text, behind SQLite's back.
    {
        std::string bytes = ReadAll(path_);
        const auto at = bytes.find(std::string(3000, '7'));
        ASSERT_NE(at, std::string::npos);
        // One digit is swapped for another, so the length and the file's structure stay intact and
        // only the value's checksum can reveal the change.
        bytes[at + 1500] = '8';
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    // And an integer changed by hand, keeping its old checksum.
    RunSql(path_,
           "DROP TRIGGER preferences_stale_crc;"
           "UPDATE preferences SET value = 0 WHERE key = 'disableMusic';");
    // Kept outside the scope to compare the keys of the first opening with those of the second.
    std::vector<std::string> keys;
    {
        log::Capture capture;
        auto store = PreferenceStore::Open(path_);
        ASSERT_NE(store, nullptr);
        EXPECT_TRUE(capture.Contains("'BuildQuicksaves' is damaged"));
        EXPECT_TRUE(capture.Contains("'disableMusic' is damaged"));
        EXPECT_FALSE(capture.Contains("'ToLaunch' is damaged"));
        keys = store->Keys();
        std::string damagedText;
        // The copy's key has a suffix the test does not know, so it is looked up by its prefix.
        for (const auto& k : keys)
            if (k.rfind("BuildQuicksaves.damaged-", 0) == 0) damagedText = *store->GetString(k);
        EXPECT_NE(damagedText, text);
        EXPECT_EQ(damagedText.size(), text.size());
        // The damaged value stays readable under its own key as well as in the copy.
        EXPECT_EQ(damagedText, store->GetString("BuildQuicksaves"));
        EXPECT_EQ(store->GetInt("disableMusic"), 0);
    }
    // Three original keys and one copy for each of the two damaged values.
    EXPECT_EQ(keys.size(), 5u);
    log::Capture capture;
    auto store = PreferenceStore::Open(path_);
    EXPECT_FALSE(capture.Contains("damaged"));
    // A second opening neither reports the damage again nor makes further copies.
    EXPECT_EQ(store->Keys(), keys);
}

TEST_F(PrefsFileTest, StoresWithoutChecksumsLoadAndOlderWritersLeaveNoFalseDamage) {
    RunSql(path_,
           "CREATE TABLE preferences (key TEXT PRIMARY KEY NOT NULL, value NOT NULL);"
           "INSERT INTO preferences VALUES ('PersistantGameSave', '{}'), ('noDrag', 1);");
    {
        log::Capture capture;
        auto store = PreferenceStore::Open(path_);
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->GetString("PersistantGameSave"), "{}");
        EXPECT_EQ(store->GetInt("noDrag"), 1);
        EXPECT_FALSE(capture.Contains("damaged"));
        // Written as the store closes, so this row has been saved by the current code before the
        // older writer below changes its value alone.
        store->SetString("PersistantGameSave", "{\"a\":1}");
    }
    // A build that knows nothing of checksums writes the way it always did.
    RunSql(path_,
           "INSERT INTO preferences (key, value) VALUES ('PersistantGameSave', '{\"b\":2}') "
           "ON CONFLICT(key) DO UPDATE SET value = excluded.value;"
           "INSERT INTO preferences (key, value) VALUES ('fresh', 'x');");
    log::Capture capture;
    auto store = PreferenceStore::Open(path_);
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(capture.Contains("damaged"));
    EXPECT_EQ(store->GetString("PersistantGameSave"), "{\"b\":2}");
    EXPECT_EQ(store->GetString("fresh"), "x");
}

// A child process saves in a loop and is killed at a random moment, a hundred times: every
// reopened store holds one whole flush (text and counter of the same generation) and reports no
// damage.
TEST_F(PrefsFileTest, KilledDuringFlushesTheStoreHoldsOneWholeFlush) {
    // Each round continues from the file the killed child left, so the rounds also build on one
    // another.
    constexpr int kKills = 100;
    std::mt19937 rng(22);
    int highest = -1;
    for (int kill = 0; kill < kKills; ++kill) {
        // The child reports each finished flush, so every kill comes after at least one, at a
        // random moment of the flushes that follow, however busy the machine is.
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(report[0]);
            // Opened after the fork, because an SQLite connection must not be carried into a child
            // process. The parent has no store open here: the one from the last round closed with
            // its loop body.
            auto store = PreferenceStore::Open(path_);
            // _exit ends the child without running the test program's exit handlers; the different
            // codes show in the wait status which step failed.
            if (!store) _exit(3);
            const int start = store->GetInt("generation", 0) + 1;
            for (int g = start;; ++g) {
                // The generation is in the text twice, as a number and as the filler letter: 27
                // gives "gen 27 " and then 100000 times 'b'.
                store->SetString("PersistantGameSave", "gen " + std::to_string(g) + " " +
                                                           std::string(100000, 'a' + g % 26));
                store->SetInt("generation", g);
                if (!store->Flush()) _exit(4);
                const char done = 1;
                if (write(report[1], &done, 1) != 1) _exit(5);
            }
        }
        // While the parent held this end open, a child that died early would leave the read below
        // waiting forever instead of seeing the end of the pipe.
        close(report[1]);
        char done = 0;
        ASSERT_EQ(read(report[0], &done, 1), 1) << "the saving child never flushed";
        // Waits 0 to 7999 microseconds, so the kills land at different points of the flushes.
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 8000));
        ::kill(child, SIGKILL);
        // Closed after the kill, so the child's reports do not fail while it is still saving.
        close(report[0]);
        int status = 0;
        // Once the child has been waited for, its file locks are gone and the store can be opened.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child ended by itself: " << status;

        log::Capture capture;
        auto store = PreferenceStore::Open(path_);
        ASSERT_NE(store, nullptr);
        ASSERT_FALSE(capture.Contains("damaged")) << "after kill " << kill;
        ASSERT_FALSE(capture.Contains("unreadable")) << "after kill " << kill;
        ASSERT_TRUE(MovedAside().empty());
        const int g = store->GetInt("generation", 0);
        const std::string text = store->GetString("PersistantGameSave", "");
        // The space at the end keeps "gen 1 " from matching the text of generation 12.
        const std::string head = "gen " + std::to_string(g) + " ";
        ASSERT_EQ(text.substr(0, head.size()), head) << "after kill " << kill;
        ASSERT_EQ(text.size(), head.size() + 100000);
        // The last letter belongs to the same generation as the start, so the text is not a mix of
        // two flushes.
        ASSERT_EQ(text.back(), char('a' + g % 26));
        ASSERT_GT(g, highest) << "each round adds at least its first flush";
        highest = g;
    }
    RecordProperty("generations", highest);
}

// With no file behind it, a flush still succeeds and clears the pending state, so callers need not
// treat this store differently.
TEST(PrefsMemoryTest, InMemoryStoreHasTheSameRules) {
    auto store = PreferenceStore::InMemory();
    store->SetString("k", "v");
    store->SetInt("k", 1);
    EXPECT_EQ(store->GetString("k"), std::nullopt);
    EXPECT_TRUE(store->Flush());
    EXPECT_FALSE(store->HasPendingChanges());
    EXPECT_TRUE(store->Path().empty());
}

}  // namespace
}  // namespace apo::prefs
