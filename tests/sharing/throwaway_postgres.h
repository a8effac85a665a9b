#pragma once
// A PostgreSQL server of its own for a test: initdb into a fresh temporary folder, started with
// pg_ctl on a Unix socket in that folder only (no TCP port), stopped and removed at the end.
// When the PostgreSQL binaries are missing, Available() is false and Why() says so, so the
// caller can skip with that message. As root, the server runs as the "postgres" user, since
// PostgreSQL refuses to run as root.

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace apo::test {

class ThrowawayPostgres {
  public:
    ThrowawayPostgres() {
        std::string bin = FindBinaries();
        if (bin.empty()) {
            why_ =
                "PostgreSQL is not installed (no initdb and pg_ctl; scripts/install-deps "
                "installs the postgresql package)";
            return;
        }
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() /
               ("apoapsis-pg-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(dir_);
        std::string runAs;
        if (geteuid() == 0) {
            passwd* pw = getpwnam("postgres");
            if (!pw) {
                why_ = "running as root and there is no postgres user to run PostgreSQL as";
                return;
            }
            if (chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
                why_ = "cannot hand the temporary folder to the postgres user";
                return;
            }
            runAs = "runuser -u postgres -- ";
        }
        std::string data = (dir_ / "data").string();
        std::string quiet = " >" + (dir_ / "setup.log").string() + " 2>&1";
        if (std::system(
                (runAs + bin + "/initdb -N -A trust -U postgres -D " + data + quiet).c_str()) !=
            0) {
            why_ = "initdb failed (see " + (dir_ / "setup.log").string() + ")";
            return;
        }
        port_ = 20000 + static_cast<int>(rd() % 20000);
        std::string options = "-c listen_addresses='' -k " + dir_.string() + " -p " +
                              std::to_string(port_) + " -c fsync=off -c max_connections=200";
        std::string start = runAs + bin + "/pg_ctl -w -t 30 -D " + data + " -l " +
                            (dir_ / "server.log").string() + " -o \"" + options + "\" start" +
                            quiet;
        if (std::system(start.c_str()) != 0) {
            why_ = "pg_ctl could not start PostgreSQL (see " + (dir_ / "server.log").string() + ")";
            return;
        }
        stop_ = runAs + bin + "/pg_ctl -w -t 30 -D " + data + " -m immediate stop" + quiet;
        connection_ = "host=" + dir_.string() + " port=" + std::to_string(port_) +
                      " dbname=postgres user=postgres";
    }

    ~ThrowawayPostgres() {
        if (!stop_.empty()) std::system(stop_.c_str());
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }

    bool Available() const { return !connection_.empty(); }
    const std::string& Why() const { return why_; }
    const std::string& Connection() const { return connection_; }

  private:
    static std::string FindBinaries() {
        for (const char* dir : {"/usr/lib/postgresql/17/bin", "/usr/lib/postgresql/16/bin",
                                "/usr/lib/postgresql/15/bin", "/usr/local/bin", "/usr/bin"}) {
            std::error_code ec;
            if (std::filesystem::exists(std::string(dir) + "/initdb", ec) &&
                std::filesystem::exists(std::string(dir) + "/pg_ctl", ec))
                return dir;
        }
        return {};
    }

    std::filesystem::path dir_;
    int port_ = 0;
    std::string why_, stop_, connection_;
};

}  // namespace apo::test
