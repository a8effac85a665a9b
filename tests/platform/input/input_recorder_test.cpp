/*
 * Records input pushed into a live Input, replays the resulting text into a second one and
 * compares what a game could read from each, frame by frame. An attached recorder notes the
 * pushes, and EndFrame files them under a frame number. The parsed script feeds the same numbers
 * back before BeginFrame. The other tests cover keys that the text format cannot express and a
 * path that cannot be opened.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/input/input_recorder.h"
#include "platform/input/scripted_input.h"
#include "platform/log/log_capture.h"

namespace apo::input {
namespace {

namespace fs = std::filesystem;

// Everything the game can read from an Input in one frame, exactly (floats as their bits).
std::string State(const Input& in) {
    std::ostringstream out;
    // Nine significant digits are enough to tell any two different floats apart, so equal text
    // means equal values.
    out.precision(9);
    for (const Touch& t : in.Touches())
        out << t.fingerId << ':' << int(t.phase) << '@' << t.position.x << ',' << t.position.y
            << 'd' << t.deltaPosition.x << ',' << t.deltaPosition.y << ' ';
    // These are the keys pressed in the replay test; a key added there must be added here, or its
    // replay goes unchecked.
    for (const char* key : {"space", "a", "escape", "left_shift"})
        out << key << in.GetKey(key) << in.GetKeyDown(key) << in.GetKeyUp(key) << ' ';
    out << "w" << in.WheelDelta();
    return out.str();
}

fs::path TempFile(const std::string& name) {
    // The process id keeps test processes running side by side from overwriting each other's
    // files.
    return fs::temp_directory_path() / ("apo-rec-" + std::to_string(::getpid()) + "-" + name);
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A live run, frame by frame: what the sources push in each frame.
using Frame = std::function<void(Input&)>;

TEST(InputRecorder, ARecordReplaysToTheSameInputInEveryFrame) {
    const std::vector<Frame> frames = {
        [](Input& in) {
            // The id does not fit in 32 bits, and 200.1 has no exact binary form, so a narrowed id
            // or a rounded coordinate would show.
            in.FingerDown(987654321012345, {100.25f, 200.1f});
        },
        [](Input& in) {
            in.FingerMove(987654321012345, {101.3333f, 190.7f});
        },
        // The mouse and a second finger; the second is pressed and lifted between two frames.
        [](Input& in) {
            in.FingerDown(Input::kMouseFinger, {5, 6});
            in.FingerDown(7, {300, 400});
            in.FingerUp(7, {301, 402});
            in.KeyDown("space");
        },
        [](Input& in) {
            in.Wheel(-1.5f);
            // A second wheel push in the same frame: the replay has to arrive at the very same
            // float.
            in.Wheel(0.1f);
            in.KeyUp("space");
            in.FingerUp(987654321012345, {0.000123f, 1279.999f});
        },
        // The first finger's id comes back for a new press, in the same frame as a cancel.
        [](Input& in) {
            in.FingerDown(987654321012345, {50, 60});
            in.FingerCancel(Input::kMouseFinger);
            in.KeyDown("a");
            in.KeyDown("left_shift");
        },
        // The window loses focus with a finger just down.
        [](Input& in) {
            in.FingerDown(11, {9, 9});
            in.CancelAll();
        },
        [](Input&) {},
        [](Input& in) { in.KeyDown("escape"); },
        [](Input&) {},
    };

    const fs::path path = TempFile("replay.txt");
    std::string error;
    auto recorder =
        InputRecorder::Open(path.string(), "recorded by a test\nwindow 720x1280", &error);
    ASSERT_TRUE(recorder) << error;
    Input live;
    recorder->Attach(live);
    std::vector<std::string> liveStates;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        frames[i](live);
        // The order matters: the pushes come first, EndFrame then stamps them with this frame's
        // number, and BeginFrame turns them into readable state. The replay feeds the same number
        // before its own BeginFrame.
        recorder->EndFrame(static_cast<long long>(i + 1));
        live.BeginFrame();
        liveStates.push_back(State(live));
    }
    EXPECT_TRUE(recorder->Good());
    // Ends the recording before the file is read back.
    recorder.reset();

    const std::string text = Read(path);
    // Searching backwards from position 0 can only match at the start, so the two header lines
    // must open the file, each turned into a comment.
    EXPECT_EQ(text.rfind("# recorded by a test\n# window 720x1280\n", 0), 0u) << text;
    std::vector<std::string> errors;
    auto script = ScriptedInput::Parse(text, path.string(), &errors);
    ASSERT_TRUE(script) << text;
    Input replay;
    std::vector<std::string> replayStates;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        script->Feed(static_cast<long long>(i + 1), replay);
        replay.BeginFrame();
        replayStates.push_back(State(replay));
    }
    EXPECT_EQ(replayStates, liveStates) << text;
    fs::remove(path);
}

TEST(InputRecorder, KeysAScriptCannotNameAreLeftOutWithAWarning) {
    const fs::path path = TempFile("keys.txt");
    auto recorder = InputRecorder::Open(path.string(), "");
    ASSERT_TRUE(recorder);
    Input in;
    recorder->Attach(in);
    // Set up before the first key, so a warning is caught whether it comes from the key press or
    // from EndFrame.
    log::Capture capture;
    in.KeyDown("#");
    in.KeyDown("keypad_#");
    in.KeyDown("return");
    recorder->EndFrame(3);
    recorder.reset();
    // The empty header adds no line, and the two keys containing "#", the mark that opens a
    // comment line, leave no trace.
    EXPECT_EQ(Read(path), "3 key return down\n");
    EXPECT_TRUE(capture.Contains("cannot be named"));
    fs::remove(path);
}

TEST(InputRecorder, AFileThatCannotBeWrittenIsRefused) {
    std::string error;
    EXPECT_FALSE(InputRecorder::Open("/nonexistent-dir/x/record.txt", "", &error));
    EXPECT_NE(error.find("/nonexistent-dir/x/record.txt"), std::string::npos);
}

}  // namespace
}  // namespace apo::input
