/*
 * Turns the argument list into a CommandLine, or into one message for the user. ParseCommandLine
 * walks the list once from left to right and stops at the first argument it cannot use;
 * WholeNumber and ParseWindowSize do the strict reading of numbers for it. Checks that involve two
 * options wait until the walk is over, so the order of the options does not matter. Nothing here
 * opens a file or looks at a scene name: paths and names are passed on as plain text.
 */
#include "command_line.h"

#include <charconv>

namespace apo::apoapsis {

namespace {
// True only if the whole text is one number: from_chars stops at the first character that does not
// fit, so "12a" leaves ptr short of end and is refused. A leading minus is accepted, which is why
// callers check the range themselves. *out may have been written even when the result is false.
bool WholeNumber(const std::string& text, long long* out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, *out);
    return !text.empty() && ec == std::errc() && ptr == end;
}
}  // namespace

bool ParseWindowSize(const std::string& text, int* width, int* height) {
    // The first x splits the text: "1280x720" gives "1280" and "720". With "800x600x2" the second
    // half is "600x2", which WholeNumber refuses.
    const auto x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    long long w = 0, h = 0;
    if (!WholeNumber(text.substr(0, x), &w) || !WholeNumber(text.substr(x + 1), &h)) return false;
    // The limits are tested on the long long values, so the casts to int below cannot lose digits.
    // The outputs are written only after both sides have passed.
    if (w < kMinWindowSide || h < kMinWindowSide || w > kMaxWindowSide || h > kMaxWindowSide)
        return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

// Also lists --design, which main takes out of the arguments before ParseCommandLine sees them. An
// option added to the parser needs its line here by hand.
std::string Usage() {
    return "usage: apoapsis [options]\n"
           "  --headless              no window: offscreen drawing, software renderer, virtual "
           "clock\n"
           "  --data-dir DIR          where preferences and saves live (default\n"
           "                          $XDG_DATA_HOME/apoapsis or ~/.local/share/apoapsis)\n"
           "  --frames N              quit after N frames (a running flight is saved)\n"
           "  --script FILE           replay the touches and keys in FILE (see README, Scripted "
           "input)\n"
           "  --record FILE           write every touch, key and wheel event of the run to FILE\n"
           "                          as a script for --script\n"
           "  --screenshot FRAME:PNG  save the picture of frame FRAME (from 1) to PNG; repeatable\n"
           "  --scene NAME            the scene to start in (default MainMenu)\n"
           "  --design FILE           open the Build scene with that design (a design record\n"
           "                          as JSON, such as content/designs/orbiter.json)\n"
           "  --content-dir DIR       read the game content from DIR\n"
           "  --font FILE             the TrueType font for text\n"
           "  --audio-out WAV         record the sound mix to WAV, one frame time per frame\n"
           "  --sound-device          play through the sound device even when headless (frames\n"
           "                          then keep real time, so it is heard at its pace)\n"
           "  --keyboard              open the on-screen keyboard on a name when the scene starts\n"
           "                          and print \"keyboard text: NAME\" at exit\n"
           "  --layout-report         check the texts of every --screenshot frame for overlaps,\n"
           "                          overflows and texts off the screen, and print the faults\n"
           "  --window WxH            the window size in pixels (default 720x1280; 1280x720 is\n"
           "                          landscape); the desktop window can also be resized\n"
           "  --help                  show this help\n";
}

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string* error) {
    // Starts from the defaults in the struct. A repeated option overwrites its earlier value,
    // except --screenshot, which adds to the list.
    CommandLine cl;
    // Every refusal leaves through here, so a caller that passes a null error still gets nullopt,
    // just without the text.
    auto fail = [&](std::string message) -> std::optional<CommandLine> {
        if (error != nullptr) *error = std::move(message);
        return std::nullopt;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the argument after the option and moves i onto it, so the loop does not read the
        // value as an option of its own. The reference a still names the option afterwards, which
        // the error message relies on.
        auto value = [&](std::string* out) {
            if (i + 1 >= args.size()) return false;
            *out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            // Parsing goes on after --help, so a bad option later in the list is still reported as
            // an error.
            cl.help = true;
        } else if (a == "--headless") {
            cl.headless = true;
        } else if (a == "--sound-device") {
            cl.soundDevice = true;
        } else if (a == "--keyboard") {
            cl.keyboard = true;
        } else if (a == "--layout-report") {
            cl.layoutReport = true;
        } else if (a == "--data-dir" || a == "--script" || a == "--scene" || a == "--content-dir" ||
                   a == "--font" || a == "--frames" || a == "--screenshot" || a == "--audio-out" ||
                   a == "--window" || a == "--record") {
            // An empty value is refused like a missing one, because an empty string in fields such
            // as script or font stands for "not given".
            if (!value(&v) || v.empty()) return fail("option " + a + " needs a value");
            if (a == "--data-dir") {
                cl.dataDir = v;
            } else if (a == "--script") {
                cl.script = v;
            } else if (a == "--scene") {
                cl.scene = v;
            } else if (a == "--content-dir") {
                cl.contentDir = v;
            } else if (a == "--font") {
                cl.font = v;
            } else if (a == "--audio-out") {
                cl.audioOut = v;
            } else if (a == "--record") {
                cl.record = v;
            } else if (a == "--window") {
                if (!ParseWindowSize(v, &cl.windowWidth, &cl.windowHeight))
                    return fail("--window needs WIDTHxHEIGHT in pixels, each from " +
                                std::to_string(kMinWindowSide) + " to " +
                                std::to_string(kMaxWindowSide) + ", not '" + v + "'");
            } else if (a == "--frames") {
                if (!WholeNumber(v, &cl.frames) || cl.frames < 1)
                    return fail("--frames needs a whole number from 1 up, not '" + v + "'");
            } else {
                // Only the first colon separates, so the path may contain more: "12:out/a:b.png"
                // is frame 12 and path "out/a:b.png". "12:" is refused for its empty path.
                const auto colon = v.find(':');
                CommandLine::Screenshot shot;
                if (colon == std::string::npos || !WholeNumber(v.substr(0, colon), &shot.frame) ||
                    shot.frame < 1 || colon + 1 >= v.size())
                    return fail("--screenshot needs FRAME:PNG with a frame from 1 up, not '" + v +
                                "'");
                shot.path = v.substr(colon + 1);
                cl.screenshots.push_back(std::move(shot));
            }
        } else {
            return fail("unknown option '" + a + "'");
        }
    }
    // Without --frames the value is -1 and any frame is allowed. With --frames 10, a picture of
    // frame 10 is accepted and one of frame 12 is an error, since the run would end before taking
    // it.
    if (cl.frames > 0)
        for (const auto& shot : cl.screenshots)
            if (shot.frame > cl.frames)
                return fail("--screenshot " + std::to_string(shot.frame) + ":" + shot.path +
                            " is after the last frame (" + std::to_string(cl.frames) + ")");
    return cl;
}

}  // namespace apo::apoapsis
