#pragma once
// The application window and the device services around it: screen size and orientation, quit,
// opening a URL, keeping the screen awake. Headless runs use the platform's offscreen video
// driver and a software renderer, and only log what would touch the desktop.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

union SDL_Event;

namespace apo::app {

class Application {
  public:
    struct Options {
        std::string title = "Apoapsis";
        int width = 720;  // portrait by default
        int height = 1280;
        bool resizable = true;
        bool headless = false;
    };
    enum class Orientation { Portrait, Landscape };

    // None, with the reason in error, when the window cannot be opened.
    static std::unique_ptr<Application> Open(const Options& options, std::string* error = nullptr);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    bool Headless() const;
    int ScreenWidth() const;  // pixels
    int ScreenHeight() const;
    Orientation GetOrientation() const;
    // On desktop the window is not turned; the wish is remembered and logged.
    void LockPortrait(bool locked);
    bool PortraitLocked() const;

    // Handles window events itself and passes every event to onEvent (input).
    void PumpEvents(const std::function<void(const SDL_Event&)>& onEvent);
    // The game itself chose to end (its quit button): the scene has already kept what it keeps.
    void Quit();
    // The run ends from outside the game's own controls: the frame count of a headless run is
    // reached. It is told as a closed window is, so the scene keeps what a closed window keeps;
    // nothing happens when the system or Quit() ended the run first.
    void EndRun();
    bool QuitRequested() const;
    // Called once, while the scene is still whole, when the run ends without the game choosing
    // it: the system asks the program to end (the window closed, SIGTERM or SIGINT) or EndRun();
    // not for Quit().
    std::function<void()> onQuitRequested;

    // Only http and https addresses are opened (in the desktop browser; headless: logged only).
    bool OpenUrl(std::string_view url);
    void KeepScreenAwake(bool awake);
    bool ScreenKeptAwake() const;

    // The SDL_Window*, for the renderer.
    void* NativeWindow() const;

    struct Impl;

  private:
    explicit Application(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Two-letter language of the device, from LC_ALL, LC_MESSAGES or LANG ("zh_CN.UTF-8" -> "zh");
// "en" when none is set or it is "C"/"POSIX".
std::string DeviceLanguage();
// The same rule applied to one value (for tests and callers with their own source).
std::string LanguageFromLocale(std::string_view locale);

// True for absolute http:// and https:// addresses without spaces or control characters.
bool IsOpenableUrl(std::string_view url);

}  // namespace apo::app
