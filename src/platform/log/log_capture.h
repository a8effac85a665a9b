#pragma once
// Collects what is logged while it lives, instead of writing it out, so a test can check that
// a refusal was explained. The sink it replaced comes back when it goes.

#include <string>
#include <string_view>
#include <vector>

#include "platform/log/log.h"

namespace apo::log {

class Capture {
  public:
    Capture() : previous_(SetSink([this](Level, std::string_view m) { lines.emplace_back(m); })) {}
    ~Capture() { SetSink(previous_); }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    bool Contains(std::string_view text) const {
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    std::vector<std::string> lines;

  private:
    Sink previous_;
};

}  // namespace apo::log
