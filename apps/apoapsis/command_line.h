#pragma once
// The game binary's command line.

#include <optional>
#include <string>
#include <vector>

namespace apo::apoapsis {

struct CommandLine {
    struct Screenshot {
        long long frame = 0;
        std::string path;
    };

    bool help = false;
    bool headless = false;
    std::string dataDir;    // empty: the default data directory
    long long frames = -1;  // quit after this many frames; -1 runs until closed
    std::string script;
    std::vector<Screenshot> screenshots;
    std::string scene = "MainMenu";
    std::string contentDir;     // empty: the content shipped with the build
    std::string font;           // empty: the default font
    std::string audioOut;       // not empty: record the mix, in step with the frames, to this WAV
    bool soundDevice = false;   // play through the sound device even when headless
    bool keyboard = false;      // open the on-screen keyboard at scene start; print its text
    bool layoutReport = false;  // print the layout faults of each screenshot frame
    int windowWidth = 720;      // --window WxH; portrait by default
    int windowHeight = 1280;
    std::string record;  // empty: the run's input is not recorded
};

// "WxH" as a window size in pixels, each side from kMinWindowSide to kMaxWindowSide; false (out
// untouched) for anything else.
constexpr int kMinWindowSide = 160;
constexpr int kMaxWindowSide = 16384;
bool ParseWindowSize(const std::string& text, int* width, int* height);

// None, with a message for the user in error, when the arguments are not usable.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string* error);
std::string Usage();

}  // namespace apo::apoapsis
