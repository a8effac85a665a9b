/*
 * Filters messages by a minimum level, then hands them to the installed sink or, without one,
 * prints them to standard error. Sink and level are function-local statics, so they are ready at
 * first use, even from another global's constructor.
 */
#include "platform/log/log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace apo::log {
namespace {

Sink& CurrentSink() {
    static Sink sink;
    return sink;
}

Level& MinimumLevel() {
    // The environment is read once, at first use; SetMinimumLevel then overrides the result.
    static Level level = [] {
        const char* env = std::getenv("APOAPSIS_LOG");
        return env && std::strcmp(env, "debug") == 0 ? Level::Debug : Level::Info;
    }();
    return level;
}

const char* Prefix(Level level) {
    switch (level) {
        case Level::Debug:
            return "[debug] ";
        case Level::Info:
            return "[info] ";
        case Level::Warning:
            return "[warning] ";
        case Level::Error:
            return "[error] ";
    }
    return "";
}

}  // namespace

Sink SetSink(Sink sink) {
    Sink previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}

void SetMinimumLevel(Level level) {
    MinimumLevel() = level;
}

void Write(Level level, std::string_view message) {
    if (level < MinimumLevel()) return;
    if (CurrentSink()) {
        CurrentSink()(level, message);
        return;
    }
    // A string_view need not end in a null character, so its length is passed along.
    std::fprintf(stderr, "%s%.*s\n", Prefix(level), static_cast<int>(message.size()),
                 message.data());
}

}  // namespace apo::log
