#pragma once
// JSON files in one folder (the program's data folder, given by the host). Files are read with
// a size cap and written whole through a temporary file, so a crash never leaves half a file.

#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"

namespace apo::sockets {

class DefaultIOContext {
  public:
    explicit DefaultIOContext(std::string directory) : directory_(std::move(directory)) {}

    static constexpr size_t kMaxFileBytes = 1 << 20;

    const std::string& Relative() const { return directory_; }
    std::string Relative(const std::string& path) const;

    // The file's JSON; when the file is missing, `defaults` is written to it and returned.
    // nullopt when the file exists but cannot be read as JSON (it is left as it is).
    std::optional<json::Json> FetchFromFile(const std::string& location,
                                            const json::Json& defaults) const;
    // The file's JSON, or nullopt when missing or unreadable.
    std::optional<json::Json> ReadFile(const std::string& location) const;
    // Writes indented JSON; false (logged) on failure.
    bool StoreToFile(const std::string& location, const json::Json& obj) const;
    bool Exists(const std::string& location) const;
    bool Delete(const std::string& location) const;
    // Creates the folder if missing; true if it had to be created.
    bool DirectoryCheck(const std::string& dir) const;
    int DirectoryCheck(const std::vector<std::string>& dirs) const;

  private:
    std::string directory_;
};

}  // namespace apo::sockets
