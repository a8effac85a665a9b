/*
 * Draws a moving test pattern and reacts to touches and the wheel. RegisterTestScene hands the
 * registry a function that puts one node with a TestPattern into a scene. Start places the shared
 * camera, Update counts new touches and zooms, and LateUpdate then adds the whole picture to the
 * draw list again each frame, so the list must be cleared between frames. Camera, input, renderer
 * and draw list are looked up as services at each use, and a missing one just drops the part that
 * needs it.
 */
#include "test_scene.h"

#include <cmath>
#include <string>

#include "platform/engine/node.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_registry.h"
#include "platform/engine/services.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/draw_list.h"
#include "platform/render/renderer.h"

namespace apo::apoapsis {

namespace {

using render::Color;
using render::Space;

class TestPattern final : public engine::Behaviour {
  public:
    void Start() override {
        if (auto* camera = GetServices().Get<render::Camera>()) {
            camera->position = {0, 0, -20};
            camera->fieldOfView = 60;
            camera->roll = 0;
        }
    }

    void Update() override {
        auto* input = GetServices().Get<input::Input>();
        if (input != nullptr)
            for (const input::Touch& t : input->Touches())
                if (t.phase == input::Touch::Phase::Began) ++taps_;
        if (input != nullptr && input->WheelDelta() != 0) {
            if (auto* camera = GetServices().Get<render::Camera>())
                camera->SetDistance(
                    std::fmax(2.0f, camera->Distance() * (1 - input->WheelDelta() * 0.1f)));
        }
    }

    void LateUpdate() override {
        auto* list = GetServices().Get<render::DrawList>();
        if (list == nullptr) return;
        // Used only when there is no renderer, so that the labels still get a position.
        render::Vec2 screen{720, 1280};
        if (auto* renderer = GetServices().Get<render::Renderer>()) screen = renderer->OutputSize();
        const float t = static_cast<float>(Time().time);

        // The sky is in the world, far behind everything: interface items always draw on top.
        render::Mesh sky;
        sky.z = 50;
        const Color top = Color::FromRgb(0x0b1a3a), bottom = Color::FromRgb(0x3a6ea5);
        sky.vertices = {{{-60, -60}, bottom, {}},
                        {{60, -60}, bottom, {}},
                        {{60, 60}, top, {}},
                        {{-60, 60}, top, {}}};
        // Two triangles that share the diagonal from corner 0 to corner 2. The lower corners carry
        // one colour and the upper ones the other, which makes the gradient.
        sky.indices = {0, 1, 2, 0, 2, 3};
        sky.sorting.layer = -10;
        list->Add(sky);

        // Six squares at x = -5, -3, up to 5, each turned 15 degrees further than the one before.
        // Red runs from 0.4 to 0.9 and blue from 1.0 down to 0.4; with more than seven squares red
        // would pass 1.
        for (int i = 0; i < 6; ++i) {
            render::Sprite s;
            s.position = {-5.0f + 2.0f * i, -4.0f, 0};
            s.rotation = t * 45.0f + i * 15.0f;
            s.size = {1.2f, 1.2f};
            s.color = Color{0.4f + 0.1f * i, 0.8f, 1.0f - 0.12f * i, 1};
            list->Add(s);
        }
        render::Sprite ground;
        ground.position = {0, -8, 0};
        ground.size = {30, 2};
        ground.color = Color::FromRgb(0x4a3b2a);
        list->Add(ground);

        render::Line orbit;
        orbit.loop = true;
        orbit.width = 0.08f;
        orbit.color = Color::FromRgb(0xffd24a);
        // An ellipse around (0, 2): k = 0 gives (6, 2) and k = 16 gives (0, 5). The last point
        // stops one step short of the first, because loop closes the gap.
        for (int k = 0; k < 64; ++k) {
            const float a = k * 6.2831853f / 64;
            orbit.points.push_back({6 * std::cos(a), 2 + 3 * std::sin(a)});
        }
        list->Add(orbit);

        render::Text title;
        title.text = "Apoapsis";
        title.position = {screen.x / 2, screen.y - 80};
        title.size = 64;
        title.align = render::Text::Align::Center;
        list->Add(title);

        render::Text caption;
        caption.text = "测试场景  第 " + std::to_string(Time().frameCount) + " 帧\n触摸 " +
                       std::to_string(taps_) + " 次";
        caption.position = {screen.x / 2, screen.y - 170};
        caption.size = 36;
        caption.align = render::Text::Align::Center;
        caption.color = Color::FromRgb(0xdde6ff);
        list->Add(caption);

        if (auto* input = GetServices().Get<input::Input>()) {
            for (const input::Touch& touch : input->Touches()) {
                render::Sprite mark;
                // Touch positions are in screen pixels, unlike the world positions of the squares
                // above. The finger number goes one layer higher so that its mark does not cover
                // it.
                mark.space = Space::Screen;
                mark.position = touch.position;
                mark.size = {60, 60};
                mark.rotation = 45;
                mark.color = Color{1, 0.3f, 0.3f, 0.8f};
                mark.sorting.layer = 10;
                list->Add(mark);
                render::Text slot;
                slot.text = std::to_string(touch.fingerId);
                slot.position = touch.position;
                slot.size = 28;
                slot.align = render::Text::Align::Center;
                slot.valign = render::Text::VAlign::Middle;
                slot.sorting.layer = 11;
                list->Add(slot);
            }
        }
    }

  private:
    // Grows for as long as the component lives and is shown in the caption.
    int taps_ = 0;
};

}  // namespace

void RegisterTestScene(engine::SceneRegistry& registry, const std::string& name) {
    // The function captures nothing, so the same scene can be registered under several names.
    registry.Register(name, [](engine::Scene& scene) {
        scene.CreateNode("Test pattern")->AddComponent<TestPattern>();
    });
}

}  // namespace apo::apoapsis
