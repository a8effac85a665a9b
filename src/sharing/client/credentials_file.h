#pragma once
// The file "myCredentials" in the game's data folder: the credentials the sharing server issued,
// as indented JSON of one AuthID. Written through a temporary file with owner-only permissions
// and renamed into place, so no other user can read it and a crash never leaves half a file.

#include <optional>
#include <string>

#include "sharing/packets/sharing_packets.h"

namespace apo::sharing {

class CredentialsFile {
  public:
    static constexpr const char* kFileName = "myCredentials";
    explicit CredentialsFile(std::string directory) : directory_(std::move(directory)) {}

    enum class Status { Missing, Read, Corrupt };
    // Corrupt: the file is there but holds no usable credentials.
    Status Load(AuthID* out) const;
    // false (with a reason) when the file could not be written.
    bool Store(const AuthID& creds, std::string* error) const;
    void Clean() const;
    bool Exists() const;
    std::string Path() const { return directory_ + "/" + kFileName; }

  private:
    std::string directory_;
};

}  // namespace apo::sharing
