// The Build scene through the real game binary: scripted touches take a pod, a tank and an
// engine from the picker, stack them (they snap onto each other), turn one and back, launch
// through the no-parachute warning, and the hand-off record in the preference store must match
// the golden design. The same again with two fingers holding two parts at once.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "design/part_catalogue.h"
#include "e2e/run_process.h"
#include "platform/engine/node.h"
#include "platform/engine/scene.h"
#include "platform/json/json.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "scenes/build_scene/build.h"
#include "scenes/build_scene/build_scene_view.h"
#include "scenes/build_scene/pick_part_grid.h"
#include "ui/feedback_view.h"

namespace apo {
namespace {

namespace fs = std::filesystem;
using design::Build;
using engine::Vec2;
using engine::Vec3;

// Runs the game; its exit status (its error output goes to the test log on failure).
int RunGame(const std::vector<std::string>& args) {
    const e2e::ProcessResult r = e2e::RunProcess(APOAPSIS_BIN, args);
    if (r.exitCode != 0) ADD_FAILURE() << "apoapsis said:\n" << r.err;
    return r.exitCode;
}

// Where things are on the 720 x 1280 screen of a headless run, from the scene's own layout.
class Screen {
  public:
    Screen() {
        std::string error;
        catalogue_ = design::PartCatalogue::LoadContent("", &error);
        EXPECT_TRUE(catalogue_) << error;
        build_ = std::make_unique<Build>(*catalogue_);
        build_->pickGrid.pickList = design::PickPartGrid::DefaultLists(*catalogue_);
        build_->pickGrid.MakeTabButtons();
        build_->MoveCamera({0, 0, 0});
    }
    // The first part taken dismisses the first-use hint, which moves the camera.
    void AfterFirstPart() {
        const Vec3 basic = build_->settings.camPosBasic;
        build_->camera.position = {basic.x, basic.y, build_->camera.position.z};
        build_->AnchorPicker();
    }
    Vec2 OnPickerPlane(Vec2 p) const {
        const Vec3 s = build_->camera.WorldToScreen(
            {p.x, p.y, build_->camera.position.z + build_->PickerDistance()});
        return {s.x, s.y};
    }
    Vec2 Cell(int column, int row) const {
        return OnPickerPlane(build_->pickGrid.position + Vec2{column + 0.5f, -row - 0.5f});
    }
    Vec2 Tab(std::string_view caption) const {
        for (const auto& b : build_->pickGrid.buttons)
            if (b.caption == caption)
                return OnPickerPlane(build_->pickGrid.position + b.localPosition + b.size * 0.5f);
        ADD_FAILURE() << "no tab " << caption;
        return {};
    }
    int IndexInTab(std::string_view caption, std::string_view part) const {
        for (const auto& list : build_->pickGrid.pickList)
            if (list.name == caption)
                for (std::size_t i = 0; i < list.parts.size(); ++i)
                    if (list.parts[i]->name == part) return static_cast<int>(i);
        ADD_FAILURE() << "no " << part << " on " << caption;
        return 0;
    }
    Vec2 PartCell(std::string_view caption, std::string_view part) const {
        const int i = IndexInTab(caption, part);
        // The picker uses as many rows as the tab's parts need over its columns.
        const auto& g = build_->pickGrid;
        int rows = g.height;
        for (const auto& list : g.pickList)
            if (list.name == caption)
                rows = std::clamp((static_cast<int>(list.parts.size()) + g.width - 1) / g.width, 1,
                                  g.height);
        return Cell(i / rows, i % rows);
    }
    // The touch point that puts the origin of a part taken from the picker at `origin`.
    Vec2 FingerFor(std::string_view part, Vec2 origin) const {
        const auto* d = catalogue_->Find(part);
        const Vec2 offset = Vec2{0, 2} - d->centerOfRotation;
        const Vec2 w = origin - offset;
        const Vec3 s = build_->camera.WorldToScreen({w.x, w.y, 0});
        return {s.x, s.y};
    }
    Vec2 Control(std::string_view name) const {
        for (const auto& box : design::BuildSceneView::Controls(*build_))
            if (box.name == name) {
                Vec2 min, size;
                game::InputController::ColliderRect(box, build_->screenSize, 1, min, size);
                return min + size * 0.5f;
            }
        ADD_FAILURE() << "no control " << name;
        return {};
    }
    // The dialog's confirm button while the no-parachute warning shows.
    static Vec2 ConfirmNoParachute() {
        engine::Scene scene("layout");
        auto* view = scene.CreateNode("Feedback")->AddComponent<game::FeedbackView>();
        view->dialog.ShowWarning("x", {1050, 95}, "发射", nullptr, "取消", nullptr, 275);
        const auto r = view->ConfirmRect();
        return r.min + r.size * 0.5f;
    }

  private:
    std::unique_ptr<design::PartCatalogue> catalogue_;
    std::unique_ptr<Build> build_;
};

class Script {
  public:
    void Down(int frame, int finger, Vec2 p) { Add(frame, "down", finger, p); }
    void Move(int frame, int finger, Vec2 p) { Add(frame, "move", finger, p); }
    void Up(int frame, int finger, Vec2 p) { Add(frame, "up", finger, p); }
    void Tap(int frame, int finger, Vec2 p) {
        Down(frame, finger, p);
        Up(frame + 2, finger, p);
    }
    // A drag in a few steps, so the part is seen on its way.
    void Drag(int frame, int finger, Vec2 from, Vec2 to, int steps = 4) {
        for (int i = 1; i <= steps; ++i)
            Move(frame + 2 * i, finger, from + (to - from) * (float(i) / steps));
    }
    std::string Text() const { return text_.str(); }

  private:
    void Add(int frame, const char* what, int finger, Vec2 p) {
        text_ << frame << " " << what << " " << finger << " " << std::lround(p.x) << " "
              << std::lround(p.y) << "\n";
    }
    std::ostringstream text_;
};

class BuildSceneRun : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("apoapsis-build-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    json::Json RunAndReadLaunch(const Script& script, int frames) {
        const fs::path scriptPath = dir / "touches.txt";
        std::ofstream(scriptPath) << script.Text();
        const int status =
            RunGame({"--headless", "--data-dir", dir.string(), "--scene", "Build", "--script",
                     scriptPath.string(), "--frames", std::to_string(frames)});
        EXPECT_EQ(status, 0);
        auto store =
            prefs::PreferenceStore::Open((dir / prefs::PreferenceStore::kFileName).string());
        EXPECT_TRUE(store);
        if (!store) return {};
        const auto text = store->GetString("ToLaunch");
        EXPECT_TRUE(text.has_value()) << "no launch record";
        auto parsed = json::Parse(text.value_or(""));
        return parsed ? *parsed : json::Json{};
    }
    static json::Json Golden() {
        std::ifstream in(std::string(APOAPSIS_SOURCE_DIR) +
                         "/tests/e2e/build_scene/stacked_rocket.json");
        std::stringstream text;
        text << in.rdbuf();
        auto parsed = json::Parse(text.str());
        EXPECT_TRUE(parsed);
        return parsed ? *parsed : json::Json{};
    }
    fs::path dir;
};

TEST_F(BuildSceneRun, OneFingerStacksTurnsAndLaunches) {
    Screen screen;
    Script s;
    const Vec2 idle{560, 900};
    // Engine, dropped so that its origin lands on (15, 2).
    s.Tap(1, 1, screen.Tab("引擎"));
    const Vec2 engineCell = screen.PartCell("引擎", "EngineLifter");
    s.Down(10, 1, engineCell);
    screen.AfterFirstPart();
    Vec2 to = screen.FingerFor("EngineLifter", {15, 2});
    s.Drag(10, 1, engineCell, to);
    s.Up(30, 1, to);
    // Tank, let go 0.4 units right of the engine: it snaps onto it.
    s.Tap(40, 1, screen.Tab("燃料"));
    const Vec2 tankCell = screen.PartCell("燃料", "TankMedium");
    s.Down(50, 1, tankCell);
    to = screen.FingerFor("TankMedium", {15.4f, 3.6f});
    s.Drag(50, 1, tankCell, to);
    // Turned four times while held (a second finger on the turn button): back as it was.
    for (int i = 0; i < 4; ++i) s.Tap(62 + 5 * i, 2, screen.Control("Rotate Button"));
    s.Up(90, 1, to);
    // Pod, let go 0.3 units left of the tank.
    s.Tap(100, 1, screen.Tab("指令"));
    const Vec2 podCell = screen.PartCell("指令", "PodCapsule");
    s.Down(110, 1, podCell);
    to = screen.FingerFor("PodCapsule", {14.7f, 5.6f});
    s.Drag(110, 1, podCell, to);
    s.Up(130, 1, to);
    // Launch: the rocket has no parachute, so the warning asks first.
    s.Tap(140, 1, screen.Control("Launch Button"));
    s.Tap(170, 1, Screen::ConfirmNoParachute());
    (void)idle;
    EXPECT_EQ(RunAndReadLaunch(s, 200), Golden());
}

TEST_F(BuildSceneRun, TwoFingersHoldTwoPartsAtOnce) {
    Screen screen;
    Script s;
    // Finger 1 takes the engine and keeps it while finger 2 switches tabs and takes a tank.
    s.Tap(1, 1, screen.Tab("引擎"));
    const Vec2 engineCell = screen.PartCell("引擎", "EngineLifter");
    s.Down(10, 1, engineCell);
    screen.AfterFirstPart();
    const Vec2 engineTo = screen.FingerFor("EngineLifter", {15.2f, 2.1f});
    s.Drag(10, 1, engineCell, engineTo);
    s.Tap(22, 2, screen.Tab("燃料"));
    const Vec2 tankCell = screen.PartCell("燃料", "TankMedium");
    s.Down(30, 2, tankCell);
    const Vec2 tankTo = screen.FingerFor("TankMedium", {14.6f, 3.4f});
    s.Drag(30, 2, tankCell, tankTo);
    // Both are held at once here; the engine lands first, then the tank onto it.
    s.Move(44, 1, engineTo);
    s.Up(46, 1, engineTo);
    s.Up(52, 2, tankTo);
    s.Tap(60, 1, screen.Tab("指令"));
    const Vec2 podCell = screen.PartCell("指令", "PodCapsule");
    s.Down(70, 1, podCell);
    const Vec2 podTo = screen.FingerFor("PodCapsule", {15.3f, 5.4f});
    s.Drag(70, 1, podCell, podTo);
    s.Up(90, 1, podTo);
    s.Tap(100, 1, screen.Control("Launch Button"));
    s.Tap(130, 1, Screen::ConfirmNoParachute());
    EXPECT_EQ(RunAndReadLaunch(s, 160), Golden());
}

TEST_F(BuildSceneRun, AnUnreadableDesignFileIsReportedAndTheSceneRuns) {
    const fs::path bad = dir / "bad.json";
    std::ofstream(bad) << "{\"parts\": [";
    EXPECT_EQ(RunGame({"--headless", "--data-dir", dir.string(), "--design", bad.string(),
                       "--frames", "3"}),
              0);
    EXPECT_EQ(e2e::RunProcess(APOAPSIS_BIN, {"--headless", "--data-dir", dir.string(), "--design"})
                  .exitCode,
              2);
}

}  // namespace
}  // namespace apo
