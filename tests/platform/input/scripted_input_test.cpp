/*
 * Checks how a text script of input events is parsed and replayed into an Input. Each line starts
 * with a frame number; Parse turns the text into events sorted by frame, and Feed passes the
 * events of one frame to the Input. BeginFrame must follow Feed, because only then do the events
 * become visible to the queries. Bad text yields no script but a message with file name and line
 * number, which goes both to the caller's list and to the log.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/input/scripted_input.h"
#include "platform/log/log_capture.h"

namespace apo::input {
namespace {

// Packs a touch into "frame:phase@x,y", with the phase as its enum number, so a single vector
// comparison checks frames, phases, positions and order together.
std::string Describe(long long frame, const Touch& t) {
    std::ostringstream out;
    out << frame << ':' << int(t.phase) << '@' << int(t.position.x) << ',' << int(t.position.y);
    return out.str();
}

TEST(ScriptedInput, ReplaysEventsInTheirFrames) {
    const char* text =
        "# a tap and a drag\n"
        "3 down 0 100 200\n"
        "   \n"
        "4 move 0 110 190   # moving\n"
        "5 up 0\n"
        "5 key Space down\n"
        "6 key space up\n"
        "6 wheel -2.5\n";
    auto script = ScriptedInput::Parse(text, "t.txt");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->LastFrame(), 6);
    Input in;
    std::vector<std::string> seen;
    // Frames 1, 2 and 7 have no events. Running them too shows that nothing comes early or is left
    // over, since it would add an entry to seen.
    for (long long frame = 1; frame <= 7; ++frame) {
        script->Feed(frame, in);
        in.BeginFrame();
        for (const Touch& t : in.Touches()) seen.push_back(Describe(frame, t));
        if (in.GetKeyDown("space")) seen.push_back(std::to_string(frame) + ":space");
        if (in.WheelDelta() != 0) seen.push_back(std::to_string(frame) + ":wheel");
    }
    // Began 0, Moved 1, Ended 3; the release without a position happens where the finger was.
    EXPECT_EQ(seen, (std::vector<std::string>{"3:0@100,200", "4:1@110,190", "5:3@110,190",
                                              "5:space", "6:wheel"}));
}

TEST(ScriptedInput, BadLinesAreRefusedWithTheirLineNumbers) {
    struct Case {
        const char* line;
        const char* reasonPart;
    };
    // Each bad line is paired with a word its message must contain. Numbers that are well formed
    // but unusable are refused as well, such as 1e30 for a position.
    const Case cases[] = {
        {"0 down 0 1 1", "frame"},
        {"x down 0 1 1", "frame"},
        {"5 tap 0 1 1", "unknown event"},
        {"5 down 0 1", "takes"},
        {"5 down zero 1 1", "finger"},
        {"5 down 0 nan 1", "position"},
        {"5 move 0 1 inf", "position"},
        {"5 up 0 7", "optionally"},
        {"5 key space sideways", "key action"},
        {"5 key period down", "no key"},
        {"5 key foo up", "no key"},
        {"5 wheel much", "wheel"},
        {"5", "missing event"},
        {"5 down 0 1e30 1", "position"},
        {"5 down 0 1 1 extra", "takes"},
        {"99999999999999999999 down 0 1 1", "frame"},
    };
    for (const Case& c : cases) {
        // The bad line comes third, after a good event and a comment, so the expected prefix
        // "s.txt:3: " also proves that comment lines are counted.
        const std::string text = std::string("1 down 0 5 5\n# fine\n") + c.line + "\n";
        std::vector<std::string> errors;
        log::Capture capture;
        auto script = ScriptedInput::Parse(text, "s.txt", &errors);
        EXPECT_FALSE(script) << c.line;
        ASSERT_EQ(errors.size(), 1u) << c.line;
        EXPECT_EQ(errors[0].rfind("s.txt:3: ", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find(c.reasonPart), std::string::npos) << errors[0];
        ASSERT_FALSE(capture.lines.empty());
        EXPECT_EQ(capture.lines[0], errors[0]);
    }
}

TEST(ScriptedInput, EventsOfOneFrameKeepFileOrderAndFramesAreSorted) {
    auto script = ScriptedInput::Parse("2 down 1 0 0\n1 down 2 0 0\n2 down 3 0 0\n", "s");
    ASSERT_TRUE(script);
    const auto& e = script->Events();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].line, 2);
    EXPECT_EQ(e[1].line, 1);
    EXPECT_EQ(e[2].line, 3);
}

TEST(ScriptedInput, MissingFileIsAClearError) {
    std::vector<std::string> errors;
    EXPECT_FALSE(ScriptedInput::Load("/nonexistent/script.txt", &errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("cannot read"), std::string::npos);
}

}  // namespace
}  // namespace apo::input
