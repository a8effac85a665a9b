#include "sharing/sockets/logger_context.h"

#include <mutex>
#include <vector>

#include "platform/log/log.h"

namespace apo::sockets {

namespace {

std::mutex& LoggerMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<LoggerContext>& Installed() {
    static std::shared_ptr<LoggerContext> logger;
    return logger;
}

}  // namespace

void LoggerContext::Generic(const std::string& log, bool bold) {
    Log("[GENERIC]: " + log, {0, 0, 0}, bold);
}

void LoggerContext::Warning(const std::string& log, bool bold) {
    Log("[WARNING]: " + log, {1, 0.92f, 0.016f}, bold);
}

void LoggerContext::Error(const std::string& log) {
    Log("[ERROR]: " + log, {1, 0, 0}, true);
}

void LoggerContext::Log(const std::string& log, LogColor color, bool) {
    if (color.r == 1 && color.g == 0) {
        log::Error(log);
    } else if (color.r == 1) {
        log::Warning(log);
    } else {
        log::Info(log);
    }
}

LoggerContext& LoggerContext::getMainLogger() {
    static LoggerContext fallback;
    std::lock_guard lock(LoggerMutex());
    // The installed logger lives as long as the program keeps it installed.
    return Installed() ? *Installed() : fallback;
}

void LoggerContext::setMainLogger(std::shared_ptr<LoggerContext> logger) {
    static std::vector<std::shared_ptr<LoggerContext>> retired;
    std::lock_guard lock(LoggerMutex());
    // Callers may still hold a reference to the one replaced: keep it alive.
    if (Installed()) retired.push_back(Installed());
    Installed() = std::move(logger);
}

}  // namespace apo::sockets
