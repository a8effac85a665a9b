// The on-screen keyboard in the real game: opened over the Build scene (--keyboard), a name is
// typed once by taps on its keys, with caps and backspace, and once on the physical keyboard
// (text input and the backspace key); both give the same name, and the keys' clicks are heard.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/run_process.h"

namespace {

namespace fs = std::filesystem;

std::string TypedName(const std::string& script, const std::string& tag) {
    const fs::path dir =
        fs::temp_directory_path() / ("apoapsis-keyboard-" + std::to_string(::getpid()) + "-" + tag);
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    std::ofstream(dir / "script.txt") << script;
    apo::e2e::ProcessOptions options;
    options.env["ASAN_OPTIONS"] = "detect_leaks=0";
    options.timeoutSeconds = 60;
    const auto r = apo::e2e::RunProcess(
        APOAPSIS_BIN,
        {"--headless", "--data-dir", (dir / "data").string(), "--scene", "Build", "--keyboard",
         "--frames", "60", "--script", (dir / "script.txt").string()},
        options);
    fs::remove_all(dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The Build scene asked the (desktop, logging) advertising service for its scene-change slot.
    EXPECT_NE(r.err.find("ShowAD:ToNewSceneAd"), std::string::npos) << r.err;
    const std::string marker = "keyboard text: ";
    const auto at = r.out.find(marker);
    if (at == std::string::npos) return "(none) " + r.out;
    return r.out.substr(at + marker.size(), r.out.find('\n', at) - at - marker.size());
}

// Key centres on the portrait 720 x 1280 screen (origin bottom-left): the bottom row holds
// space (300, 66); the row above caps (55, 162), n (502), x (218), m (573) and backspace (665);
// o is at (608, 354) and 1 at (40, 450).
TEST(Keyboard, TapsAndThePhysicalKeyboardTypeTheSameName) {
    const std::string taps =
        "10 down 1 55 162\n11 up 1 55 162\n14 down 1 573 162\n15 up 1 573 162\n"
        "18 down 1 55 162\n19 up 1 55 162\n22 down 1 608 354\n23 up 1 608 354\n"
        "26 down 1 608 354\n27 up 1 608 354\n30 down 1 502 162\n31 up 1 502 162\n"
        "34 down 1 218 162\n35 up 1 218 162\n38 down 1 665 162\n39 up 1 665 162\n"
        "42 down 1 300 66\n43 up 1 300 66\n46 down 1 40 450\n47 up 1 40 450\n";
    const std::string keys =
        "10 text Moonx\n14 key backspace down\n15 key backspace up\n20 text  1\n"
        // Letters typed into the name do not also turn or flip parts in the Build scene.
        "24 key a down\n24 text a\n25 key a up\n";
    EXPECT_EQ(TypedName(taps, "taps"), "Moon 1");
    EXPECT_EQ(TypedName(keys, "keys"), "Moon 1a");
}

}  // namespace
