// The build controller driven as the touch router drives it: taking parts from the picker and
// the grid, dropping, turning, undo, loading designs, launching and leaving.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/build_save.h"
#include "design/utility.h"
#include "game/ref.h"
#include "platform/prefs/prefs.h"
#include "scenes/build_scene/build.h"
#include "ui/warning.h"
#include "ui_test_parts.h"

namespace apo::design {
namespace {

using game::Ref;
using game::SceneType;

// Fixture that stands in for the touch router: tests call the touch handlers themselves with
// points already on the build plane, and only OnTouchStay also gets a movement in pixels. Build
// holds plain pointers to the dialog and touch record, which live in the fixture beside it.
class Controller : public ::testing::Test {
  protected:
    // Table-driven tests call this again for each row, so it has to replace what a row changes:
    // the stored preferences, the recorded scene names and the whole Build. The dialog and the
    // touch record are not replaced and carry over from one row to the next.
    void SetUp() override {
        prefs::SetGlobal(prefs::PreferenceStore::InMemory());
        loaded.clear();
        Ref::sceneLoader = [this](std::string_view name) { loaded.emplace_back(name); };
        Ref::currentScene = SceneType::Build;
        Ref::lastScene = SceneType::MainMenu;
        catalogue = testing::StockCatalogue();
        build = std::make_unique<Build>(*catalogue);
        build->pickGrid.pickList = PickPartGrid::DefaultLists(*catalogue);
        build->pickGrid.LoadIcons();
        build->warning = &dialog;
        build->touch = &touch;
        build->MoveCamera({0, 0, 0});
    }
    // The loader is static and captures this fixture, so it must be cleared before the fixture is
    // destroyed; a later scene change would otherwise call into a dead object.
    void TearDown() override { Ref::sceneLoader = nullptr; }

    // The build-plane point that the camera sees over a point of the picker's plane.
    Vec2 OverPicker(Vec2 pickerPoint) const {
        // The picker lies in a plane nearer the camera than the build plane, while the handlers
        // expect build-plane points, so the point is carried along the camera's line of sight.
        // With the picker 11 in front of the camera and the build plane at 22, one unit off the
        // view axis on the picker becomes two on the build plane. The result holds only for the
        // camera's present position.
        const Vec3 cam = build->camera.position;
        return Utility::ToDepth(Vec3(pickerPoint, cam.z + build->PickerDistance()),
                                build->camera.Distance(), cam);
    }
    // Rows count downwards from the picker's top-left corner while y grows upwards, hence the
    // minus: cell (0, 2) has its centre at (0.5, -2.5) from that corner.
    Vec2 CellCentre(int column, int row) const {
        return OverPicker(build->pickGrid.position + Vec2{column + 0.5f, -row - 0.5f});
    }
    // Gives the first tab that lists at least one part of this kind, or -1 when no tab does.
    int TabOf(std::string_view kind) const {
        for (std::size_t i = 0; i < build->pickGrid.pickList.size(); ++i)
            for (const PartData* d : build->pickGrid.pickList[i].parts)
                if (d->kind == kind) return static_cast<int>(i);
        return -1;
    }
    // Takes the part at cell (0, 0) of the tab holding this kind.
    const PartData* TakeFirst(int finger, std::string_view kind) {
        // The tab is chosen by kind but the part by place: what comes back is whatever sits in the
        // first cell of that tab. The finger stays down afterwards, still holding the part, until
        // a test lifts it or something releases it.
        build->pickGrid.SelectPickList(TabOf(kind));
        build->OnTouchStart(finger, CellCentre(0, 0));
        const HoldingPart* h =
            build->holdingParts[finger] ? &*build->holdingParts[finger] : nullptr;
        // Null covers both an empty hand and a touch that missed, so callers assert on it before
        // using the held part.
        return h && h->part ? h->part->partData : nullptr;
    }
    // Puts an upright part straight on the grid without a finger or the picker. The placement can
    // be taken back by Undo, which some tests rely on.
    void Place(std::string_view name, Vec2 at) {
        build->buildGrid.PlacePart(
            std::make_unique<PlacedPart>(nullptr, at, Orientation{}, catalogue->Find(name)), true);
    }
    // Moves a finger so that its held part's origin would land at `origin`, then lifts it.
    void DropAt(int finger, Vec2 origin) {
        // A held part's origin is the finger plus holdingOffset, so the finger goes to the origin
        // minus the offset. With an offset of (0, 1), an origin wanted at (10, 3) needs the finger
        // at (10, 2).
        const Vec2 touchPos = origin - build->holdingParts[finger]->holdingOffset;
        build->OnTouchStay(finger, touchPos, {0, 0});
        build->OnTouchEnd(finger, touchPos);
    }

    // Scene names in the order they were requested. Tests compare the whole list, so a scene
    // loaded twice fails as surely as a wrong one.
    std::vector<std::string> loaded;
    std::unique_ptr<PartCatalogue> catalogue;
    std::unique_ptr<Build> build;
    game::Warning dialog;
    game::Touch touch;
};

TEST_F(Controller, APartFromThePickerHangsItsPivotTwoUnitsAboveTheFinger) {
    const PartData* pod = TakeFirst(0, "pod");
    ASSERT_NE(pod, nullptr);
    const HoldingPart& h = *build->holdingParts[0];
    // holdingOffset runs from the finger to the part's origin, and adding the pivot gives the way
    // from finger to pivot. A pivot at (0, 1) would thus need an offset of (0, 1) to hang two
    // units up. The part is upright, so the pivot needs no turning first.
    EXPECT_EQ(h.holdingOffset.x + pod->centerOfRotation.x, 0);
    EXPECT_EQ(h.holdingOffset.y + pod->centerOfRotation.y, 2);
    EXPECT_TRUE(build->IsHolding(0));
    EXPECT_EQ(build->description.partName, pod->displayName);
}

TEST_F(Controller, FiveFingersHoldFivePartsAndARotateTurnsThemAll) {
    // All five fingers take from the same cell: taking a part does not use up the picker's entry.
    for (int f = 0; f < 5; ++f) ASSERT_NE(TakeFirst(f, "tank"), nullptr);
    // Each pivot stays where it was on screen and relative to its finger.
    std::vector<Vec2> pivots, fromFinger;
    for (int f = 0; f < 5; ++f) {
        pivots.push_back(*build->HeldPivot(f));
        const auto& h = *build->holdingParts[f];
        // The pivot is passed through the orientation because the offset alone has to change in a
        // turn. With a pivot at (0, 1) and an offset of (0, 1) the sum is (0, 2); a quarter turn
        // clockwise sends the pivot to (1, 0), so the offset must become (-1, 2) to keep that sum.
        fromFinger.push_back(h.holdingOffset +
                             h.part->orientation.Apply(h.part->partData->centerOfRotation));
    }
    build->Rotate90();
    for (int f = 0; f < 5; ++f) {
        const auto& h = *build->holdingParts[f];
        EXPECT_EQ(h.part->orientation.z, -90) << f;
        const Vec2 pivot = *build->HeldPivot(f);
        EXPECT_NEAR(pivot.x, pivots[f].x, 1e-5);
        EXPECT_NEAR(pivot.y, pivots[f].y, 1e-5);
        const Vec2 ff =
            h.holdingOffset + h.part->orientation.Apply(h.part->partData->centerOfRotation);
        EXPECT_NEAR(ff.x, fromFinger[f].x, 1e-5);
        EXPECT_NEAR(ff.y, fromFinger[f].y, 1e-5);
    }
    // The picker itself is unturned: parts were held.
    EXPECT_EQ(build->pickGrid.orientation.z, 0);
}

TEST_F(Controller, TurningThePickerTurnsTheNextPartTaken) {
    // With nothing held and nothing selected, the turn goes to the picker, and a part taken later
    // starts with the picker's orientation.
    build->Rotate90();
    EXPECT_EQ(build->pickGrid.orientation.z, -90);
    ASSERT_NE(TakeFirst(0, "tank"), nullptr);
    EXPECT_EQ(build->holdingParts[0]->part->orientation.z, -90);
}

TEST_F(Controller, ATappedPartIsSelectedAndTheButtonsTurnItAboutItsPivot) {
    Place("TankMedium", {10, 1.5f});
    Place("EngineLifter", {10, 0});
    const PartData* tank = catalogue->Find("TankMedium");
    const Vec2 centre = Vec2{10, 1.5f} + tank->centerOfRotation;
    // A drag is not a tap: nothing is selected.
    build->OnTouchStart(0, centre);
    // Three units of movement before the lift make this a drag, although it starts on the same
    // point as the tap further down.
    build->OnTouchStay(0, centre + Vec2{0, 3}, {0, 0});
    build->OnTouchEnd(0, centre + Vec2{0, 3});
    EXPECT_EQ(build->Selected(), nullptr);
    // Takes the drag back so that the tank is at its first place again and the tap below, aimed at
    // the old centre, can hit it.
    build->Undo();
    ASSERT_EQ(build->buildGrid.parts.size(), 2u);

    build->OnTouchStart(0, centre);
    build->OnTouchEnd(0, centre);
    const PlacedPart* selected = build->Selected();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->partData, tank);
    // A tap also lifts the part and sets it down, so its position is checked to be exactly where
    // it was placed.
    EXPECT_EQ(selected->position.x, 10);
    EXPECT_EQ(selected->position.y, 1.5f);

    // Flipping keeps the pivot and leaves the picker alone.
    const Vec2 pivot = selected->position + selected->orientation.Apply(tank->centerOfRotation);
    build->FlipX();
    EXPECT_EQ(selected->orientation.x, -1);
    const Vec2 after = selected->position + selected->orientation.Apply(tank->centerOfRotation);
    // Half a unit of slack, the size of one correction step, is allowed for the pivot here, unlike
    // the held parts above, whose pivots must match to 1e-5.
    EXPECT_NEAR(after.x, pivot.x, 0.5f);
    EXPECT_NEAR(after.y, pivot.y, 0.5f);
    EXPECT_EQ(build->pickGrid.orientation.x, 1);
    // Undo brings the unflipped part back and lets the selection go.
    build->Undo();
    EXPECT_EQ(build->Selected(), nullptr);
    bool unflipped = false;
    // The pointer from before is not used after the undo, which may have replaced the parts; the
    // tank is looked up in the grid again by its part data.
    for (const auto& p : build->buildGrid.parts)
        if (p->partData == tank) unflipped = p->orientation.x == 1;
    EXPECT_TRUE(unflipped);
    // With nothing selected the buttons turn the picker, as before.
    build->Rotate90();
    EXPECT_EQ(build->pickGrid.orientation.z, -90);
}

TEST_F(Controller, TheFirstHintDoesNotMoveTheViewUnderAPartLiftedOffTheGrid) {
    Place("TankMedium", {4, 1.5f});
    build->dragAndDropInstruction.visible = true;
    const Vec3 before = build->camera.position;
    const Vec2 centre = Vec2{4, 1.5f} + catalogue->Find("TankMedium")->centerOfRotation;
    build->OnTouchStart(0, centre);
    build->OnTouchEnd(0, centre);
    EXPECT_FALSE(build->dragAndDropInstruction.visible);
    // The finger's build-plane point depends on the camera. If the view jumped between touch and
    // lift, the part would be set down elsewhere and the tap would no longer select it in place.
    EXPECT_EQ(build->camera.position.x, before.x);
    EXPECT_EQ(build->camera.position.y, before.y);
    ASSERT_NE(build->Selected(), nullptr);
    EXPECT_EQ(build->Selected()->position.x, 4);
    // From the picker the first part still brings the view to the build area.
    build->dragAndDropInstruction.visible = true;
    // Far from the build area, so that a jump of the view cannot be missed. TakeFirst works out
    // its touch point from this camera, so the touch still hits the cell.
    build->camera.position = {-40, -40, before.z};
    ASSERT_NE(TakeFirst(1, "tank"), nullptr);
    EXPECT_EQ(build->camera.position.x, build->settings.camPosBasic.x);
}

TEST_F(Controller, ASelectedPartDoesNotTurnIntoItsNeighbours) {
    // A tall tank (x 9..11, y 0..4, pivot at (10, 2)); turned, it would span x 8..12, y 1..3,
    // through the small tank beside it at x 11.75..13.75 (too far to attach to).
    Place("TankLarge", {10, 0});
    Place("TankSmall", {12.75f, 1.5f});
    const Vec2 centre{10, 2};
    build->OnTouchStart(0, centre);
    build->OnTouchEnd(0, centre);
    const PlacedPart* selected = build->Selected();
    ASSERT_NE(selected, nullptr);
    ASSERT_EQ(selected->partData, catalogue->Find("TankLarge"));
    EXPECT_EQ(selected->position.x, 10);
    // Counted before the attempt: a refused turn must not leave an undo step that changes nothing.
    const std::size_t undos = build->buildGrid.undoSaves.size();
    EXPECT_FALSE(build->TurnSelected(&Orientation::Rotate90));
    EXPECT_EQ(selected->orientation.z, 0);
    // A turn about the pivot moves the origin as well as the angle: the pivot is (0, 2) from the
    // origin, a quarter turn clockwise makes that (2, 0), and the origin would go from (10, 0) to
    // (8, 2). A refusal has to leave both as they were.
    EXPECT_EQ(selected->position.y, 0);
    EXPECT_EQ(build->buildGrid.undoSaves.size(), undos);
    // With the neighbour gone it turns about its pivot: 4 wide, 2 high around (10, 2).
    for (const auto& p : build->buildGrid.parts)
        if (p.get() != selected) {
            build->buildGrid.RemovePart(p.get());
            // Removing a part changes the list being walked, so the loop must end here.
            break;
        }
    EXPECT_TRUE(build->TurnSelected(&Orientation::Rotate90));
    EXPECT_EQ(selected->orientation.z, -90);
    Vec2 lo, hi;
    PartList one;
    // The bounds are taken over a list that owns its parts, so a copy goes in and the grid keeps
    // the original.
    one.push_back(selected->CopyWithoutIcon());
    // Both bounds start on a corner of the part itself, so the start cannot widen the result:
    // local (-1, 0) turns to (0, 1), which from the origin (8, 2) is (8, 3).
    lo = hi = one[0]->GetWorldPosition({-1, 0});
    PartGrid::GetMinMax(one, lo, hi);
    EXPECT_FLOAT_EQ(lo.x, 8);
    EXPECT_FLOAT_EQ(hi.x, 12);
    EXPECT_FLOAT_EQ(lo.y, 1);
    EXPECT_FLOAT_EQ(hi.y, 3);
}

TEST_F(Controller, MirroredSymmetricPartsAreNormalised) {
    ASSERT_NE(TakeFirst(0, "tank"), nullptr);
    // The check below means something only for a part marked as symmetric, which looks the same
    // mirrored; without this line a catalogue change could make the test fail for the wrong
    // reason.
    ASSERT_TRUE(build->holdingParts[0]->part->partData->simX);
    build->FlipX();
    // Local -x points to screen +x after the mirror: put back.
    const Vec2 v = build->holdingParts[0]->part->orientation.Apply(Vec2{-1, 0});
    EXPECT_EQ(v.x, -1);
}

TEST_F(Controller, DropsLandInsideTheAreaAndAreDiscardedOutsideOrOverThePicker) {
    struct Case {
        const char* name;
        float pivotX;
        bool lands;
    };
    // The engine's pivot is on its origin's vertical; the grid's left edge is x = 0.
    const Case cases[] = {{"0.4 left lands", -0.4f, true},
                          {"0.6 left is discarded", -0.6f, false},
                          {"inside", 18, true}};
    for (const Case& c : cases) {
        SetUp();
        build->roundStrength = 1;  // a fast drag: the part is seen where the finger has it
        const PartData* engine = TakeFirst(0, "engine");
        ASSERT_NE(engine, nullptr);
        // The case gives the pivot's x while DropAt wants the origin's, so the pivot's offset is
        // subtracted. The two outer cases lie either side of half a unit beyond the left edge.
        DropAt(0, Vec2{c.pivotX - engine->centerOfRotation.x, 3});
        EXPECT_EQ(build->buildGrid.parts.size(), c.lands ? 1u : 0u) << c.name;
        // The finger is emptied whether the part landed or was discarded.
        EXPECT_FALSE(build->holdingParts[0].has_value()) << c.name;
        if (c.lands) {
            // Pulled inside: the leftmost area edge is on the grid.
            const auto& placed = *build->buildGrid.parts[0];
            // The area's start is relative to the origin: one starting at -1 needs the origin at x
            // 1 or more.
            EXPECT_GE(placed.position.x + engine->areas[0].start.x, 0) << c.name;
        }
    }
    // A drop back over the picker discards the part, wherever the grid is.
    SetUp();
    ASSERT_NE(TakeFirst(0, "engine"), nullptr);
    const Vec2 overPicker = CellCentre(0, 2);
    // The pivot hangs two units above the finger, so the finger goes two below the cell to bring
    // the pivot over the picker. No stay comes first: the lift's own point decides.
    build->OnTouchEnd(0, overPicker - Vec2{0, 2});
    EXPECT_TRUE(build->buildGrid.parts.empty());
}

TEST_F(Controller, DropsLandOnTheCorrectedPositionNotTheSmoothedOne) {
    build->roundStrength = 1;  // the part follows the finger exactly while dragged
    ASSERT_NE(TakeFirst(0, "tank"), nullptr);
    // Rounding is to half units: 18.2 and 4.1 doubled are 36.4 and 8.2, which round to 36 and 8
    // and give (18, 4), although the part was shown at the finger's exact place.
    DropAt(0, {18.2f, 4.1f});
    ASSERT_EQ(build->buildGrid.parts.size(), 1u);
    EXPECT_EQ(build->buildGrid.parts[0]->position.x, 18);
    EXPECT_EQ(build->buildGrid.parts[0]->position.y, 4);
}

TEST_F(Controller, DraggedPartsGlideOntoTheirCorrectedPositionAsTheFingerStops) {
    ASSERT_NE(TakeFirst(0, "tank"), nullptr);
    const Vec2 origin{18.2f, 4.1f};
    const Vec2 touchPos = origin - build->holdingParts[0]->holdingOffset;
    build->roundStrength = 1;
    // With no time passing, the strength stays at 1 and the icon is shown uncorrected; only the
    // second stay lets it decay.
    build->deltaTime = 0;
    build->OnTouchStay(0, touchPos, {0, 0});
    EXPECT_NEAR(build->holdingParts[0]->part->partIcon->position.x, origin.x, 1e-5);
    // A still finger for a second: the strength decays to 0 and the part sits corrected.
    build->deltaTime = 1;
    build->OnTouchStay(0, touchPos, {0, 0});
    EXPECT_EQ(build->roundStrength, 0);
    EXPECT_EQ(build->holdingParts[0]->part->partIcon->position.x, 18);
    EXPECT_EQ(build->holdingParts[0]->part->partIcon->position.y, 4);
}

TEST_F(Controller, AFingerOnEmptySpacePansTheView) {
    const Vec3 before = build->camera.position;
    // The finger moved 100 pixels right: the view follows it, the camera goes left.
    build->OnTouchStart(0, {10, 5});
    // The touch point stays the same on purpose: the pan follows the pixel movement alone. Its
    // sign is that of the camera's move, opposite to the finger's.
    build->OnTouchStay(0, {10, 5}, {-100, 0});
    // At 50 pixels per unit, for example, 100 pixels would be two units; the scale is taken at the
    // camera's distance from the build plane.
    const float unitsPer100 = 100 / build->camera.PixelsPerUnit(build->camera.Distance());
    EXPECT_NEAR(build->camera.position.x, before.x - unitsPer100, 1e-3);
    EXPECT_EQ(build->camera.position.y, before.y);
}

TEST_F(Controller, UndoWhileHoldingAPartLiftedOffTheGridKeepsOneCopy) {
    Place("TankMedium", {10, 4});
    build->OnTouchStart(0, {10, 5});
    ASSERT_TRUE(build->IsHolding(0));
    // The lifted part has already left the grid, so only the finger has it. Undo puts it back, and
    // a finger that kept its copy would add a second one when lifted.
    ASSERT_TRUE(build->buildGrid.parts.empty());
    build->Undo();
    // The undo brought the part back; the finger let go of its copy and does nothing more.
    EXPECT_EQ(build->buildGrid.parts.size(), 1u);
    EXPECT_FALSE(build->holdingParts[0].has_value());
    const Vec3 camera = build->camera.position;
    // The movement of 50 pixels is there to show that a finger emptied by the undo does not turn
    // into one that pans the view.
    build->OnTouchStay(0, {12, 5}, {50, 0});
    build->OnTouchEnd(0, {12, 5});
    EXPECT_EQ(build->buildGrid.parts.size(), 1u);
    EXPECT_EQ(build->camera.position.x, camera.x);
}

TEST_F(Controller, UndoKeepsAPartTakenFromThePicker) {
    Place("TankMedium", {10, 4});
    ASSERT_NE(TakeFirst(1, "engine"), nullptr);
    // Taking from the picker is not an undo step, so this reverses the placement before it. The
    // held engine was never on the grid and cannot be doubled by the undo, so the finger keeps it.
    build->Undo();
    EXPECT_TRUE(build->buildGrid.parts.empty());
    EXPECT_TRUE(build->IsHolding(1));
}

TEST_F(Controller, LoadingADesignReleasesHeldParts) {
    ASSERT_NE(TakeFirst(0, "tank"), nullptr);
    ASSERT_NE(TakeFirst(1, "engine"), nullptr);
    std::string error;
    ASSERT_TRUE(build->LoadSaveText(
        R"({"saveName":"x","cameraPosition":{"x":10,"y":5,"z":-20},"parts":[{"partName":"PodCapsule","position":{"x":10,"y":3},"orientation":{"x":1,"y":1,"z":0}}],"rotation":0})",
        &error))
        << error;
    EXPECT_FALSE(build->holdingParts[0].has_value());
    EXPECT_FALSE(build->holdingParts[1].has_value());
    // Both fingers are still down when the design arrives; lifting them must not drop their old
    // parts into it, so the count stays at the design's one part.
    build->OnTouchEnd(0, {10, 10});
    build->OnTouchEnd(1, {12, 10});
    ASSERT_EQ(build->buildGrid.parts.size(), 1u);
    EXPECT_EQ(build->camera.position.x, 10);
}

TEST_F(Controller, AnUnreadableDesignChangesNothing) {
    Place("TankMedium", {10, 4});
    // The third text is well-formed JSON and has to be refused for its content, not by the JSON
    // parser.
    for (const char* text :
         {"", "{", R"({"parts":[{"partName":"TankMedium","position":{"x":1e30,"y":0}}]})"}) {
        std::string error;
        EXPECT_FALSE(build->LoadSaveText(text, &error)) << text;
        EXPECT_FALSE(error.empty());
        // The old part must survive, so the grid may be changed only once the new design has been
        // accepted.
        EXPECT_EQ(build->buildGrid.parts.size(), 1u);
    }
}

TEST_F(Controller, ATouchOnAPickerTabMarksTheFingerAsOnTheInterface) {
    // SetUp loads the icons but makes no tab buttons, so the test has to make them before it can
    // touch one.
    build->pickGrid.MakeTabButtons();
    const auto& tab = build->pickGrid.buttons.back();
    // A tab's position is a corner measured from the picker's own position, so half its size leads
    // to its middle.
    const Vec2 at = OverPicker(build->pickGrid.position + tab.localPosition + tab.size * 0.5f);
    build->OnTouchStart(2, at);
    EXPECT_EQ(touch.touchesInfo[2].touchState, game::Touch::TouchState::OnUI);
    EXPECT_EQ(touch.touchesInfo[2].touchDownButton, tab.name);
    // A press on a tab must not also pick up a part lying behind it.
    EXPECT_FALSE(build->holdingParts[2].has_value());
}

// ------------------------------------------------------------------------- launch and leaving

struct Rocket {
    const char* name;
    std::vector<std::pair<const char*, Vec2>> parts;
    const char* text;  // the warning, or nullptr for a launch without one
    float width, height;
    const char* cancel;
};

// One warning shows at a time, the first that applies: the first rocket has neither capsule nor
// parachute and gets the capsule text, and the one that is too weak and lacks a parachute gets the
// weakness text.
TEST_F(Controller, LaunchWarningsComeInTheirOrderWithTheirTexts) {
    // In the stacked rows each y is where the part beneath ends: the engine takes 1.5 and the
    // medium tank 2, so the capsule goes at 3.5 and the parachute at 5. Changing one height means
    // moving everything above it.
    const Rocket rockets[] = {
        {"no capsule, too weak too",
         {{"TankLarge", {10, 2}}},
         "你的火箭没有太空舱，将无法控制",
         1200,
         175,
         "取消发射"},
        {"no capsule",
         {{"EngineLifter", {10, 0}}, {"TankMedium", {10, 1.5f}}},
         "你的火箭没有太空舱，将无法控制",
         1200,
         175,
         "取消发射"},
        {"too weak, no parachute either",
         {{"EngineVacuum", {10, 0}}, {"TankLarge", {10, 1.5f}}, {"PodCapsule", {10, 5.5f}}},
         "你的引擎不够强大，无法举起火箭\r\n\r\n要么使用更强大的发动机，要么减少火箭的质量",
         1220,
         395,
         "取消"},
        {"a tank off to the side, not joined to the capsule",
         {{"EngineLifter", {10, 0}},
          {"TankMedium", {10, 1.5f}},
          {"PodCapsule", {10, 3.5f}},
          {"Parachute", {10, 5}},
          {"TankMedium", {4, 3}}},
         "有零件没有连接到太空舱，发射时会脱落\r\n\r\n它们在编辑区中标为红色",
         1200,
         300,
         "取消"},
        {"no engine and none needed, no parachute",
         {{"TankMedium", {10, 0}}, {"PodCapsule", {10, 2}}},
         "你的火箭没有降落伞",
         1050,
         95,
         "取消"},
        {"no parachute",
         {{"EngineLifter", {10, 0}}, {"TankMedium", {10, 1.5f}}, {"PodCapsule", {10, 3.5f}}},
         "你的火箭没有降落伞",
         1050,
         95,
         "取消"},
        {"ready",
         {{"EngineLifter", {10, 0}},
          {"TankMedium", {10, 1.5f}},
          {"PodCapsule", {10, 3.5f}},
          {"Parachute", {10, 5}}},
         nullptr,
         0,
         0,
         nullptr},
    };
    for (const Rocket& r : rockets) {
        SetUp();
        for (const auto& [name, at] : r.parts) Place(name, at);
        build->Launch();  // no scene timers here: runs at once
        if (!r.text) {
            // The dialog is the one the earlier rows used, so this also needs their warnings to
            // have closed on confirming.
            EXPECT_FALSE(dialog.Visible()) << r.name;
            EXPECT_EQ(loaded, std::vector<std::string>{"Game"}) << r.name;
            continue;
        }
        ASSERT_TRUE(dialog.Visible()) << r.name;
        EXPECT_EQ(dialog.WarningText(), r.text) << r.name;
        EXPECT_EQ(dialog.WindowSize().x, r.width) << r.name;
        EXPECT_EQ(dialog.WindowSize().y, r.height) << r.name;
        EXPECT_EQ(dialog.ConfirmText(), "发射") << r.name;
        EXPECT_EQ(dialog.CancelText(), r.cancel) << r.name;
        EXPECT_EQ(dialog.ButtonSize(), 275) << r.name;
        // While the question is open, no scene may have been requested yet.
        EXPECT_TRUE(loaded.empty()) << r.name;
        // Launching anyway hands the design over.
        dialog.ConfirmAction();
        EXPECT_EQ(loaded, std::vector<std::string>{"Game"}) << r.name;
    }
}

TEST_F(Controller, LaunchWithAnEmptyGridDoesNothing) {
    build->Launch();
    EXPECT_FALSE(dialog.Visible());
    EXPECT_TRUE(loaded.empty());
    // SetUp gave the test a fresh store, so a design found here could only have come from this
    // launch.
    EXPECT_FALSE(Ref::FileExists(saving::SaveKey::ToLaunch));
}

TEST_F(Controller, TheHandOffWritesTheActiveDesign) {
    Place("EngineLifter", {10, 0});
    Place("TankMedium", {10, 1.5f});
    // Called directly, past the checks in Launch, because this design has no capsule and would
    // bring up a warning.
    build->GoForLaunch();
    std::string error;
    // Read back through the same parser that designs use, so the test covers the stored text and
    // not just the objects in memory.
    auto save = BuildSave::Parse(Ref::LoadJsonString(saving::SaveKey::ToLaunch), &error);
    ASSERT_TRUE(save) << error;
    EXPECT_EQ(save->saveName, "To Launch");
    EXPECT_EQ(save->rotation, 0);
    ASSERT_EQ(save->parts.size(), 2u);
    EXPECT_EQ(save->parts[1].partName, "TankMedium");
    EXPECT_EQ(save->parts[1].position.y, 1.5f);
    EXPECT_EQ(save->cameraPosition.z, build->camera.position.z);
}

TEST_F(Controller, LeavingAnEmptyGridAsksNothing) {
    build->ExitBuildScene();
    EXPECT_FALSE(dialog.Visible());
    EXPECT_EQ(loaded, std::vector<std::string>{"MainMenu"});
}

TEST_F(Controller, LeavingWithPartsAsksFirst) {
    Place("TankMedium", {10, 4});
    build->ExitBuildScene();
    ASSERT_TRUE(dialog.Visible());
    EXPECT_EQ(dialog.WarningText(), "你确定要离开?\r\n所有未保存的构建进度都将丢失");
    EXPECT_EQ(dialog.ConfirmText(), "离开");
    EXPECT_EQ(dialog.CancelText(), "取消");
    EXPECT_EQ(dialog.ButtonSize(), 160);
    // Cancelling must leave the player in the build scene, with no scene requested.
    dialog.CancelAction();
    EXPECT_TRUE(loaded.empty());
}

TEST_F(Controller, LeavingGoesBackToAFlightThatCanBeResumed) {
    Ref::lastScene = SceneType::Game;
    // Exit looks at the saved flight as well as the last scene: a main vessel id of 3 can be
    // resumed, while -1 below leads to the main menu even though the last scene was the game.
    Ref::SaveJsonString(R"({"mainVesselId":3})", saving::SaveKey::PersistantGameSave);
    build->Exit();
    EXPECT_EQ(loaded, std::vector<std::string>{"Game"});
    EXPECT_EQ(Ref::lastScene, SceneType::MainMenu);
    loaded.clear();
    // The first exit set this to MainMenu, so it has to be put back for the second half to test
    // the saved id and not the last scene.
    Ref::lastScene = SceneType::Game;
    Ref::SaveJsonString(R"({"mainVesselId":-1})", saving::SaveKey::PersistantGameSave);
    build->Exit();
    EXPECT_EQ(loaded, std::vector<std::string>{"MainMenu"});
}

TEST_F(Controller, ZoomStaysWithinItsLimits) {
    build->MoveCamera({0, 0, 0.99f});
    EXPECT_EQ(build->camera.Distance(), build->settings.minZoom);
    build->MoveCamera({0, 0, -100});
    EXPECT_EQ(build->camera.Distance(), build->settings.maxZoomFull);
    // A zoom that is not a number must leave the distance where the step before put it. NaN
    // compares false with everything, so limits written as plain comparisons may let it through.
    build->MoveCamera({1e9f, -1e9f, NAN});
    EXPECT_EQ(build->camera.Distance(), build->settings.maxZoomFull);
    // The same far move with a finite zoom: x stops at the grid's right edge and y at the ground.
    build->MoveCamera({1e9f, -1e9f, 0});
    EXPECT_EQ(build->camera.position.x, build->buildGrid.width());
    EXPECT_EQ(build->camera.position.y, 0);
}

}  // namespace
}  // namespace apo::design
