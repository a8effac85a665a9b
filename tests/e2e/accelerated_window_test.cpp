// The desktop game under a real X server (Xvfb) with Mesa's OpenGL: it must choose SDL's
// accelerated renderer (or say plainly that it fell back to the software one) and draw the main
// menu as the headless software run draws it.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>

#include "e2e/run_process.h"
#include "platform/render/renderer.h"

namespace apo::e2e {
namespace {

namespace fs = std::filesystem;

// An X server of its own on a display it picks (-displayfd), stopped with the test.
class XServer {
  public:
    XServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1400x24",
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c = 0;
        // Xvfb writes the display number and a newline once it accepts clients.
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~XServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

// A PNG's pixels (0xRRGGBBAA), read through the renderer: shown over an offscreen picture.
std::vector<std::uint32_t> Pixels(const std::string& png, int w, int h) {
    auto r = render::Renderer::Offscreen(w, h, {});
    const render::TextureId t = r->LoadTexture(png);
    if (t == 0) return {};
    render::DrawList list;
    render::Sprite s;
    s.space = render::Space::Screen;
    s.texture = t;
    s.pivot = {0, 0};
    s.size = {float(w), float(h)};
    list.Add(s);
    r->Draw(list, render::Camera{});
    return r->ReadPixels();
}

TEST(AcceleratedWindow, DesktopGameDrawsThroughTheAcceleratedRendererUnderXvfb) {
    const fs::path dir = fs::temp_directory_path() / ("apo-accel-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    XServer x;
    ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start (scripts/install-deps installs it)";

    const std::string windowShot = (dir / "window.png").string();
    const ProcessResult window = RunProcess(
        APOAPSIS_BIN,
        {"--data-dir", (dir / "window-data").string(), "--frames", "40", "--screenshot",
         "40:" + windowShot},
        // Mesa's driver keeps allocations past its unloading, where the leak checker of a
        // sanitizer build cannot name them; the headless run below is checked for leaks.
        {{{"SDL_VIDEODRIVER", "x11"},
          {"DISPLAY", x.Display()},
          {"LC_ALL", "en_US.UTF-8"},
          {"ASAN_OPTIONS", "detect_leaks=0"}},
         "",
         "",
         120});
    ASSERT_EQ(window.exitCode, 0) << window.err;
    const bool accelerated = window.err.find("renderer (accelerated)") != std::string::npos &&
                             window.err.find("no accelerated renderer") == std::string::npos;
    const bool cleanFallback = window.err.find("no accelerated renderer") != std::string::npos &&
                               window.err.find("renderer (software)") != std::string::npos;
    EXPECT_TRUE(accelerated || cleanFallback) << window.err;
    // Mesa's GL is there: the accelerated path is the one taken.
    EXPECT_TRUE(accelerated) << window.err;
    EXPECT_NE(window.err.find("SDL's opengl"), std::string::npos) << window.err;

    const std::string headlessShot = (dir / "headless.png").string();
    const ProcessResult headless =
        RunProcess(APOAPSIS_BIN,
                   {"--headless", "--data-dir", (dir / "headless-data").string(), "--frames", "40",
                    "--screenshot", "40:" + headlessShot},
                   {{{"LC_ALL", "en_US.UTF-8"}}, "", "", 120});
    ASSERT_EQ(headless.exitCode, 0) << headless.err;
    EXPECT_NE(headless.err.find("renderer (software)"), std::string::npos) << headless.err;

    // The same menu in both: a picture with detail, close to the software one pixel for pixel
    // (the rasterisers round edges and gradients differently).
    const auto a = Pixels(windowShot, 720, 1280), b = Pixels(headlessShot, 720, 1280);
    ASSERT_EQ(a.size(), 720u * 1280u);
    ASSERT_EQ(b.size(), a.size());
    std::set<std::uint32_t> colours(a.begin(), a.end());
    EXPECT_GT(colours.size(), 50u);
    double total = 0;
    std::size_t far = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        int d = 0;
        for (int shift = 8; shift < 32; shift += 8)
            d = std::max(d, std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)));
        total += d;
        if (d > 48) ++far;
    }
    std::cout << "window against headless: mean difference " << total / double(a.size())
              << " levels, " << far << " pixels differ by more than 48\n";
    EXPECT_LT(total / double(a.size()), 4.0);
    EXPECT_LT(double(far) / double(a.size()), 0.02);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace apo::e2e
