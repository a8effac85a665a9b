/*
 * Loads and saves JSON files below one base folder, turning each location into a path with
 * Relative before touching the disk. FetchFromFile builds on the other methods: it stores the
 * defaults when nothing exists at the location and otherwise parses what is there. The filesystem
 * queries and changes take an error_code, so a missing or locked file shows up as a false or empty
 * result, not as an exception.
 */
#include "sharing/sockets/io_context.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/log/log.h"

namespace apo::sockets {

namespace fs = std::filesystem;

std::string DefaultIOContext::Relative(const std::string& path) const {
    return (fs::path(directory_) / path).string();
}

std::optional<json::Json> DefaultIOContext::ReadFile(const std::string& location) const {
    std::string path = Relative(location);
    std::error_code ec;
    // A folder or a missing file ends here without a log line; the failures further down do log.
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    auto size = fs::file_size(path, ec);
    if (ec || size > kMaxFileBytes) {
        log::Warning("not reading ", path, ": larger than ", kMaxFileBytes, " bytes");
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto value = json::Parse(text.str(), &error);
    if (!value) log::Warning("cannot read ", path, ": ", error);
    return value;
}

std::optional<json::Json> DefaultIOContext::FetchFromFile(const std::string& location,
                                                          const json::Json& defaults) const {
    if (!Exists(location)) {
        // The result of the write isn't passed on: the caller gets the defaults even if they
        // couldn't be stored.
        StoreToFile(location, defaults);
        return defaults;
    }
    return ReadFile(location);
}

bool DefaultIOContext::StoreToFile(const std::string& location, const json::Json& obj) const {
    std::string path = Relative(location);
    // The temporary file sits beside its target, so the rename stays within one folder.
    std::string temp = path + ".tmp";
    {
        // The inner scope closes the stream before the rename, which some platforms refuse for an
        // open file.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << json::Dump(obj, 2);
        if (!out) {
            log::Warning("cannot write ", temp);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) log::Warning("cannot write ", path, ": ", ec.message());
    return !ec;
}

bool DefaultIOContext::Exists(const std::string& location) const {
    std::error_code ec;
    return fs::exists(Relative(location), ec);
}

bool DefaultIOContext::Delete(const std::string& location) const {
    std::error_code ec;
    return fs::remove(Relative(location), ec);
}

// False covers two cases: the folder was already there, or creating it failed.
bool DefaultIOContext::DirectoryCheck(const std::string& dir) const {
    std::error_code ec;
    std::string path = Relative(dir);
    if (fs::is_directory(path, ec)) return false;
    return fs::create_directories(path, ec);
}

int DefaultIOContext::DirectoryCheck(const std::vector<std::string>& dirs) const {
    int made = 0;
    for (const auto& d : dirs) made += DirectoryCheck(d) ? 1 : 0;
    return made;
}

}  // namespace apo::sockets
