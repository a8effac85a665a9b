// The flight scene's craft handling through its controller: switching to a dropped stage and
// back, recovering a landed capsule (its summary, the rating invitation, the save without a main
// craft afterwards) and destroying the selected craft through the dialog.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "design/utility.h"
#include "flight/flight_world.h"
#include "flight/vessel_lifecycle.h"
#include "game/ref.h"
#include "game/settings.h"
#include "parts/fleet.h"
#include "parts/vessel.h"
#include "platform/app/run_options.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/input/input.h"
#include "platform/json/json.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "scenes/flight_scene/controller.h"
#include "scenes/flight_scene/flight_scene.h"
#include "scenes/flight_scene/flight_scene_harness.h"
#include "ui/msg_controller.h"
#include "ui/warning.h"

namespace apo::game {
namespace {

using orbits::Double3;

// Calls the controller's craft commands directly and checks the main and selected craft, the fleet
// and the dialog. Launch connects the dialog and starts a design; DropStage then splits the craft
// so there is a second one to switch to, destroy or clear away. Commands that remove a craft may
// only open a dialog or panel, and the test answers it through ConfirmAction, CancelAction or
// CompleteRecovery. The fleet owns the craft, so a raw pointer to one must not be used after its
// removal.
class CraftHandling : public FlightSceneHarness {
  protected:
    void Launch(const std::string& design) {
        Ref::warning = &dialog;
        // The qualified name is needed: this Launch hides the harness's, and a plain call would
        // recurse. Design turns the file name into the design's text.
        FlightSceneHarness::Launch(Design(design));
        ASSERT_TRUE(controller->HasMainVessel());
    }
    Double3 Where(parts::Vessel* v) {
        return controller->World()->FlightOf(v)->GetGlobalPosition();
    }
    // Stages the orbiter on the pad and lets both pieces settle; returns the dropped stage.
    parts::Vessel* DropStage() {
        // The craft rests on the pad before staging, and the longer wait after it lets both pieces
        // come to rest, so that later position checks measure the switch and not the fall.
        Frames(30);
        controller->ActivateStage();  // engines (the throttle is off)
        controller->ActivateStage();  // the separator
        Frames(150);
        for (const auto& v : controller->World()->GetFleet().Vessels())
            if (v.get() != State().mainVessel) return v.get();
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded and
        // null returned; callers stop on null.
        ADD_FAILURE() << "no stage dropped";
        return nullptr;
    }

    Warning dialog;
};

TEST_F(CraftHandling, SwitchingToADroppedStageAndBackKeepsBothWhereTheyAre) {
    Launch("orbiter.json");
    parts::Vessel* stage = DropStage();
    if (!stage) return;
    parts::Vessel* capsule = State().mainVessel;  // the piece with the capsule flies on
    // Both later checks compare with these first positions, so drift from the two switches would
    // add up.
    const Double3 capsuleAt = Where(capsule), stageAt = Where(stage);
    EXPECT_FALSE(controller->vesselButtons.switchWanted);
    controller->SelectVessel(stage);  // a tap on one of its parts
    EXPECT_TRUE(controller->vesselButtons.switchWanted);
    controller->SwitchVessel();
    EXPECT_EQ(State().mainVessel, stage);
    // The former main craft becomes the selection, which is why the second SwitchVessel needs no
    // new SelectVessel.
    EXPECT_EQ(State().selectedVessel, capsule);
    EXPECT_TRUE(controller->vesselButtons.switchWanted) << "switching back is offered";
    Frames(20);
    EXPECT_LT((Where(capsule) - capsuleAt).magnitude2d(), 1.0);
    EXPECT_LT((Where(stage) - stageAt).magnitude2d(), 1.0);
    controller->SwitchVessel();
    EXPECT_EQ(State().mainVessel, capsule);
    Frames(20);
    EXPECT_LT((Where(capsule) - capsuleAt).magnitude2d(), 1.0);
    EXPECT_LT((Where(stage) - stageAt).magnitude2d(), 1.0);
    EXPECT_EQ(controller->World()->GetFleet().Vessels().size(), 2u);
}

TEST_F(CraftHandling, DestroyingTheSelectedCraftAsksFirst) {
    Launch("orbiter.json");
    parts::Vessel* stage = DropStage();
    if (!stage) return;
    controller->SelectVessel(stage);
    // This only asks; the craft stays in the fleet until the dialog is confirmed.
    controller->DestroySelectedVessel();
    ASSERT_TRUE(dialog.Visible());
    EXPECT_EQ(dialog.WarningText(), "您确定要销毁选定的火箭吗?");
    EXPECT_EQ(dialog.ConfirmText(), "销毁");
    EXPECT_EQ(dialog.ButtonSize(), 160);
    EXPECT_TRUE(controller->controlPadHidden);
    dialog.CancelAction();
    EXPECT_FALSE(controller->controlPadHidden);
    EXPECT_EQ(controller->World()->GetFleet().Vessels().size(), 2u);
    // Cancelling kept the selection, so the question can be asked again without selecting anew.
    controller->DestroySelectedVessel();
    dialog.ConfirmAction();
    EXPECT_EQ(controller->World()->GetFleet().Vessels().size(), 1u);
    // With the stage gone, nothing is left to offer for destruction.
    EXPECT_FALSE(controller->vesselButtons.destroyPossible);
}

TEST_F(CraftHandling, RecoveringTheLandedCapsuleListsItsMilestonesAndEndsTheFlight) {
    Launch("hopper.json");
    Frames(60);
    EXPECT_TRUE(controller->vesselButtons.recoverPossible);
    parts::Vessel* capsule = State().mainVessel;
    // The milestones are written straight into the craft instead of being flown. Of the three
    // heights the summary must list the greatest alone.
    capsule->vesselAchievements = {"到达5公里高度.", "到达10公里高度.", "到达15公里高度.",
                                   "越过卡曼线，离开大气层/到达太空.", "Reached low Earth orbit."};
    controller->StartRecovery();
    ASSERT_TRUE(controller->recoveryPanel.shown);
    EXPECT_EQ(controller->recoveryPanel.title, "完成任务");
    const std::string& listed = controller->recoveryPanel.summary.columns[0];
    EXPECT_NE(listed.find("- 到达15公里高度."), std::string::npos);
    EXPECT_NE(listed.find("- Reached low Earth orbit."), std::string::npos);
    // The 5 km text is not part of the 15 km one, because the number directly follows the same
    // opening words, so a plain search can tell them apart.
    EXPECT_EQ(listed.find("到达5公里高度."), std::string::npos);
    EXPECT_EQ(listed.find("到达10公里高度."), std::string::npos);
    EXPECT_TRUE(controller->controlPadHidden);

    // Reaching orbit invites a rating first; the craft stays until the next "complete".
    controller->CompleteRecovery();
    ASSERT_TRUE(dialog.Visible());
    EXPECT_EQ(dialog.ConfirmText(), "评价");
    EXPECT_EQ(dialog.ButtonSize(), 220);
    // The flag is already saved when the invitation appears, not when it is answered. That is why
    // the second CompleteRecovery goes through without asking, even after a cancel.
    EXPECT_TRUE(saving::LoadSetting(saving::SettingKey::askedToRate1));
    EXPECT_EQ(State().mainVessel, capsule);
    dialog.CancelAction();
    EXPECT_TRUE(controller->recoveryPanel.shown) << "cancel reopens the summary";

    // This call removes the capsule, so the pointer above is dead from here on.
    controller->CompleteRecovery();
    EXPECT_FALSE(dialog.Visible());
    EXPECT_EQ(State().mainVessel, nullptr);
    EXPECT_TRUE(controller->World()->GetFleet().Vessels().empty());
    const auto save = json::Json::parse(Ref::LoadJsonString(saving::SaveKey::PersistantGameSave));
    // The fallback is 0, so a save without the key fails too: -1 must really have been written.
    EXPECT_EQ(json::GetInt(save, "mainVesselId", 0), -1) << "nothing left to resume";
}

TEST_F(CraftHandling, ClearingDebrisAsksAndKeepsTheCapsule) {
    Launch("orbiter.json");
    if (!DropStage()) return;
    parts::Vessel* capsule = State().mainVessel;
    controller->AskEliminateDebris();
    ASSERT_TRUE(dialog.Visible());
    // The expected text goes through SplitLines as well, since the dialog holds the divided form
    // and not the raw "//".
    EXPECT_EQ(
        dialog.WarningText(),
        design::Utility::SplitLines("你确定要清除碎片吗？//这将摧毁所有没有胶囊或探测器的火箭"));
    EXPECT_EQ(dialog.ConfirmText(), "清除碎片");
    EXPECT_EQ(dialog.WindowSize().x, 1300);
    dialog.ConfirmAction();
    // Exactly one craft may remain. The dropped stage counts as debris for having no capsule, and
    // the main craft must still be the same object.
    ASSERT_EQ(controller->World()->GetFleet().Vessels().size(), 1u);
    EXPECT_EQ(State().mainVessel, capsule);
}

}  // namespace
}  // namespace apo::game
