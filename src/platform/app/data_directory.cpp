/*
 * Keeps the game's files under one root folder and replaces them so that a failed write leaves the
 * old file in place. The constructor makes the root and marks the directory valid; until then
 * Resolve refuses every path. The methods that take a relative path go through Resolve first,
 * which turns it into a full path or logs why not. Failures come back as false, an empty optional
 * or an empty list.
 */
#include "platform/app/data_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/log/log.h"

namespace apo::app {

namespace fs = std::filesystem;

namespace {

// 256 * 1,048,576 = 268,435,456 bytes; a file of exactly this size is still read.
constexpr std::uintmax_t kMaxReadBytes = 256u << 20;

// Must be called right after the failure, before another call can change errno.
std::string Reason() {
    return std::strerror(errno);
}

// One write may take only part of the text: if 6 of 10 bytes go out, the loop carries on with the
// other 4. A call interrupted by a signal is simply repeated.
bool WriteAll(int fd, std::string_view text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// Writes a temporary file in the target's own folder and renames it over the target, since a
// rename is atomic only within one file system. Process id and counter keep names apart:
// "save.json" in process 1234 first becomes ".save.json.tmp-1234-0". The folder must already
// exist.
bool AtomicWriteFile(const std::string& path, std::string_view text) {
    static std::atomic<unsigned> counter{0};
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string name = ".";
    name += target.filename().string();
    name += ".tmp-";
    name += std::to_string(::getpid());
    name += '-';
    name += std::to_string(counter++);
    const std::string temp = (folder / name).string();
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        log::Error("cannot write ", path, ": ", Reason());
        return false;
    }
    bool ok = WriteAll(fd, text);
    std::string failure = ok ? "" : Reason();
    // The data must reach the disk before the rename; otherwise a crash could leave the new name
    // on an incomplete file.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        failure = Reason();
    }
    // The file is closed even after a failure, but the first failure's reason is the one kept.
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = Reason();
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        failure = Reason();
    }
    if (!ok) {
        ::unlink(temp.c_str());
        log::Error("cannot write ", path, ": ", failure, "; the previous file is kept");
        return false;
    }
    // The rename itself must reach the disk too.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // From here the new file is in place, so failing to open or sync the folder does not change
    // the result.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::string DataDirectory::DefaultPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative value is ignored, here and for HOME, so the location does not depend on the
    // working directory unless both are unusable.
    if (xdg != nullptr && xdg[0] == '/') return (fs::path(xdg) / "apoapsis").string();
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return (fs::path(home) / ".local" / "share" / "apoapsis").string();
    return (fs::current_path() / "apoapsis-data").string();
}

DataDirectory::DataDirectory(std::string root) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(root), ec);
    if (ec || root.empty()) {
        log::Error("data directory '", root, "' is not a usable path");
        return;
    }
    p = p.lexically_normal();
    fs::create_directories(p, ec);
    // Judged by whether the folder is there, so one that already existed is as good as a new one.
    if (!fs::is_directory(p, ec)) {
        log::Error("cannot create the data directory ", p.string());
        root_ = p.string();
        return;
    }
    root_ = p.string();
    valid_ = true;
}

// Refuses ".." only as a whole path component: "a..b" is accepted, while "saves/../x" is refused
// although it would end up inside the root. An empty path stands for the root itself.
std::optional<std::string> DataDirectory::Resolve(std::string_view relative) const {
    if (!valid_) return std::nullopt;
    auto refuse = [&](const char* why) -> std::optional<std::string> {
        log::Warning("path '", relative, "' refused: ", why);
        return std::nullopt;
    };
    if (relative.find('\0') != std::string_view::npos) return refuse("it holds a NUL byte");
    if (!relative.empty() && relative.front() == '/') return refuse("it is absolute");
    const fs::path rel{std::string(relative)};
    for (const auto& part : rel)
        if (part == "..") return refuse("it climbs out with '..'");
    return (fs::path(root_) / rel).lexically_normal().string();
}

bool DataDirectory::Exists(std::string_view relative) const {
    auto path = Resolve(relative);
    std::error_code ec;
    return path && fs::exists(*path, ec);
}

std::optional<std::string> DataDirectory::ReadAllText(std::string_view relative) const {
    auto path = Resolve(relative);
    if (!path) return std::nullopt;
    std::error_code ec;
    if (!fs::is_regular_file(*path, ec)) return std::nullopt;
    // If the size cannot be read, file_size returns the largest possible value, so that file is
    // refused here too.
    if (fs::file_size(*path, ec) > kMaxReadBytes) {
        log::Error(*path, " is too large to read");
        return std::nullopt;
    }
    std::ifstream in(*path, std::ios::binary);
    if (!in) {
        log::Error("cannot read ", *path);
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

bool DataDirectory::WriteAllText(std::string_view relative, std::string_view text) const {
    auto path = Resolve(relative);
    // An empty path would name the root folder, which is not a file to write.
    if (!path || relative.empty()) return false;
    return AtomicWriteFile(*path, text);
}

bool DataDirectory::Delete(std::string_view relative) const {
    auto path = Resolve(relative);
    if (!path || relative.empty()) return false;
    std::error_code ec;
    if (fs::is_directory(*path, ec)) {
        log::Warning("not deleting ", *path, ": it is a folder");
        return false;
    }
    // False as well when there was nothing to delete.
    return fs::remove(*path, ec);
}

bool DataDirectory::CreateDirectory(std::string_view relative) const {
    auto path = Resolve(relative);
    if (!path) return false;
    std::error_code ec;
    fs::create_directories(*path, ec);
    return fs::is_directory(*path, ec);
}

// Lists the names of regular files directly in the folder, leaving out subfolders. A refused path
// or a folder that cannot be opened gives an empty list, as the error_code forms do not throw.
std::vector<std::string> DataDirectory::ListFiles(std::string_view relative) const {
    std::vector<std::string> names;
    auto path = Resolve(relative);
    if (!path) return names;
    std::error_code ec;
    for (fs::directory_iterator it(*path, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Temporaries of unfinished writes are not files of the game.
        if (name.rfind('.', 0) == 0 && name.find(".tmp-") != std::string::npos) continue;
        if (it->is_regular_file(ec)) names.push_back(name);
    }
    // Directory order is unspecified, so sorting gives callers a stable list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace apo::app
