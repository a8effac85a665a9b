/*
 * Reads, replaces and deletes the credentials file, holding no state but its directory. Load sorts
 * what it finds into three statuses, and Store builds the whole new file beside the old one before
 * swapping it in.
 */
#include "sharing/client/credentials_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/json/json.h"
#include "platform/log/log.h"

namespace apo::sharing {

namespace fs = std::filesystem;

bool CredentialsFile::Exists() const {
    std::error_code ec;
    return fs::exists(Path(), ec);
}

CredentialsFile::Status CredentialsFile::Load(AuthID* out) const {
    std::error_code ec;
    // An error while looking also gives false, so a path that cannot be examined counts as
    // Missing.
    if (!fs::exists(Path(), ec)) return Status::Missing;
    const auto size = fs::file_size(Path(), ec);
    // The size is checked before reading: 65536 bytes pass, 65537 are Corrupt.
    if (ec || size > 64 * 1024) return Status::Corrupt;
    std::ifstream in(Path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto doc = json::Parse(text.str(), nullptr, 64 * 1024, 4);
    if (!doc || !doc->is_object()) return Status::Corrupt;
    auto id = doc->find("ID");
    auto k1 = doc->find("KEY1");
    auto k2 = doc->find("KEY2");
    if (id == doc->end() || !id->is_number_integer() || k1 == doc->end() || !k1->is_string() ||
        k2 == doc->end() || !k2->is_string() || k1->get<std::string>().empty() ||
        k2->get<std::string>().empty())
        return Status::Corrupt;
    auto creds = AuthID::FromJson(*doc);
    if (!creds) return Status::Corrupt;
    *out = *creds;
    return Status::Read;
}

bool CredentialsFile::Store(const AuthID& creds, std::string* error) const {
    // A leftover temporary file must go first, since O_EXCL refuses an existing name.
    const std::string temp = Path() + ".tmp";
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    // Takes fd by reference, so it sees the -1 set below. The messages come before close and
    // unlink, which can change errno.
    auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + ": " + std::strerror(errno);
        log::Warning("cannot write ", Path(), ": ", what, ": ", std::strerror(errno));
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    if (fd < 0) return fail("create");
    const std::string text = json::Dump(creds.ToJson(), 2);
    size_t written = 0;
    // write may take less than asked: if 50 of 120 bytes go out, the next round sends 70 from
    // offset 50.
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("write");
        }
        written += static_cast<size_t>(n);
    }
    // Synced before the rename, so the final name does not point at data still waiting to be
    // written.
    if (::fsync(fd) != 0) return fail("sync");
    if (::close(fd) != 0) {
        // The descriptor must not be closed a second time by fail, as its number may already be in
        // use again.
        fd = -1;
        return fail("close");
    }
    fd = -1;
    if (::rename(temp.c_str(), Path().c_str()) != 0) return fail("rename");
    return true;
}

void CredentialsFile::Clean() const {
    std::error_code ec;
    fs::remove(Path(), ec);
}

}  // namespace apo::sharing
