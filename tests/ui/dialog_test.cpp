/*
 * Drives the message line and the warning dialog by hand-fed frame times, with no window or real
 * clock. A message stays opaque and then fades, and a newer one restarts the time. A dialog button
 * acts after a short delay counted by Update, and the tests fix whether its action runs before or
 * after the dialog closes.
 */
#include <gtest/gtest.h>

#include "ui/msg_controller.h"
#include "ui/warning.h"

namespace apo::game {
namespace {

TEST(MessageLine, OpaqueUntilTheLastSecondThenFades) {
    MsgController line;
    // ShowMsg is static and reaches the line through this pointer.
    MsgController::main = &line;
    MsgController::ShowMsg("一");
    float t = 0;
    // Stops just short of 2.5 s, where the fade begins. Fifty more frames reach about 3 s, half
    // faded, and the line is gone after 3.5 s.
    while (t < 2.49f) {
        line.EndOfFrame(0.01f);
        t += 0.01f;
        ASSERT_FLOAT_EQ(line.Alpha(), 1.0f) << t;
    }
    for (int i = 0; i < 50; ++i) line.EndOfFrame(0.01f);
    EXPECT_NEAR(line.Alpha(), 0.5f, 0.02f);
    EXPECT_TRUE(line.Visible());
    for (int i = 0; i < 51; ++i) line.EndOfFrame(0.01f);
    EXPECT_FALSE(line.Visible());
    // The line is a local object, so the pointer must be cleared before it goes out of scope.
    MsgController::main = nullptr;
}

TEST(MessageLine, SecondMessageReplacesTheFirstWithItsFullTime) {
    MsgController line;
    MsgController::main = &line;
    MsgController::ShowMsg("first");
    for (int i = 0; i < 30; ++i) line.EndOfFrame(0.1f);
    MsgController::ShowMsg("second");
    EXPECT_EQ(line.Text(), "second");
    // 3.4 s after the second message, inside its own 3.5 s; had the first one's 3 s counted, it
    // would have vanished.
    for (int i = 0; i < 34; ++i) line.EndOfFrame(0.1f);
    EXPECT_TRUE(line.Visible());
    // With false as the second argument the current text is left alone.
    MsgController::ShowMsg("hidden", false);
    EXPECT_EQ(line.Text(), "second");
    MsgController::main = nullptr;
    MsgController::ShowMsg("no line in this scene");  // nothing to show it on: no effect
}

struct DialogFixture : ::testing::Test {
    Warning dialog;
    int confirmed = 0, cancelled = 0;
    void Show(bool withCancel) {
        dialog.ShowWarning(
            "q", {1200, 265}, "离开", [this] { ++confirmed; }, "取消",
            withCancel ? Warning::Action([this] { ++cancelled; }) : nullptr, 160);
    }
    // Rounds up to whole updates: Wait(0.05) makes three, 0.06 s in total.
    void Wait(float seconds) {
        for (float t = 0; t < seconds; t += 0.02f) dialog.Update(0.02f);
    }
};

TEST_F(DialogFixture, ButtonsActAfterTheirDelayAndOnlyOnce) {
    Show(true);
    // The first press wins; the second Confirm and the Cancel arrive while it is pending and must
    // do nothing.
    dialog.Confirm();
    dialog.Confirm();
    dialog.Cancel();
    Wait(0.05f);
    EXPECT_EQ(confirmed, 0);
    Wait(0.1f);
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(cancelled, 0);
    EXPECT_FALSE(dialog.Visible());
    dialog.Confirm();
    Wait(0.2f);
    EXPECT_EQ(confirmed, 1);
}

TEST_F(DialogFixture, CancelWithoutActionJustCloses) {
    Show(false);
    dialog.Cancel();
    Wait(0.2f);
    EXPECT_FALSE(dialog.Visible());
    EXPECT_EQ(confirmed + cancelled, 0);
}

TEST_F(DialogFixture, ConfirmRunsBeforeCloseAndCancelAfter) {
    // Each flag starts at the opposite of the expected value, so an action that never ran would
    // fail the test.
    bool visibleDuringConfirm = false, visibleDuringCancel = true;
    dialog.ShowWarning(
        "q", {1, 1}, "ok", [&] { visibleDuringConfirm = dialog.Visible(); }, "no",
        [&] { visibleDuringCancel = dialog.Visible(); }, 275);
    // Called directly, ConfirmAction and CancelAction skip the button delay.
    dialog.ConfirmAction();
    EXPECT_TRUE(visibleDuringConfirm);
    dialog.ShowWarning(
        "q", {1, 1}, "ok", nullptr, "no", [&] { visibleDuringCancel = dialog.Visible(); }, 275);
    dialog.CancelAction();
    EXPECT_FALSE(visibleDuringCancel);
}

TEST_F(DialogFixture, ACancelActionMayOpenTheNextDialog) {
    dialog.ShowWarning(
        "first", {1, 1}, "ok", nullptr, "no",
        [&] {
            // Runs inside the first dialog's cancel action. The close has to come before it, or it
            // would hide this new dialog.
            dialog.ShowWarning("second", {1, 1}, "a", nullptr, "b", nullptr, 100);
        },
        275);
    dialog.Cancel();
    Wait(0.2f);
    EXPECT_TRUE(dialog.Visible());
    EXPECT_EQ(dialog.WarningText(), "second");
    // The last argument was 100, so the buttons sit half of it to either side.
    EXPECT_EQ(dialog.ConfirmHitOffsetX(), 50);
    EXPECT_EQ(dialog.CancelHitOffsetX(), -50);
}

}  // namespace
}  // namespace apo::game
