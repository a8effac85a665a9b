// What a player reads and sees on the flight screen, through the whole scene: the craft on the
// pad drawn clear of every on-screen control (projected through the scene's own camera) on four
// phone screens; the pitch readout against the craft's nose measured from its body; and the
// message when a stage is let go while its engines burn, from the stage control and from a tap.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "game/language.h"
#include "game/ref.h"
#include "parts/part.h"
#include "parts/separator_module.h"
#include "parts/vessel.h"
#include "platform/physics/body.h"
#include "platform/render/camera.h"
#include "scenes/flight_scene/flight_input.h"
#include "scenes/flight_scene/flight_scene_harness.h"
#include "texts/message_table.h"

namespace apo::game {
namespace {

using engine::Vec2;
using engine::Vec3;

struct Rect {
    Vec2 min, max;
    bool Meets(const Rect& o) const {
        return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
    }
};

class FlightFraming : public FlightSceneHarness {
  protected:
    void LaunchOn(Vec2 screen, const char* design = "orbiter.json") {
        prefs::SetGlobal(prefs::PreferenceStore::InMemory());
        Ref::SaveJsonString(Design(design), saving::SaveKey::ToLaunch);
        camera.viewport = screen;
        Start(SceneType::Build, 3);
        ASSERT_TRUE(controller->HasMainVessel());
    }
    // The screen box of every collider of the main vessel, through the scene's camera.
    Rect CraftOnScreen() const {
        const render::Camera& cam = controller->GetCamera();
        Rect r{{1e9f, 1e9f}, {-1e9f, -1e9f}};
        const parts::Vessel& v = *controller->State().mainVessel;
        const physics::Body& body = *v.Body();
        for (const parts::Part* part : v.partsManager.parts)
            for (const auto& collider : part->colliders) {
                const auto& shape = collider.shape;
                std::vector<Vec2> points = shape.points;
                if (shape.shape == physics::Collider::Shape::Box)
                    points = {
                        shape.center - shape.size * 0.5f,
                        shape.center + shape.size * 0.5f,
                        {shape.center.x - shape.size.x / 2, shape.center.y + shape.size.y / 2},
                        {shape.center.x + shape.size.x / 2, shape.center.y - shape.size.y / 2}};
                if (shape.shape == physics::Collider::Shape::Circle)
                    points = {shape.center - Vec2{shape.radius, shape.radius},
                              shape.center + Vec2{shape.radius, shape.radius}};
                for (Vec2 q : points) {
                    const Vec2 w =
                        body.LocalToWorld(part->localPosition + part->orientation.Apply(q));
                    const Vec3 s = cam.WorldToScreen({w.x, w.y, 0});
                    r.min = {std::min(r.min.x, s.x), std::min(r.min.y, s.y)};
                    r.max = {std::max(r.max.x, s.x), std::max(r.max.y, s.y)};
                }
            }
        return r;
    }
    const flight::FlightInput& Router() const {
        return *static_cast<const flight::FlightInput*>(Ref::inputController);
    }
    const texts::MessageTable& Table() const { return game::Texts(); }
};

TEST_F(FlightFraming, TheCraftOnThePadIsDrawnClearOfEveryControl) {
    // A slim rocket, and a wide lander with boosters beside its core.
    for (const char* design : {"orbiter.json", "moon_lander.json"})
        for (Vec2 screen : {Vec2{720, 1280}, Vec2{1280, 720}, Vec2{1080, 2340}, Vec2{2340, 1080}}) {
            const std::string where = std::string(design) + " on " + std::to_string(int(screen.x)) +
                                      "x" + std::to_string(int(screen.y));
            LaunchOn(screen, design);
            Frames(10);
            const Rect craft = CraftOnScreen();
            EXPECT_GE(craft.min.y, 0) << where;
            EXPECT_LE(craft.max.y, screen.y) << where;
            const flight::FlightInput& router = Router();
            int checked = 0;
            for (const auto& group : router.uIColliders)
                for (const auto& b : group.colliders) {
                    if (!b.active || !b.holder.empty()) continue;
                    Vec2 min, size;
                    InputController::ColliderRect(b, screen, router.uiScale, min, size);
                    if (min.y >= screen.y) continue;  // parked out of view
                    ++checked;
                    EXPECT_FALSE(craft.Meets({min, min + size}))
                        << where << ": the craft [" << craft.min.x << "," << craft.min.y << " .. "
                        << craft.max.x << "," << craft.max.y << "] is drawn under " << b.name;
                }
            EXPECT_GE(checked, 8) << where;
        }
}

TEST_F(FlightFraming, ThePitchReadsTheNoseFromTheLocalVertical) {
    LaunchOn({720, 1280});
    const std::string label = Table().Format("readout.pitch", {""});
    const float standing = Body().AngleDeg();
    for (float lean : {0.0f, 30.0f, -45.0f, 100.0f}) {
        // Turned about its centre of mass by `lean` degrees clockwise from where it stands.
        physics::Body& body = Body();
        const Vec2 com = body.WorldCenter();
        body.SetTransform(body.Position(), standing - lean);
        body.SetTransform(body.Position() + (com - body.WorldCenter()), body.AngleDeg());
        body.SetAngularVelocityDeg(0);
        controller->FrameEnd();
        // The nose (the body's +y) against the local up (away from the planet's centre).
        const Vec2 nose = body.LocalToWorld({0, 1}) - body.LocalToWorld({0, 0});
        const orbits::Double3 p = Main().GetGlobalPosition();
        const double upX = p.x / p.magnitude2d(), upY = p.y / p.magnitude2d();
        const double clockwise =
            std::atan2(nose.x * upY - nose.y * upX, nose.x * upX + nose.y * upY);
        const long whole = std::lround(clockwise * 57.29577951308232);
        const std::string& readout = controller->view.readout;
        const auto at = readout.find(label.substr(0, label.size() - 2));  // up to the number
        ASSERT_NE(at, std::string::npos) << readout;
        EXPECT_NE(readout.find(label.substr(0, label.size() - 2) + std::to_string(whole) + "°"),
                  std::string::npos)
            << "lean " << lean << ": " << readout;
        EXPECT_NEAR(double(whole), double(lean), 1.0);
    }
}

TEST_F(FlightFraming, LettingGoOfABurningStageSaysSo) {
    // The engines lit, then the stage control with the lever open (the lower stage goes while
    // it burns) or closed (the engines are on but burn nothing).
    for (bool leverOpen : {true, false}) {
        LaunchOn({720, 1280});
        const std::string burning(Table().Get("stage.separatedBurning"));
        controller->SetThrottleLevel(1);
        controller->ToggleThrottle();
        controller->ActivateStage();  // ignition
        Frames(30);
        ASSERT_GT(Main().lastStep.thrust, 0);
        if (!leverOpen) {
            controller->ToggleThrottle();
            Frames(2);
        }
        MsgController::ShowMsg("before");
        const std::size_t parts = Main().GetVessel().partsManager.parts.size();
        controller->ActivateStage();
        Frames(1);
        EXPECT_LT(Main().GetVessel().partsManager.parts.size(), parts) << "a stage went";
        EXPECT_EQ(messages.Text(), leverOpen ? burning : std::string("before")) << leverOpen;
    }
}

TEST_F(FlightFraming, TappingTheSeparatorOfABurningStageSaysSo) {
    LaunchOn({720, 1280});
    const std::string burning(Table().Get("stage.separatedBurning"));
    controller->SetThrottleLevel(1);
    controller->ToggleThrottle();
    controller->ActivateStage();
    Frames(20);
    // The lowest separator, tapped where it is.
    parts::Part* lowest = nullptr;
    for (parts::Part* p : Main().GetVessel().partsManager.parts)
        if (p->GetModule<parts::SeparatorModule>() &&
            (!lowest || p->LocalCenterOfMass().y < lowest->LocalCenterOfMass().y))
            lowest = p;
    ASSERT_NE(lowest, nullptr);
    MsgController::ShowMsg("before");
    controller->ClickEmpty(Body().LocalToWorld(lowest->LocalCenterOfMass()));
    Frames(1);
    EXPECT_EQ(messages.Text(), burning);
}

}  // namespace
}  // namespace apo::game
