#pragma once
// Writes every raw event an Input receives as a script that ScriptedInput replays: a run
// recorded with the virtual clock (headless) replays to the same pictures. Attach it to the Input
// with Attach, then call EndFrame once a frame, after the sources have pushed their events and
// before Input::BeginFrame; the frame's events are written (and flushed) with that frame number.
//
// Fingers are named 0, 1, 2 ... in the order they first touch down, one name per real finger
// for the whole run, so a replay pairs its events exactly as the run did.

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/input/input.h"

namespace apo::input {

class InputRecorder {
  public:
    // None, with the reason in error, when the file cannot be written. header is written as
    // comment lines at the top (what run this is).
    static std::unique_ptr<InputRecorder> Open(const std::string& path, const std::string& header,
                                               std::string* error = nullptr);

    // Records what input receives from now on.
    void Attach(Input& input);
    void Observe(const Input::Event& event);
    // Writes the events observed since the last call as events of this frame.
    void EndFrame(long long frame);
    // False once a write failed (the disk is full); the failure is logged once.
    bool Good() const { return good_; }

    // One event as a script line (without the frame and newline); empty for an event the script
    // cannot name (a key whose name holds '#' or a space).
    std::string Line(const Input::Event& event);

  private:
    InputRecorder() = default;
    std::int64_t FingerName(std::int64_t fingerId);

    std::ofstream out_;
    std::string path_;
    std::vector<std::string> pending_;
    std::map<std::int64_t, std::int64_t> fingerNames_;
    bool good_ = true;
};

}  // namespace apo::input
