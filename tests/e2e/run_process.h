#pragma once
// Runs a program with arguments and collects its exit status, standard output and standard error.
// For end-to-end tests of the real binaries.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace apo::e2e {

struct ProcessResult {
    int exitCode = -1;  // -1 when the program did not exit normally
    int signal = 0;     // the signal that ended it, or 0
    bool timedOut = false;
    bool started = false;
    std::string out;
    std::string err;
};

struct ProcessOptions {
    // Added to (or replacing in) the test's own environment.
    std::map<std::string, std::string> env;
    std::string input;       // written to the program's standard input
    std::string workingDir;  // empty: the test's own
    double timeoutSeconds = 120;
};

// A signal at a chosen moment of a run: once the program's standard error holds the text, it gets
// the signal that many seconds later. SIGKILL ends the run as a time-out does (timedOut is set);
// any other signal is sent once and the run goes on to its end (as the desktop does when a window
// is closed or a session ends).
struct KillAfter {
    std::string text;
    double seconds = 0;
    int signal = SIGKILL;
};

inline ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                                const ProcessOptions& options = {},
                                const KillAfter& killAfter = {}) {
    ProcessResult result;
    std::vector<std::string> argStore{program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::map<std::string, std::string> envMap;
    for (char** e = environ; *e != nullptr; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq != nullptr) envMap[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
    }
    // The game speaks the device's language: tests hear Chinese unless they choose English.
    envMap["LC_ALL"] = "zh_CN.UTF-8";
    for (const auto& [k, v] : options.env) envMap[k] = v;
    std::vector<std::string> envStore;
    for (const auto& [k, v] : envMap) envStore.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    int inPipe[2], outPipe[2], errPipe[2];
    if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 ||
        pipe2(errPipe, O_CLOEXEC) != 0)
        return result;
    const pid_t pid = fork();
    if (pid < 0) return result;
    if (pid == 0) {
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        if (!options.workingDir.empty() && chdir(options.workingDir.c_str()) != 0) _exit(127);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    result.started = true;
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    signal(SIGPIPE, SIG_IGN);
    std::size_t written = 0;
    if (options.input.empty()) {
        close(inPipe[1]);
        inPipe[1] = -1;
    } else {
        fcntl(inPipe[1], F_SETFL, O_NONBLOCK);
    }

    auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::milliseconds(static_cast<long long>(options.timeoutSeconds * 1000));
    bool killArmed = false;
    bool outOpen = true, errOpen = true;
    bool signalled = false;
    std::optional<std::chrono::steady_clock::time_point> signalAt;
    char buffer[65536];
    while (outOpen || errOpen) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd fds[3];
        int n = 0;
        int outIndex = -1, errIndex = -1, inIndex = -1;
        if (outOpen) fds[outIndex = n++] = {outPipe[0], POLLIN, 0};
        if (errOpen) fds[errIndex = n++] = {errPipe[0], POLLIN, 0};
        if (inPipe[1] >= 0) fds[inIndex = n++] = {inPipe[1], POLLOUT, 0};
        if (poll(fds, n, static_cast<int>(std::min<long long>(left, 1000))) < 0) continue;
        auto drain = [&](int index, int fd, std::string& into, bool& open) {
            if (index < 0 || fds[index].revents == 0) return;
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got > 0)
                into.append(buffer, static_cast<std::size_t>(got));
            else
                open = false;
        };
        drain(outIndex, outPipe[0], result.out, outOpen);
        drain(errIndex, errPipe[0], result.err, errOpen);
        if (!killArmed && !killAfter.text.empty() &&
            result.err.find(killAfter.text) != std::string::npos) {
            killArmed = true;
            const auto at =
                std::chrono::steady_clock::now() +
                std::chrono::microseconds(static_cast<long long>(killAfter.seconds * 1e6));
            if (killAfter.signal == SIGKILL)
                deadline = std::min(deadline, at);
            else
                signalAt = at;
        }
        if (signalAt && !signalled && std::chrono::steady_clock::now() >= *signalAt) {
            kill(pid, killAfter.signal);
            signalled = true;
        }
        if (inIndex >= 0 && fds[inIndex].revents != 0) {
            const ssize_t put =
                write(inPipe[1], options.input.data() + written, options.input.size() - written);
            if (put > 0) written += static_cast<std::size_t>(put);
            if (put <= 0 || written == options.input.size()) {
                close(inPipe[1]);
                inPipe[1] = -1;
            }
        }
    }
    if (inPipe[1] >= 0) close(inPipe[1]);
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

}  // namespace apo::e2e
