#pragma once
// Replays a text file of timed input events into an Input. One event per line:
//   <frame> down <finger> <x> <y>     a finger touches the screen
//   <frame> move <finger> <x> <y>
//   <frame> up <finger> [<x> <y>]
//   <frame> cancel <finger>
//   <frame> cancel all                every finger and key let go (the window lost focus)
//   <frame> key <name> down|up
//   <frame> wheel <clicks>
// Frames count from 1 (the first frame of the run). Coordinates are pixels, origin bottom-left,
// y up. <finger> is any whole number naming the finger in the script; fingers get slots the same
// way real ones do. '#' starts a comment; blank lines are ignored. See README "Scripted input".

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input.h"

namespace apo::input {

class ScriptedInput {
  public:
    struct Event {
        enum class Kind { Down, Move, Up, Cancel, CancelAll, KeyDown, KeyUp, Wheel, Text };
        long long frame = 0;
        Kind kind = Kind::Down;
        std::int64_t finger = 0;
        bool hasPosition = false;
        Vec2 position;
        std::string key;
        float wheel = 0;
        int line = 0;
    };

    // Parses a whole script. Every bad line is logged as "<sourceName>:<line>: <reason>" and
    // added to errors; the script is refused (none) if any line is bad.
    static std::optional<ScriptedInput> Parse(std::string_view text, std::string_view sourceName,
                                              std::vector<std::string>* errors = nullptr);
    static std::optional<ScriptedInput> Load(const std::string& path,
                                             std::vector<std::string>* errors = nullptr);

    // Pushes the events of this frame into input (call before input.BeginFrame()).
    void Feed(long long frame, Input& input);
    const std::vector<Event>& Events() const { return events_; }
    long long LastFrame() const;

    // Script finger ids are shifted into a range real devices do not use.
    static constexpr std::int64_t kFingerBase = std::int64_t{1} << 40;

  private:
    std::vector<Event> events_;  // by frame, then file order
    std::size_t next_ = 0;
    std::map<std::int64_t, Vec2> lastPosition_;
};

}  // namespace apo::input
