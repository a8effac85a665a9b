#pragma once
// Logging: one line per message on standard error, with a level prefix. Tests may install a sink
// to read what was logged.

#include <functional>
#include <sstream>
#include <string>
#include <string_view>

namespace apo::log {

enum class Level { Debug, Info, Warning, Error };

using Sink = std::function<void(Level, std::string_view)>;

// Replaces the output (nullptr restores standard error). Returns the previous sink.
Sink SetSink(Sink sink);
// Messages below this level are dropped (default Info; APOAPSIS_LOG=debug lowers it).
void SetMinimumLevel(Level level);

void Write(Level level, std::string_view message);

template <typename... Args>
std::string Concat(const Args&... args) {
    std::ostringstream out;
    (out << ... << args);
    return out.str();
}

template <typename... Args>
void Debug(const Args&... args) {
    Write(Level::Debug, Concat(args...));
}
template <typename... Args>
void Info(const Args&... args) {
    Write(Level::Info, Concat(args...));
}
template <typename... Args>
void Warning(const Args&... args) {
    Write(Level::Warning, Concat(args...));
}
template <typename... Args>
void Error(const Args&... args) {
    Write(Level::Error, Concat(args...));
}

}  // namespace apo::log
