#pragma once
// The game's scenes (main menu, Build, flight, as RegisterScenes registers them, unless the
// fixture registers its own) in a bare headless engine, for tests: a virtual clock, input driven by
// the test, the run options of a headless run, a camera and the draw list of every frame (cleared
// as a frame starts, so after a frame it holds what that frame drew). Given a screen size, an
// offscreen renderer of that size draws every frame and the scenes lay themselves out on it;
// without one they lay out on the portrait phone screen and nothing is drawn. A fixture derives
// from it, starts the engine, loads a scene and runs frames. SetUp gives each test a fresh
// in-memory store; TearDown unloads the scene and leaves Ref and the language as the next test
// expects them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "game/language.h"
#include "game/ref.h"
#include "platform/app/run_options.h"
#include "platform/engine/engine.h"
#include "platform/engine/node.h"
#include "platform/engine/scene.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/render/draw_list.h"
#include "platform/render/renderable.h"
#include "platform/render/renderer.h"
#include "scenes/register_scenes.h"

namespace apo::game {

// True for a code point in the ranges the Chinese texts use (CJK, its punctuation, full width).
inline bool HasCjk(const std::string& utf8) {
    for (std::size_t i = 0; i + 2 < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0xE0 || c > 0xEF) continue;
        const char32_t cp = (char32_t(c & 0x0F) << 12) |
                            (char32_t(static_cast<unsigned char>(utf8[i + 1]) & 0x3F) << 6) |
                            char32_t(static_cast<unsigned char>(utf8[i + 2]) & 0x3F);
        if ((cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xFF00 && cp <= 0xFFEF)) return true;
    }
    return false;
}

class SceneHarness : public ::testing::Test {
  protected:
    // A stock design's text, by file name in content/designs ("orbiter.json").
    static std::string Design(const std::string& file) {
        std::ifstream in(std::string(APOAPSIS_CONTENT_DIR) + "/designs/" + file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    void SetUp() override {
        language_ = CurrentLanguage();
        prefs::SetGlobal(prefs::PreferenceStore::InMemory());
    }
    void TearDown() override {
        StopEngine();
        SetLanguage(language_, false);
        Ref::sceneLoader = nullptr;
        Ref::openTutorial = false;
        Ref::loadLaunchedRocket = false;
        Ref::lastScene = SceneType::MainMenu;
    }

    // A fresh engine over the game's scenes, the one before unloaded first; the store stays as
    // it is. `screen` {0, 0}: no renderer.
    void StartEngine(engine::Vec2 screen = {0, 0}) {
        StopEngine();
        if (screen.x > 0 && screen.y > 0) {
            renderer = render::Renderer::Offscreen(int(screen.x), int(screen.y), {});
            ASSERT_NE(renderer, nullptr);
        }
        engine = std::make_unique<engine::Engine>(std::make_unique<engine::VirtualClock>());
        auto& services = engine->GetServices();
        services.Set(&input);
        services.Set(&options);
        services.Set(&camera);
        services.Set(&list);
        if (renderer) services.Set(renderer.get());
        engine->GetHooks().frameStart = [this] {
            input.BeginFrame();
            list.Clear();
        };
        if (renderer)
            engine->GetHooks().render = [this] {
                if (engine::Scene* scene = engine->CurrentScene()) render::DrawScene(*scene, list);
                renderer->Draw(list, camera);
            };
        Register(*engine);
    }
    // The scenes the engine knows: the game's own, unless a fixture registers fewer or others.
    virtual void Register(engine::Engine& e) { RegisterScenes(e); }
    void StopEngine() {
        if (engine) engine->Unload();
        engine.reset();
        renderer.reset();
    }

    // Runs frames and returns every text drawn in them, a line each.
    std::string Frames(int n) {
        std::string drawn;
        for (int i = 0; i < n; ++i) {
            engine->RunFrame();
            for (const render::Text& t : list.Texts()) drawn += t.text + "\n";
        }
        return drawn;
    }
    // A tap: down for a frame, then up; the texts of the two frames after it.
    std::string Tap(engine::Vec2 at, int finger = 1) {
        input.FingerDown(finger, at);
        Frames(1);
        input.FingerUp(finger, at);
        return Frames(2);
    }
    // The component T on the current scene's node of that name, or nullptr.
    template <class T>
    T* Find(std::string_view node) {
        engine::Scene* scene = engine ? engine->CurrentScene() : nullptr;
        engine::Node* found = scene ? scene->FindNode(node) : nullptr;
        return found ? found->GetComponent<T>() : nullptr;
    }
    // With APOAPSIS_SCREENSHOT_DIR set, the last frame drawn is saved there under `name`.
    void Save(const std::string& name) {
        if (const char* dir = std::getenv("APOAPSIS_SCREENSHOT_DIR")) {
            ASSERT_NE(renderer, nullptr);
            EXPECT_TRUE(renderer->SavePng(std::string(dir) + "/" + name));
        }
    }

    input::Input input;
    app::RunOptions options{true, "", APOAPSIS_CONTENT_DIR};
    render::Camera camera;
    render::DrawList list;
    std::unique_ptr<render::Renderer> renderer;
    std::unique_ptr<engine::Engine> engine;

  private:
    texts::Language language_ = texts::Language::Chinese;
};

}  // namespace apo::game
