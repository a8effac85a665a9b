// The touch router in the Build scene: button presses and holds, hand-over of touches on empty
// space, the pinch pair, pinch and wheel zoom, and touches under an open dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "ui/input_controller.h"

namespace apo::game {
namespace {

using Phase = input::Touch::Phase;

struct Recorder : TouchReceiver {
    std::vector<std::string> calls;
    std::vector<Vec3> moves;
    bool holding[5] = {};
    void OnTouchStart(int f, Vec2) override { calls.push_back("start " + std::to_string(f)); }
    void OnTouchStay(int f, Vec2, Vec2) override { calls.push_back("stay " + std::to_string(f)); }
    void OnTouchEnd(int f, Vec2) override { calls.push_back("end " + std::to_string(f)); }
    void OnClickUI(Vec2) override { calls.push_back("click"); }
    bool IsHolding(int f) const override { return holding[f]; }
    void MoveCamera(Vec3 d) override { moves.push_back(d); }
};

class Router : public ::testing::Test {
  protected:
    void SetUp() override {
        camera.position = {0, 0, -10};
        camera.viewport = {720, 1280};
        router.thisScene = SceneType::Build;
        router.build = &recorder;
        router.camera = &camera;
        InputController::BoxCollider launch;
        launch.name = "Launch Button";
        launch.anchor = {0.5f, 0};
        launch.offset = {0, 50};
        launch.size = {100, 100};
        launch.onClick = [this] { ++launches; };
        InputController::BoxCollider zoom = launch;
        zoom.name = "Left Arrow Button";
        zoom.anchor = {1, 0.5f};
        zoom.offset = {-50, 0};
        zoom.onClick = nullptr;
        zoom.holder = "Zoom";
        router.uIColliders = {{"Build", {launch, zoom}}};
    }
    input::Touch T(int f, Phase phase, Vec2 at) {
        input::Touch t;
        t.fingerId = f;
        t.phase = phase;
        t.position = at;
        return t;
    }
    void Frame(std::vector<input::Touch> touches, float wheel = 0) {
        router.ProcessFrame(touches, now, wheel);
        now += 1.0 / 60;
    }
    render::Camera camera;
    Recorder recorder;
    InputController router;
    double now = 10;
    int launches = 0;
};

TEST_F(Router, ATapShorterThanAFifthOfASecondPressesAButton) {
    struct Case {
        int frames;  // held for this many frames
        int presses;
    };
    // 11 frames is 0.183 s, 12 frames 0.2 s.
    for (const Case c : {Case{1, 1}, Case{11, 1}, Case{12, 0}, Case{40, 0}}) {
        launches = 0;
        Frame({T(0, Phase::Began, {360, 50})});
        for (int i = 1; i < c.frames; ++i) Frame({T(0, Phase::Stationary, {360, 50})});
        Frame({T(0, Phase::Ended, {360, 50})});
        EXPECT_EQ(launches, c.presses) << c.frames;
        EXPECT_EQ(router.touchesInfo[0].touchState, Touch::TouchState::NotTouching);
    }
    // A touch on a button never reaches the build controller.
    EXPECT_TRUE(recorder.calls.empty() || std::find(recorder.calls.begin(), recorder.calls.end(),
                                                    "start 0") == recorder.calls.end());
}

TEST_F(Router, SlidingOffAButtonKeepsItAButtonTouch) {
    Frame({T(0, Phase::Began, {360, 50})});
    Frame({T(0, Phase::Moved, {360, 600})});
    Frame({T(0, Phase::Ended, {360, 600})});
    // Released over empty space: a click on nothing, and never a drag of the view.
    EXPECT_EQ(launches, 0);
    for (const auto& call : recorder.calls) EXPECT_EQ(call.rfind("stay", 0), std::string::npos);
}

TEST_F(Router, TouchesOnEmptySpaceGoToTheBuildControllerEveryFrame) {
    Frame({T(1, Phase::Began, {300, 600})});
    Frame({T(1, Phase::Moved, {310, 600})});
    Frame({T(1, Phase::Ended, {310, 600})});
    const std::vector<std::string> expected = {"start 1", "stay 1", "stay 1", "end 1"};
    EXPECT_EQ(recorder.calls, expected);
}

TEST_F(Router, AHeldZoomButtonSetsTheAxisWhileHeld) {
    Frame({T(0, Phase::Began, {670, 640})});
    EXPECT_EQ(router.horizontalAxis, -1);
    Frame({T(0, Phase::Stationary, {670, 640})});
    EXPECT_EQ(router.horizontalAxis, -1);
    Frame({T(0, Phase::Ended, {670, 640})});
    Frame({});
    EXPECT_EQ(router.horizontalAxis, 0);
    // With its holder hidden the button is not there.
    router.SetHolderActive("Zoom", false);
    Frame({T(0, Phase::Began, {670, 640})});
    EXPECT_EQ(router.horizontalAxis, 0);
    const std::vector<std::string> last(recorder.calls.end() - 2, recorder.calls.end());
    EXPECT_EQ(last, (std::vector<std::string>{"start 0", "stay 0"}));
}

TEST_F(Router, TheSecondFingerOnEmptySpaceFormsThePinchPair) {
    Frame({T(0, Phase::Began, {200, 600})});
    EXPECT_EQ(router.zoomFinger1, -1);
    Frame({T(0, Phase::Stationary, {200, 600}), T(1, Phase::Began, {400, 600})});
    EXPECT_EQ(router.zoomFinger1, 1);
    EXPECT_EQ(router.zoomFinger2, 0);
    // Lifting either ends the pinch; a third finger pairs with the one still down.
    Frame({T(0, Phase::Ended, {200, 600}), T(1, Phase::Stationary, {400, 600})});
    EXPECT_EQ(router.zoomFinger1, -1);
    EXPECT_EQ(router.zoomFinger2, -1);
    Frame({T(1, Phase::Stationary, {400, 600}), T(2, Phase::Began, {500, 600})});
    EXPECT_EQ(router.zoomFinger1, 2);
    EXPECT_EQ(router.zoomFinger2, 1);
}

TEST_F(Router, AFingerHoldingAPartIsNoPinchPartner) {
    Frame({T(0, Phase::Began, {200, 600})});
    recorder.holding[0] = true;
    Frame({T(0, Phase::Moved, {210, 600}), T(1, Phase::Began, {400, 600})});
    EXPECT_EQ(router.zoomFinger1, -1);
}

TEST_F(Router, PinchAndWheelZoomByTheirFactors) {
    struct Case {
        float before, after;  // finger distance in pixels
        float factor;
    };
    // Spreading gives a factor below 1 (closer); the camera step is (1 - factor) * 1.2.
    const Case cases[] = {{100, 100, 1}, {100, 200, 0.25f}, {200, 100, 2.5f}, {300, 400, 0.625f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(InputController::PinchZoomFactor(c.before, c.after), c.factor);
        recorder.moves.clear();
        Frame({T(0, Phase::Began, {100, 600})});
        Frame({T(0, Phase::Stationary, {100, 600}), T(1, Phase::Began, {100 + c.before, 600})});
        Frame({T(0, Phase::Stationary, {100, 600}), T(1, Phase::Moved, {100 + c.after, 600})});
        ASSERT_FALSE(recorder.moves.empty());
        EXPECT_NEAR(recorder.moves.back().z, (1 - c.factor) * 1.2f, 1e-6) << c.after;
        Frame({T(0, Phase::Ended, {100, 600}), T(1, Phase::Ended, {100 + c.after, 600})});
    }
    // Two fingers on one point: no zoom rather than an infinite one.
    EXPECT_EQ(InputController::PinchZoomFactor(50, 0), 1);
    struct Wheel {
        float clicks, factor;
    };
    // Many clicks in at once still zoom in (halving per five past the fifth); out stays linear.
    for (const Wheel w : {Wheel{1, 0.9f}, Wheel{-2, 1.2f}, Wheel{0.5f, 0.95f}, Wheel{5, 0.5f},
                          Wheel{10, 0.25f}, Wheel{20, 0.0625f}, Wheel{-20, 3}}) {
        EXPECT_FLOAT_EQ(InputController::WheelZoomFactor(w.clicks), w.factor);
        recorder.moves.clear();
        Frame({}, w.clicks);
        ASSERT_EQ(recorder.moves.size(), 1u);
        EXPECT_NEAR(recorder.moves[0].z, (1 - w.factor) * 1.2f, 1e-6);
    }
    EXPECT_EQ(InputController::WheelZoomFactor(NAN), 1);
}

TEST_F(Router, AnOpenDialogTakesTheTouches) {
    bool dialog = true;
    router.blocked = [&] { return dialog; };
    Frame({T(0, Phase::Began, {300, 600})});
    Frame({T(0, Phase::Moved, {320, 600})});
    Frame({T(0, Phase::Ended, {320, 600})});
    Frame({T(1, Phase::Began, {360, 50})});
    Frame({T(1, Phase::Ended, {360, 50})});
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(launches, 0);
    dialog = false;
    Frame({T(1, Phase::Began, {360, 50})});
    Frame({T(1, Phase::Ended, {360, 50})});
    EXPECT_EQ(launches, 1);
}

TEST_F(Router, ButtonRectanglesScaleWithTheInterface) {
    router.uiScale = 2;
    // The launch button is 200 pixels wide now, centred 100 pixels up.
    EXPECT_NE(router.PointCastUI(Vec2{460, 199}), nullptr);
    EXPECT_EQ(router.PointCastUI(Vec2{461, 100}), nullptr);
    EXPECT_NE(router.PointCastUI(Vec2{260, 0}), nullptr);  // edges count
}

TEST_F(Router, UntrackedFingersAndNonFinitePositionsAreIgnored) {
    Frame({T(5, Phase::Began, {300, 600}), T(-1, Phase::Began, {300, 600}),
           T(2, Phase::Began, {NAN, 600})});
    EXPECT_TRUE(recorder.calls.empty());
}

// Platform fingers through the input layer: each gets a slot, an ended finger frees its slot
// for the next one, a sixth finger is not tracked, and the mouse is one more finger.
TEST_F(Router, PlatformFingersArriveInFreedSlots) {
    input::Input input;
    auto frame = [&] {
        input.BeginFrame();
        Frame(input.Touches());
    };
    input.FingerDown(1001, {100, 600});
    input.FingerDown(1002, {200, 600});
    frame();
    input.FingerUp(1001, {100, 600});
    frame();
    input.FingerDown(1003, {300, 600});
    frame();
    for (std::int64_t id = 2000; id < 2004; ++id) input.FingerDown(id, {400, 600});
    frame();
    input.FingerDown(input::Input::kMouseFinger, {500, 600});  // no slot left
    frame();
    const std::vector<std::string> starts = [&] {
        std::vector<std::string> s;
        for (const auto& c : recorder.calls)
            if (c.rfind("start", 0) == 0 || c.rfind("end", 0) == 0) s.push_back(c);
        return s;
    }();
    const std::vector<std::string> expected = {"start 0", "start 1", "end 0",  "start 0",
                                               "start 2", "start 3", "start 4"};
    EXPECT_EQ(starts, expected);
    // Once a slot is free the mouse gets it like any finger.
    recorder.calls.clear();
    input.FingerUp(1002, {200, 600});
    input.FingerUp(input::Input::kMouseFinger, {500, 600});
    frame();
    input.FingerDown(input::Input::kMouseFinger, {500, 610});
    frame();
    EXPECT_NE(std::find(recorder.calls.begin(), recorder.calls.end(), "start 1"),
              recorder.calls.end());
}

}  // namespace
}  // namespace apo::game
