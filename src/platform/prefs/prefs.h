#pragma once
// The key-value preference store: strings and integers under string keys, kept in one SQLite
// file in the data directory. Writes are visible at once to readers of the same store and reach
// the disk at Flush (one transaction per flush).
//
// A key holds one value of one type: setting a string replaces an integer under the same key and
// the other way round; GetInt of a key that holds a string reads as absent (and GetString of an
// integer too). Used from the interface thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace apo::prefs {

class PreferenceStore {
  public:
    struct Options {
        // How long a flush waits for another process that holds the file's write lock.
        int busyTimeoutMs = 1000;
    };

    // Opens (creating when absent) the store file; nullptr with a logged reason if it cannot.
    // A file that is not a readable store is moved aside to "<path>.corrupt-<time>" (logged) and
    // a fresh store is opened in its place.
    static std::unique_ptr<PreferenceStore> Open(const std::string& path);
    static std::unique_ptr<PreferenceStore> Open(const std::string& path, const Options& options);
    // A store that lives in memory only (tests, and the fallback when the file cannot be opened).
    static std::unique_ptr<PreferenceStore> InMemory();
    // Open, or when that fails an in-memory store, with a logged warning that nothing will be
    // kept: the game still runs.
    static std::unique_ptr<PreferenceStore> OpenOrInMemory(const std::string& path);
    // The store's file name inside the data directory.
    static constexpr const char* kFileName = "preferences.db";

    // Flushes what is still pending (logged if that fails).
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    bool HasKey(std::string_view key) const;
    std::optional<std::string> GetString(std::string_view key) const;
    std::string GetString(std::string_view key, std::string_view fallback) const;
    std::optional<int> GetInt(std::string_view key) const;
    int GetInt(std::string_view key, int fallback) const;
    void SetString(std::string_view key, std::string_view value);
    void SetInt(std::string_view key, int value);
    void DeleteKey(std::string_view key);
    void DeleteAll();
    std::vector<std::string> Keys() const;
    // Writes pending changes to disk; false (logged) if the write failed, the changes then stay
    // pending for the next flush.
    bool Flush();
    // Whether changes wait for a flush.
    bool HasPendingChanges() const;
    // The file behind the store; empty for an in-memory store.
    const std::string& Path() const;

    struct Impl;

  private:
    explicit PreferenceStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The process-wide store that outlives scenes. Until SetGlobal is called it is an in-memory store.
PreferenceStore& Global();
void SetGlobal(std::unique_ptr<PreferenceStore> store);

}  // namespace apo::prefs
