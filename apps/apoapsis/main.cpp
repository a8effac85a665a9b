// apoapsis: the game. Opens the window (or an offscreen one with --headless), runs the frame
// loop over the registered scenes and, for tests and demos, replays scripted input and saves
// pictures of chosen frames.

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "command_line.h"
#include "game/language.h"
#include "platform/app/application.h"
#include "platform/app/data_directory.h"
#include "platform/app/run_options.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/clip_library.h"
#include "platform/engine/engine.h"
#include "platform/input/input.h"
#include "platform/input/input_recorder.h"
#include "platform/input/scripted_input.h"
#include "platform/input/sdl_input.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/render/draw_list.h"
#include "platform/render/drawn_boxes.h"
#include "platform/render/layout_check.h"
#include "platform/render/renderable.h"
#include "platform/render/renderer.h"
#include "test_scene.h"
#include "texts/translation.h"

#ifdef APOAPSIS_HAS_GAME
#include "scenes/build_scene/build_scene.h"
#include "scenes/register_scenes.h"
#include "ui/touch_keyboard.h"
#endif

// Read by the leak checker in sanitizer builds. libdbus keeps one allocation for the life of the
// process (SDL starts it for input methods when a desktop session is around); it is not ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace {

using namespace apo;

// Sets up everything a run needs, plays the frames and tears down again; the result is the exit
// code of the process. 1 means that the data directory, the window, the renderer or a screenshot
// failed, 2 that a script, recording file or scene named on the command line could not be used.
int Run(const apoapsis::CommandLine& cl, const std::string& design) {
    app::DataDirectory dataDir(cl.dataDir.empty() ? app::DataDirectory::DefaultPath() : cl.dataDir);
    if (!dataDir.Valid()) {
        std::cerr << "apoapsis: the data directory " << dataDir.Root() << " cannot be used\n";
        return 1;
    }
    prefs::SetGlobal(prefs::PreferenceStore::OpenOrInMemory(dataDir.Root() + "/" +
                                                            prefs::PreferenceStore::kFileName));
    // The language first, so the sharing texts' files are read for it.
    texts::LoadTranslations(dataDir, texts::LanguageName(game::LoadLanguage()));

    std::optional<input::ScriptedInput> script;
    if (!cl.script.empty()) {
        std::vector<std::string> errors;
        // Loaded before the window opens, so a script with errors ends the run without one, after
        // printing every error that was collected.
        script = input::ScriptedInput::Load(cl.script, &errors);
        if (!script) {
            for (const auto& e : errors) std::cerr << "apoapsis: " << e << "\n";
            return 2;
        }
    }

    std::unique_ptr<input::InputRecorder> recorder;
    if (!cl.record.empty()) {
        std::string why;
        // The header text notes the conditions of the run, so that a replay can be started the
        // same way, for example "window 720x1280, scene MainMenu, headless".
        recorder = input::InputRecorder::Open(
            cl.record,
            "input recorded by apoapsis; replay with --script " + cl.record + "\nwindow " +
                std::to_string(cl.windowWidth) + "x" + std::to_string(cl.windowHeight) +
                ", scene " + cl.scene + (cl.headless ? ", headless" : ""),
            &why);
        if (!recorder) {
            std::cerr << "apoapsis: " << why << "\n";
            return 2;
        }
    }

    // Comes before the window is opened, because SDL reads some of its hints only while it starts
    // up.
    input::SdlInput::ConfigureHints();
    app::Application::Options windowOptions;
    windowOptions.headless = cl.headless;
    windowOptions.width = cl.windowWidth;
    windowOptions.height = cl.windowHeight;
    std::string error;
    auto application = app::Application::Open(windowOptions, &error);
    if (!application) {
        std::cerr << "apoapsis: " << error << "\n";
        return 1;
    }
    render::Renderer::Options renderOptions;
    if (!cl.font.empty()) renderOptions.fontPath = cl.font;
    renderOptions.software = cl.headless;
    auto renderer = render::Renderer::ForWindow(application->NativeWindow(), renderOptions);
    if (!renderer) {
        std::cerr << "apoapsis: cannot draw into the window\n";
        return 1;
    }
    application->KeepScreenAwake(true);

    input::Input input;
    // Attached to the Input object itself rather than to one source, before any event is delivered
    // to it.
    if (recorder) recorder->Attach(input);
    // Asks the renderer for the size at each call instead of storing it, because the desktop
    // window can be resized during the run.
    input::SdlInput sdlInput(input, [&] { return renderer->OutputSize(); });
    render::DrawList drawList;
    render::Camera camera;
    app::RunOptions runOptions{
        cl.headless, dataDir.Root(),
        cl.contentDir.empty() ? std::string(APOAPSIS_CONTENT_DIR) : cl.contentDir};

    audio::AudioDevice::Options audioOptions;
    audioOptions.headless = cl.headless;
    // Overrides the backend that a headless run would otherwise get. With --audio-out the capture
    // device is opened instead and these options are not used.
    if (cl.soundDevice) audioOptions.backend = audio::AudioDevice::Backend::OpenAl;
    std::unique_ptr<audio::AudioDevice> audioDevice =
        cl.audioOut.empty() ? audio::AudioDevice::Open(audioOptions)
                            : audio::AudioDevice::OpenCapture(cl.audioOut);
    audio::ClipLibrary clips(runOptions.contentDir);

    std::unique_ptr<engine::Clock> clock;
    // A headless run advances by a fixed frame time, so its game time does not depend on the speed
    // of the machine. Pacing is added only when the sound has to be heard.
    if (cl.headless)
        clock = std::make_unique<engine::VirtualClock>(engine::VirtualClock::kFrameTime,
                                                       /*paced=*/cl.soundDevice);
    else
        clock = std::make_unique<engine::RealClock>();
    engine::Engine engine(std::move(clock));
    engine::Services& services = engine.GetServices();
    // The services are plain pointers to objects owned by Run. Those set up to the clip library
    // are declared above the engine and so are destroyed after it; keep that order when adding
    // one.
    services.Set(&input);
    services.Set(renderer.get());
    services.Set(&drawList);
    services.Set(&camera);
    services.Set(application.get());
    services.Set(&dataDir);
    services.Set(&runOptions);
    services.Set(audioDevice.get());
    services.Set(&clips);
#ifdef APOAPSIS_HAS_GAME
    design::DesignToOpen designToOpen{design};
    services.Set(&designToOpen);
#endif

    engine::SceneRegistry& registry = engine.Registry();
    apoapsis::RegisterTestScene(registry, "Test");
#ifdef APOAPSIS_HAS_GAME
    game::RegisterScenes(engine);
#else
    // Without the game the test pattern stands in under the game's scene names, so the default
    // --scene MainMenu still finds something to load.
    for (const char* name : {"MainMenu", "Build", "Game"})
        apoapsis::RegisterTestScene(registry, name);
#endif

    // A picture that cannot be saved does not stop the run; it is remembered here and turns the
    // exit code into 1.
    bool screenshotFailed = false;
    // --layout-report: every frame's boxes are collected; those of screenshot frames checked.
    render::DrawnBoxes drawnBoxes;
    if (cl.layoutReport) renderer->CollectBoxes(&drawnBoxes);
    engine::Engine::Hooks& hooks = engine.GetHooks();
#ifdef APOAPSIS_HAS_GAME
    // --keyboard: the keyboard of each scene that has one types into this name.
    std::string typedName;
    // Refreshed at the end of each frame in which the keyboard is shown, so the last text is still
    // there to print after the scene has been unloaded.
    std::string keyboardText;
    if (cl.keyboard) {
        auto gameLoaded = hooks.sceneLoaded;
        // Wraps the hook that the game may have set while registering its scenes, and calls that
        // one first. gameLoaded is captured by value because it is local to this block, while the
        // hook runs later.
        hooks.sceneLoaded = [&, gameLoaded](engine::Scene& scene) {
            if (gameLoaded) gameLoaded(scene);
            if (game::TouchKeyboard::main) game::TouchKeyboard::main->OpenKeyboard(&typedName);
        };
    }
#endif
    // The order matters: all sources deliver their events first, the recorder then closes the
    // frame, and only after that does BeginFrame start the frame for the scenes. The draw list is
    // emptied here because the scenes fill it anew each frame.
    hooks.frameStart = [&] {
        application->PumpEvents([&](const SDL_Event& e) {
            // A headless run takes its input from the script only.
            if (!cl.headless) sdlInput.Handle(e);
        });
        // Fed before the recorder's EndFrame with the same frame number, so replayed input
        // recorded again lands in the same frame.
        if (script) script->Feed(engine.Time().frameCount, input);
        if (recorder) recorder->EndFrame(engine.Time().frameCount);
        input.BeginFrame();
        drawList.Clear();
    };
    hooks.render = [&] {
        // With no current scene the list stays empty but is still drawn.
        if (engine::Scene* scene = engine.CurrentScene()) render::DrawScene(*scene, drawList);
        renderer->Draw(drawList, camera);
    };
    hooks.frameEnd = [&] {
        const long long frame = engine.Time().frameCount;
        // Runs through the whole list without stopping at a match, since one frame may be asked
        // for under several paths.
        for (const auto& shot : cl.screenshots) {
            if (shot.frame != frame) continue;
            if (cl.layoutReport) {
                const auto faults = render::CheckLayout(drawnBoxes);
                std::cout << "layout: frame " << frame << ": " << faults.size() << " faults"
                          << std::endl;
                for (const auto& f : faults) std::cout << "  " << f.Describe() << std::endl;
            }
            // Saved before Present, while the renderer still holds the picture just drawn.
            if (renderer->SavePng(shot.path)) {
                log::Info("frame ", frame, " saved to ", shot.path);
            } else {
                std::cerr << "apoapsis: cannot save frame " << frame << " to " << shot.path << "\n";
                screenshotFailed = true;
            }
        }
        renderer->Present();
        // The mix of this frame, after everything the frame changed.
        audioDevice->Update(engine.Time().deltaTime);
#ifdef APOAPSIS_HAS_GAME
        if (game::TouchKeyboard::main && game::TouchKeyboard::main->Shown())
            keyboardText = game::TouchKeyboard::main->GetText("");
#endif
    };
    // The game may have its own unload work; a new scene also starts from a fresh camera.
    auto gameUnloading = hooks.sceneUnloading;
    // Chained like sceneLoaded above: the game's own unload work runs first and still sees the old
    // camera.
    hooks.sceneUnloading = [&, gameUnloading](engine::Scene& scene) {
        if (gameUnloading) gameUnloading(scene);
        camera = render::Camera{};
    };

    // Possible only now that every scene is registered; the message lists the names that would
    // have worked.
    if (!registry.Has(cl.scene)) {
        std::cerr << "apoapsis: no scene named '" << cl.scene << "'; scenes:";
        for (const auto& name : registry.Names()) std::cerr << " " << name;
        std::cerr << "\n";
        return 2;
    }
    // Comes after all hooks are set, so that the first scene goes through them as well.
    engine.LoadNow(cl.scene);

    const auto frameBudget = std::chrono::microseconds(16667);
    auto next = std::chrono::steady_clock::now();
    // The limit is tested before each frame: with --frames 3 the loop ends as soon as frameCount
    // has reached 3. Any negative value means no limit.
    while (!application->QuitRequested() &&
           (cl.frames < 0 || engine.Time().frameCount < cl.frames)) {
        engine.RunFrame();
        if (!cl.headless) {
            // The software path has no vertical sync: hold the desktop window near 60 frames/s.
            next += frameBudget;
            // next moves in fixed steps, so a sleep that lasts slightly too long is made up for in
            // the following frame. After 10 ms of work the loop sleeps about 6.7 ms; after 20 ms
            // it does not sleep, and next restarts from now so that late frames are not followed
            // by a burst of fast ones.
            const auto now = std::chrono::steady_clock::now();
            if (next > now)
                std::this_thread::sleep_for(next - now);
            else
                next = now;
        }
    }
    // A run ended by --frames keeps what a closed window keeps (the running flight, saved).
    application->EndRun();
    // Unloads the scene while the services and the objects captured by the hooks still exist.
    engine.Unload();
#ifdef APOAPSIS_HAS_GAME
    if (cl.keyboard) std::cout << "keyboard text: " << keyboardText << std::endl;
#endif
    // A failed write is only logged; the exit code does not change.
    if (!prefs::Global().Flush()) log::Error("the preferences could not be written at exit");
    return screenshotFailed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // --design FILE opens the Build scene with that design (until the save menu exists).
    std::string design;
    // Handled before the parser, which would refuse --design as unknown. Only the first one is
    // removed, so a second one is reported as an unknown option.
    if (auto it = std::find(args.begin(), args.end(), "--design"); it != args.end()) {
        if (it + 1 == args.end()) {
            std::cerr << "apoapsis: --design needs a design file\n";
            return 2;
        }
        // Copied before the erase, which invalidates the iterator. {"--design", "a.json",
        // "--headless"} becomes {"--headless", "--scene", "Build"}; a --scene given by the user is
        // kept.
        design = *(it + 1);
        args.erase(it, it + 2);
        if (std::find(args.begin(), args.end(), "--scene") == args.end())
            args.insert(args.end(), {"--scene", "Build"});
    }
    std::string error;
    const auto cl = apo::apoapsis::ParseCommandLine(args, &error);
    if (!cl) {
        std::cerr << "apoapsis: " << error << "\n" << apo::apoapsis::Usage();
        return 2;
    }
    // Help that was asked for goes to standard output with exit code 0, while the usage after an
    // error goes to standard error with code 2.
    if (cl->help) {
        std::cout << apo::apoapsis::Usage();
        return 0;
    }
    return Run(*cl, design);
}
