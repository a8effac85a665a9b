/*
 * Owns the SDL window and the video and event subsystems behind it, from Open to the destructor.
 * PumpEvents feeds SDL's events to the caller and turns a quit event into EndRun. Quit and EndRun
 * share one flag, and whichever comes first decides whether onQuitRequested is called. Headless
 * runs keep the same state but leave the desktop's browser and screen saver untouched.
 */
#include "platform/app/application.h"

#include <SDL.h>

#include <cctype>
#include <cstdlib>

#include "platform/log/log.h"

namespace apo::app {

struct Application::Impl {
    SDL_Window* window = nullptr;
    bool headless = false;
    bool quit = false;
    bool portraitLocked = false;
    bool awake = false;
};

std::unique_ptr<Application> Application::Open(const Options& options, std::string* error) {
    // A failed Open reports through here, so the reason reaches the log even when the caller
    // passes no error string.
    auto fail = [&](const std::string& message) -> std::unique_ptr<Application> {
        log::Error(message);
        if (error != nullptr) *error = message;
        return nullptr;
    };
    if (options.width <= 0 || options.height <= 0 || options.width > 16384 ||
        options.height > 16384)
        return fail("window size " + std::to_string(options.width) + "x" +
                    std::to_string(options.height) + " is not usable");
    // Over any SDL_VIDEODRIVER in the environment: headless must never open a real window.
    if (options.headless)
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    // The driver hint has to be set before this call, because SDL picks its video driver here.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return fail(std::string("cannot start the video system: ") + SDL_GetError());
    Uint32 flags = options.headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    SDL_Window* window =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         options.width, options.height, flags);
    if (window == nullptr) {
        // Copied before the subsystems are shut down, since that could replace SDL's error text.
        std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return fail("cannot open the window: " + reason);
    }
    auto impl = std::make_unique<Impl>();
    impl->window = window;
    impl->headless = options.headless;
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<Application>(new Application(std::move(impl)));
}

Application::Application(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Application::~Application() {
    // Undoes a wish to stay awake that is still in force, so the screen saver is not left disabled
    // by this window.
    if (impl_->awake && !impl_->headless) SDL_EnableScreenSaver();
    SDL_DestroyWindow(impl_->window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    // SDL is shut down completely only when no other code still has a subsystem running.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

bool Application::Headless() const {
    return impl_->headless;
}

int Application::ScreenWidth() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(impl_->window, &w, &h);
    return w;
}

int Application::ScreenHeight() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(impl_->window, &w, &h);
    return h;
}

Application::Orientation Application::GetOrientation() const {
    // A square window counts as portrait.
    return ScreenHeight() >= ScreenWidth() ? Orientation::Portrait : Orientation::Landscape;
}

void Application::LockPortrait(bool locked) {
    if (locked != impl_->portraitLocked) log::Debug("portrait lock ", locked ? "on" : "off");
    impl_->portraitLocked = locked;
}

bool Application::PortraitLocked() const {
    return impl_->portraitLocked;
}

void Application::PumpEvents(const std::function<void(const SDL_Event&)>& onEvent) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // EndRun comes first, so onQuitRequested has already run when onEvent sees the quit event.
        if (e.type == SDL_QUIT) EndRun();
        if (onEvent) onEvent(e);
    }
}

// Sets only the flag; a later EndRun or window close then finds it set and does not call
// onQuitRequested.
void Application::Quit() {
    impl_->quit = true;
}

void Application::EndRun() {
    if (impl_->quit) return;
    // Set before the callback, so a callback that ends the run again returns at once instead of
    // recursing.
    impl_->quit = true;
    if (onQuitRequested) onQuitRequested();
}

bool Application::QuitRequested() const {
    return impl_->quit;
}

bool Application::OpenUrl(std::string_view url) {
    if (!IsOpenableUrl(url)) {
        log::Warning("not opening '", url, "': only http and https addresses are opened");
        return false;
    }
    if (impl_->headless) {
        log::Info("open URL ", url);
        return true;
    }
    if (SDL_OpenURL(std::string(url).c_str()) != 0) {
        // The address is copied into a string because a string_view need not end in a NUL, which
        // SDL's C interface needs.
        log::Warning("cannot open ", url, ": ", SDL_GetError());
        return false;
    }
    return true;
}

void Application::KeepScreenAwake(bool awake) {
    // Headless there is no screen; the desktop's screen-saver service is left alone.
    if (impl_->headless) {
        // The wish is still recorded, so ScreenKeptAwake answers the same as with a real window.
        impl_->awake = awake;
        return;
    }
    if (awake)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
    impl_->awake = awake;
}

bool Application::ScreenKeptAwake() const {
    return impl_->awake;
}

void* Application::NativeWindow() const {
    return impl_->window;
}

// Keeps the leading letters in lower case and stops at the first other character: "pt-BR" gives
// "pt" and "fil_PH" gives "fil". "C" is too short and "POSIX" too long, so both end as "en".
std::string LanguageFromLocale(std::string_view locale) {
    std::string lang;
    for (char c : locale) {
        if (!std::isalpha(static_cast<unsigned char>(c))) break;
        lang += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (lang.size() < 2 || lang.size() > 3 || lang == "c" || lang == "posix") return "en";
    return lang;
}

std::string DeviceLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // The first variable that is set and not empty decides, even when it yields the fallback:
        // LC_ALL=C with LANG=de_DE gives "en".
        if (value != nullptr && *value != '\0') return LanguageFromLocale(value);
    }
    return "en";
}

bool IsOpenableUrl(std::string_view url) {
    auto startsWith = [&](std::string_view prefix) {
        if (url.size() <= prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        return true;
    };
    if (!startsWith("http://") && !startsWith("https://")) return false;
    if (url.size() > 4096) return false;
    for (char c : url) {
        const auto u = static_cast<unsigned char>(c);
        // Refuses the space, the control characters below it and DEL; bytes above 0x7F pass.
        if (u <= 0x20 || u == 0x7F) return false;
    }
    return true;
}

}  // namespace apo::app
