/*
 * Parses a text script into events, then pushes them into an Input as their frames come up. Parse
 * goes through the whole text even after a bad line, so one attempt reports the faults of all
 * lines, and a single fault refuses the script. The events are sorted by frame, which lets Feed
 * walk them with one index that only moves forward. A script therefore plays once, and Feed has to
 * be called with rising frame numbers.
 */
#include "platform/input/scripted_input.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/input/sdl_input.h"
#include "platform/log/log.h"

namespace apo::input {

namespace {

constexpr std::size_t kMaxScriptBytes = 64 << 20;
// Half of kFingerBase, so a shifted name lands between 2^39 and 2^40 + 2^39: it cannot turn
// negative or meet the mouse's id of -1.
constexpr std::int64_t kMaxFingerName = std::int64_t{1} << 39;

// The words are views into line, so the text behind it must outlive them. A '\r' counts as white
// space, so Windows line ends vanish here.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        std::size_t j = i;
        while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
        if (j > i) words.push_back(line.substr(i, j - i));
        i = j;
    }
    return words;
}

template <typename T>
bool ParseNumber(std::string_view text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    // The whole text has to be used up: "12x" stops at the x and fails. from_chars also refuses a
    // leading '+' and reports a number too large for T.
    return ec == std::errc() && ptr == end;
}

bool ParseCoordinate(std::string_view text, float& out) {
    double v = 0;
    // from_chars accepts "inf" and "nan", and a NaN would pass the size comparison, hence the
    // separate finite test. On failure out keeps its old value.
    if (!ParseNumber(text, v) || !std::isfinite(v) || std::fabs(v) > 1e7) return false;
    out = static_cast<float>(v);
    return true;
}

std::string Lower(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::optional<ScriptedInput> ScriptedInput::Parse(std::string_view text,
                                                  std::string_view sourceName,
                                                  std::vector<std::string>* errors) {
    ScriptedInput script;
    int bad = 0;
    int lineNumber = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a line break ends at text.size(), and reaching that end is what
        // stops the loop.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // Comments are cut before the line is split, so a '#' ends a typed text too.
        if (const auto hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        const auto w = Words(line);
        if (w.empty()) {
            if (end == text.size()) break;
            continue;
        }

        std::string reason;
        Event e;
        e.line = lineNumber;
        const std::string verb = w.size() > 1 ? Lower(w[1]) : std::string();
        // lo and hi count all words, frame and verb included, so the message takes 2 off:
        // expect(3, 5) says "takes 1 or 3 values". It needs at least two words, or w.size() - 2
        // would wrap.
        auto expect = [&](std::size_t lo, std::size_t hi) {
            if (w.size() < lo || w.size() > hi) {
                reason = "'" + verb + "' takes " +
                         (lo == hi ? std::to_string(lo - 2)
                                   : std::to_string(lo - 2) + " or " + std::to_string(hi - 2)) +
                         " values, found " + std::to_string(w.size() - 2);
                return false;
            }
            return true;
        };
        // Reads w[2], so expect has to succeed first. Like the other helpers it explains a failure
        // in reason, which decides below whether the line is kept.
        auto finger = [&]() {
            std::int64_t f = 0;
            if (!ParseNumber(w[2], f) || f < -kMaxFingerName || f > kMaxFingerName) {
                reason = "finger '" + std::string(w[2]) + "' is not a whole number";
                return false;
            }
            e.finger = kFingerBase + f;
            return true;
        };
        auto position = [&](std::size_t at) {
            if (!ParseCoordinate(w[at], e.position.x) ||
                !ParseCoordinate(w[at + 1], e.position.y)) {
                reason = "position '" + std::string(w[at]) + " " + std::string(w[at + 1]) +
                         "' is not a pair of finite pixel numbers";
                return false;
            }
            // Set only once both numbers are read; Feed uses it to tell an 'up' with a place from
            // one without.
            e.hasPosition = true;
            return true;
        };

        // In this chain a branch accepts the line by leaving reason empty.
        if (!ParseNumber(w[0], e.frame) || e.frame < 1) {
            reason = "frame '" + std::string(w[0]) + "' is not a whole number from 1 up";
        } else if (w.size() < 2) {
            reason = "missing event after the frame number";
        } else if (verb == "down" || verb == "move") {
            e.kind = verb == "down" ? Event::Kind::Down : Event::Kind::Move;
            // The && order matters: the words are counted before w[2] to w[4] are read. The result
            // of position can be dropped because a failure is already in reason.
            if (expect(5, 5) && finger()) position(3);
        } else if (verb == "up") {
            e.kind = Event::Kind::Up;
            if (expect(3, 5) && finger()) {
                // expect lets 3 to 5 words through, so the case of an x without a y is caught
                // here.
                if (w.size() == 4)
                    reason = "'up' takes a finger and optionally both x and y";
                else if (w.size() == 5)
                    position(3);
            }
        } else if (verb == "cancel") {
            e.kind = Event::Kind::Cancel;
            if (expect(3, 3)) {
                // Tested before finger(), which would refuse "all" as not being a number.
                if (Lower(w[2]) == "all")
                    e.kind = Event::Kind::CancelAll;
                else
                    finger();
            }
        } else if (verb == "key") {
            if (expect(4, 4)) {
                // Lower case is the form IsKeyName compares with, so a script may write "Space"
                // for "space".
                e.key = Lower(w[2]);
                const std::string action = Lower(w[3]);
                if (!IsKeyName(e.key))
                    reason = "no key is called '" + std::string(w[2]) + "'";
                else if (action == "down")
                    e.kind = Event::Kind::KeyDown;
                else if (action == "up")
                    e.kind = Event::Kind::KeyUp;
                else
                    reason = "key action '" + std::string(w[3]) + "' is neither down nor up";
            }
        } else if (verb == "text") {
            // Typed text: the rest of the line after the one space that ends the verb, so
            // a text may begin with spaces.
            e.kind = Event::Kind::Text;
            // The frame word has passed as a number, so the first match of w[1] is the verb
            // itself. In "5 text  hi" it sits at 2, which gives 2 + 4 + 1 = 7 and the text " hi",
            // its second space kept.
            const auto at = line.find(w[1]) + w[1].size() + 1;
            std::string_view rest = at < line.size() ? line.substr(at) : std::string_view();
            // The line was split at '\n' alone, so a Windows line end leaves a '\r' that is not
            // part of the text.
            while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n'))
                rest.remove_suffix(1);
            if (rest.empty()) reason = "'text' needs the text typed";
            e.key = std::string(rest);
        } else if (verb == "wheel") {
            e.kind = Event::Kind::Wheel;
            if (expect(3, 3) && !ParseCoordinate(w[2], e.wheel))
                reason = "wheel amount '" + std::string(w[2]) + "' is not a finite number";
        } else {
            reason = "unknown event '" + std::string(w[1]) +
                     "' (down, move, up, cancel, key, text, wheel)";
        }

        if (!reason.empty()) {
            ++bad;
            std::string message =
                std::string(sourceName) + ":" + std::to_string(lineNumber) + ": " + reason;
            log::Error(message);
            if (errors != nullptr) errors->push_back(std::move(message));
        } else {
            script.events_.push_back(std::move(e));
        }
        if (end == text.size()) break;
    }
    if (bad > 0) {
        log::Error(sourceName, ": script refused, ", bad, bad == 1 ? " bad line" : " bad lines");
        return std::nullopt;
    }
    // The sort must be stable: a down and an up in the same frame have to keep their file order.
    std::stable_sort(script.events_.begin(), script.events_.end(),
                     [](const Event& a, const Event& b) { return a.frame < b.frame; });
    return script;
}

std::optional<ScriptedInput> ScriptedInput::Load(const std::string& path,
                                                 std::vector<std::string>* errors) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::string message = path + ": cannot read the input script";
        log::Error(message);
        if (errors != nullptr) errors->push_back(std::move(message));
        return std::nullopt;
    }
    std::ostringstream text;
    // An empty file sets the fail bit on text, yet str() still returns an empty string, which
    // Parse accepts as a script without events.
    text << in.rdbuf();
    std::string content = std::move(text).str();
    if (content.size() > kMaxScriptBytes) {
        std::string message = path + ": input script larger than 64 MiB";
        log::Error(message);
        if (errors != nullptr) errors->push_back(std::move(message));
        return std::nullopt;
    }
    // Events own copies of their strings, so content may go away after the call.
    return Parse(content, path, errors);
}

void ScriptedInput::Feed(long long frame, Input& input) {
    // Events of skipped frames are pushed late, not lost: a call for frame 10 after one for frame
    // 7 also delivers frames 8 and 9.
    while (next_ < events_.size() && events_[next_].frame <= frame) {
        const Event& e = events_[next_++];
        switch (e.kind) {
            case Event::Kind::Down:
                input.FingerDown(e.finger, e.position);
                break;
            case Event::Kind::Move:
                input.FingerMove(e.finger, e.position);
                break;
            case Event::Kind::Up:
                if (e.hasPosition) {
                    input.FingerUp(e.finger, e.position);
                } else {
                    // For a finger that had no position yet, the lookup adds a value-initialised
                    // one; such a finger was not put down by the script, so Input finds no slot
                    // and ignores the up.
                    input.FingerUp(e.finger, lastPosition_[e.finger]);  // where it last was
                }
                break;
            case Event::Kind::Cancel:
                input.FingerCancel(e.finger);
                break;
            case Event::Kind::CancelAll:
                input.CancelAll();
                break;
            case Event::Kind::KeyDown:
                input.KeyDown(e.key);
                break;
            case Event::Kind::KeyUp:
                input.KeyUp(e.key);
                break;
            case Event::Kind::Wheel:
                input.Wheel(e.wheel);
                break;
            case Event::Kind::Text:
                input.Text(e.key);
                break;
        }
        // Stored after the push; the entry outlives the touch and is overwritten by the finger's
        // next position.
        if (e.hasPosition) lastPosition_[e.finger] = e.position;
    }
}

long long ScriptedInput::LastFrame() const {
    // Relies on the sort in Parse. Frames start at 1, so 0 means a script without events.
    return events_.empty() ? 0 : events_.back().frame;
}

}  // namespace apo::input
