#pragma once
// The application's data directory and the file operations the game needs inside it. Paths
// given to these functions are relative to the directory and must stay inside it: absolute paths,
// ".." parts, empty names and NUL bytes are refused (logged). Writes are atomic: the text goes to
// a temporary file that is flushed to disk and then renamed over the old one, so a failed write
// leaves the old file as it was.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace apo::app {

class DataDirectory {
  public:
    // $XDG_DATA_HOME/apoapsis, else $HOME/.local/share/apoapsis, else ./apoapsis-data.
    static std::string DefaultPath();

    // Creates the directory (and parents) when absent; Valid() tells whether that worked.
    explicit DataDirectory(std::string root);
    bool Valid() const { return valid_; }
    const std::string& Root() const { return root_; }

    // The absolute path of a relative name, or none when the name would leave the directory.
    std::optional<std::string> Resolve(std::string_view relative) const;

    bool Exists(std::string_view relative) const;
    std::optional<std::string> ReadAllText(std::string_view relative) const;
    bool WriteAllText(std::string_view relative, std::string_view text) const;
    bool Delete(std::string_view relative) const;
    bool CreateDirectory(std::string_view relative) const;
    // Names of the regular files directly in a folder ("" for the root), sorted.
    std::vector<std::string> ListFiles(std::string_view relative = "") const;

  private:
    std::string root_;
    bool valid_ = false;
};

// Writes text to path atomically (temp file in the same folder, fsync, rename, fsync of the
// folder). False, logged, and the old file untouched on failure.
bool AtomicWriteFile(const std::string& path, std::string_view text);

}  // namespace apo::app
