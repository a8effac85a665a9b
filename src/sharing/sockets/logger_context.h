#pragma once
// The packet machinery's pluggable logger. Until the host installs one, messages go to the
// program's log, so logging early never fails.

#include <memory>
#include <string>

namespace apo::sockets {

struct LogColor {
    float r = 0, g = 0, b = 0;
};

class LoggerContext {
  public:
    virtual ~LoggerContext() = default;
    void Generic(const std::string& log, bool bold = false);
    void Warning(const std::string& log, bool bold = false);
    void Error(const std::string& log);
    // The sink; the base writes to the program's log.
    virtual void Log(const std::string& log, LogColor color, bool bold);

    // The installed logger, or the default one.
    static LoggerContext& getMainLogger();
    // nullptr restores the default.
    static void setMainLogger(std::shared_ptr<LoggerContext> logger);
};

}  // namespace apo::sockets
