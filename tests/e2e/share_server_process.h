/*
 * The constructor forks the server, reads its first line of output through a pipe and takes both
 * port numbers from it. Callers check Serving() before using the ports and print Line() when it is
 * false. The destructor sends SIGTERM and waits for the child, so the object has to outlive the
 * clients that talk to it. TempDir supplies the folder the server runs in and logs to.
 */
#pragma once
// apoapsis-share started in the background by a test, on ports it picks itself, and stopped
// when the object goes; with helpers for temporary folders and programs on PATH.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "run_process.h"

#ifndef APOAPSIS_SHARE_BIN
#error "APOAPSIS_SHARE_BIN must name the apoapsis-share binary"
#endif

namespace apo::e2e {

namespace fs = std::filesystem;

// A program on PATH, as a full path (the process runner does not search PATH).
inline std::string Which(const std::string& name) {
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    for (std::string dir; std::getline(path, dir, ':');) {
        fs::path candidate = fs::path(dir) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    // Nothing matched, so this path may not exist; a caller that can do without the program must
    // test it again.
    return "/usr/bin/" + name;
}

inline ProcessOptions Within(double seconds) {
    ProcessOptions options;
    options.timeoutSeconds = seconds;
    return options;
}

inline fs::path TempDir(const std::string& stem) {
    // The pid separates test processes running at once, the clock ticks separate calls within one
    // process.
    auto dir = fs::temp_directory_path() /
               (stem + "-" + std::to_string(getpid()) + "-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir);
    return dir;
}

// apoapsis-share running in the background until the object goes.
class ShareServerProcess {
  public:
    explicit ShareServerProcess(std::vector<std::string> args, const fs::path& dir,
                                std::map<std::string, std::string> env = {}) {
        int out[2];
        // With no pipe nothing is forked: pid_ stays -1 and the ports 0, so Serving() is false and
        // the destructor does nothing.
        if (pipe2(out, O_CLOEXEC) != 0) return;
        // Counting up before the fork keeps the new number in the parent, so two servers sharing a
        // folder get separate logs.
        std::string logPath = (dir / ("server-" + std::to_string(++count_) + ".log")).string();
        pid_ = fork();
        if (pid_ == 0) {
            // dup2 clears close-on-exec on the copy, so stdout survives execv while both original
            // pipe ends close.
            dup2(out[1], 1);
            int err = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(err, 2);
            for (auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
            args.insert(args.begin(), APOAPSIS_SHARE_BIN);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            // Relative names such as share.db now land in dir. _exit skips the exit handlers
            // inherited from the test process.
            if (chdir(dir.c_str()) != 0) _exit(127);
            execv(argv[0], argv.data());
            _exit(127);
        }
        // While the parent held this end open, a server that died early would never give end of
        // file, and the loop would run to its deadline.
        close(out[1]);
        // Wait for "listening: packets HOST:P web HOST:W".
        std::string text;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (text.find('\n') == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd p{out[0], POLLIN, 0};
            // Short waits let the loop check its deadline again when the server stays silent.
            if (poll(&p, 1, 100) <= 0) continue;
            char buffer[512];
            ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        close(out[0]);
        line_ = text;
        std::istringstream words(text);
        for (std::string word, last; words >> word; last = word) {
            size_t colon = word.rfind(':');
            if (colon == std::string::npos || colon + 1 == word.size()) continue;
            int port = std::atoi(word.c_str() + colon + 1);
            if (last == "packets") packetPort = port;
            if (last == "web") webPort = port;
        }
    }
    ~ShareServerProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    bool Serving() const { return packetPort > 0; }
    const std::string& Line() const { return line_; }
    int packetPort = 0, webPort = 0;

  private:
    pid_t pid_ = -1;
    std::string line_;
    static inline int count_ = 0;
};

}  // namespace apo::e2e
