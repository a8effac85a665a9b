// The small helpers: a button's remembered alpha rounds halves to even, a list's scroll range,
// a panel that follows another, and where a part's icon sits on its node.
#include <gtest/gtest.h>

#include <cmath>

#include "design/part_data.h"
#include "platform/engine/engine.h"
#include "platform/engine/node.h"
#include "platform/engine/scene.h"
#include "ui/small_widgets.h"

namespace apo::game {
namespace {

// Alpha scales to 0..255 and a tie goes to the even neighbour: 0.5 * 255 = 127.5 gives 128, while
// 2.5 / 255 gives 2, not 3. Alphas outside 0..1 are clamped, and NaN gives 0.
TEST(SmallWidgets, ButtonAlphaRoundsHalvesToEven) {
    const struct {
        float alpha;
        int expected;
    } cases[] = {{0, 0},          {1, 255}, {0.5f, 128}, {0.5f / 255, 0},   {1.5f / 255, 2},
                 {2.5f / 255, 2}, {-1, 0},  {2, 255},    {std::nanf(""), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ButtonController::Alpha255(c.alpha), c.expected) << c.alpha;
}

TEST(SmallWidgets, ScrollRangeAndFollowingPanel) {
    EXPECT_FLOAT_EQ(ScrollController::ScrollDelta(400, 1000), 600);
    // The order of the two lengths does not matter, since the range is their absolute difference;
    // an infinite length gives 0.
    EXPECT_FLOAT_EQ(ScrollController::ScrollDelta(1000, 400), 600);
    EXPECT_FLOAT_EQ(ScrollController::ScrollDelta(400, INFINITY), 0);

    engine::Engine engine(std::make_unique<engine::VirtualClock>());
    engine::Node* main = nullptr;
    engine::Node* extra = nullptr;
    // The builder runs inside LoadNow, which is what fills main and extra; both are null before
    // that.
    engine.Registry().Register("S", [&](engine::Scene& s) {
        main = s.CreateNode("Main Menu Panel");
        extra = s.CreateNode("Additional Panel");
        auto* follow = s.CreateNode("Follow")->AddComponent<AdditionalCanvasController>();
        follow->additionalPanel = extra;
        follow->mainMenuUIPanel = main;
    });
    ASSERT_TRUE(engine.LoadNow("S"));
    // Moved only after loading, so the match below has to come from the follower's work during a
    // frame.
    main->localPosition = {120, -40, 0};
    engine.RunFrame();
    EXPECT_FLOAT_EQ(extra->WorldPosition().x, 120);
    EXPECT_FLOAT_EQ(extra->WorldPosition().y, -40);
    engine.Unload();
}

TEST(SmallWidgets, IconSitsAtMinusTheCentreOfRotationAtPickerScale) {
    design::PartData part;
    part.centerOfRotation = {0.5f, 1.5f};
    part.pickGridScale = 0.8f;
    IconLoad icon;
    icon.partToLoad = &part;
    // Each axis is minus the centre times the scale: -0.5 * 0.8 = -0.4 and -1.5 * 0.8 = -1.2.
    EXPECT_FLOAT_EQ(icon.IconOffset().x, -0.4f);
    EXPECT_FLOAT_EQ(icon.IconOffset().y, -1.2f);
    EXPECT_FLOAT_EQ(icon.IconScale(), 0.8f);
}

}  // namespace
}  // namespace apo::game
