/*
 * Turns the events an Input reports into script lines and writes them out a frame at a time.
 * Attach routes the observer callback to Observe, which has Line format the event and keeps the
 * result in pending_. EndFrame puts the frame number in front of those lines, so until it runs
 * they exist only in memory.
 */
#include "platform/input/input_recorder.h"

#include <array>
#include <cctype>
#include <charconv>

#include "platform/log/log.h"

namespace apo::input {

namespace {
// The shortest text that reads back as the same float.
std::string Number(float value) {
    std::array<char, 64> buffer{};
    // to_chars ignores the locale, so the decimal point stays a '.', and it writes no terminating
    // zero, hence the string built from a range.
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (ec != std::errc()) return "0";
    return std::string(buffer.data(), end);
}

// A script splits words at white space and cuts a line at '#', so a key name holding either would
// not read back.
bool Nameable(const std::string& key) {
    if (key.empty()) return false;
    for (char c : key)
        if (c == '#' || std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}
}  // namespace

std::unique_ptr<InputRecorder> InputRecorder::Open(const std::string& path,
                                                   const std::string& header, std::string* error) {
    std::unique_ptr<InputRecorder> recorder(new InputRecorder());
    recorder->out_.open(path, std::ios::binary | std::ios::trunc);
    if (!recorder->out_) {
        if (error != nullptr) *error = "cannot write the input record " + path;
        return nullptr;
    }
    recorder->path_ = path;
    std::size_t start = 0;
    // A header of "a\nb" becomes "# a" and "# b"; an empty one writes nothing, and a final line
    // break adds no blank comment.
    while (start < header.size()) {
        std::size_t end = header.find('\n', start);
        if (end == std::string::npos) end = header.size();
        recorder->out_ << "# " << header.substr(start, end - start) << "\n";
        start = end + 1;
    }
    recorder->out_.flush();
    return recorder;
}

void InputRecorder::Attach(Input& input) {
    // The callback keeps a bare pointer to this recorder, which must therefore live as long as
    // input can push events. It also replaces an observer set earlier.
    input.SetObserver([this](const Input::Event& e) { Observe(e); });
}

std::int64_t InputRecorder::FingerName(std::int64_t fingerId) {
    // emplace leaves a known id alone, and the size is read before the insertion: ids 812, 35, 812
    // give 0, 1, 0.
    auto [it, added] =
        fingerNames_.emplace(fingerId, static_cast<std::int64_t>(fingerNames_.size()));
    return it->second;
}

std::string InputRecorder::Line(const Input::Event& e) {
    using Kind = Input::Event::Kind;
    auto at = [&] { return Number(e.position.x) + " " + Number(e.position.y); };
    switch (e.kind) {
        case Kind::Down:
            return "down " + std::to_string(FingerName(e.finger)) + " " + at();
        case Kind::Move:
            return "move " + std::to_string(FingerName(e.finger)) + " " + at();
        case Kind::Up:
            return "up " + std::to_string(FingerName(e.finger)) + " " + at();
        case Kind::Cancel:
            return "cancel " + std::to_string(FingerName(e.finger));
        case Kind::CancelAll:
            return "cancel all";
        case Kind::KeyDown:
        case Kind::KeyUp:
            if (!Nameable(e.key)) return {};
            return "key " + e.key + (e.kind == Kind::KeyDown ? " down" : " up");
        case Kind::Wheel:
            return "wheel " + Number(e.wheel);
        case Kind::Text:
            // A script line ends at a line break and a '#' starts a comment there.
            if (e.key.find_first_of("#\r\n") != std::string::npos) return {};
            return "text " + e.key;
    }
    return {};
}

void InputRecorder::Observe(const Input::Event& event) {
    std::string line = Line(event);
    if (line.empty()) {
        log::Warning("the key '", event.key, "' cannot be named in a script; not recorded");
        return;
    }
    pending_.push_back(std::move(line));
}

void InputRecorder::EndFrame(long long frame) {
    if (pending_.empty()) return;
    // At frame 12 the line "down 0 100 250" is written as "12 down 0 100 250".
    const std::string prefix = std::to_string(frame) + " ";
    for (const std::string& line : pending_) out_ << prefix << line << "\n";
    pending_.clear();
    // Flushed before the check, so that a failure to write buffered text shows up in this frame.
    out_.flush();
    if (good_ && !out_) {
        good_ = false;
        log::Error("cannot write the input record ", path_, "; the rest of the run is lost");
    }
}

}  // namespace apo::input
