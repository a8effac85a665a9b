// The player's housekeeping without a window: which context buttons a craft offers, the
// milestones a recovery lists and their columns, the rating invitation, clearing debris.

#include <gtest/gtest.h>

#include "flight/staging.h"
#include "flight/vessel_actions.h"
#include "flight/vessel_lifecycle.h"
#include "flight_fixture.h"
#include "parts/fleet.h"
#include "parts/vessel.h"
#include "platform/physics/body.h"

namespace apo::parts::test {
namespace {

using List = std::vector<std::string>;

const std::string k5 = "到达5公里高度.", k10 = "到达10公里高度.", k15 = "到达15公里高度.",
                  kSpace = "越过卡曼线，离开大气层/到达太空.", kOrbit = "Reached low Earth orbit.",
                  kMoon = "Landed on Moon surface.";

TEST(Recovery, ListsOnlyTheHighestOfTheMilestonesFlightsRecord) {
    struct Case {
        List recorded;
        List listed;
    };
    const Case cases[] = {
        // Short lists are kept whole.
        {{k5, k10}, {k5, k10}},
        {{k5, k10, k15}, {k10, k15}},
        {{k5, k10, k15, kSpace}, {k15, kSpace}},
        {{k5, k10, k15, kSpace, kOrbit}, {k15, kSpace, kOrbit}},
        {{k5, k10, k15, kSpace, kOrbit, "Entered Moon sphere of influence.", kMoon},
         {k15, kOrbit, "Entered Moon sphere of influence.", kMoon}},
        {{k10, kSpace, "x"}, {kSpace, "x"}},
    };
    for (const Case& c : cases) EXPECT_EQ(PruneRecoveryMilestones(c.recorded, "Earth"), c.listed);
}

TEST(Recovery, SummaryFillsOneWideColumnOrTwoNarrowOnes) {
    const List one{"a/b", "c"};
    RecoverySummary s = LayOutRecoverySummary(one, false);
    EXPECT_EQ(s.columns[0], "- a\r\n \r\n b\r\n \r\n \r\n- c\r\n \r\n \r\n");
    EXPECT_FALSE(s.twoColumns);
    // Nine entries of 3 lines: 27 lines. Narrow: 24 fit, the 9th entry opens the second column.
    List nine;
    for (int i = 0; i < 9; ++i) nine.push_back(std::to_string(i));
    s = LayOutRecoverySummary(nine, false);
    EXPECT_TRUE(s.twoColumns);
    EXPECT_EQ(s.columns[1], "");  // the overflow came with the last entry
    List twenty(20, "x");
    s = LayOutRecoverySummary(twenty, false);
    EXPECT_TRUE(s.twoColumns);
    EXPECT_EQ(std::count(s.columns[0].begin(), s.columns[0].end(), '-'), 9);
    EXPECT_EQ(std::count(s.columns[1].begin(), s.columns[1].end(), '-'), 9);  // then it stops
    s = LayOutRecoverySummary(twenty, true);
    EXPECT_FALSE(s.twoColumns);
    EXPECT_EQ(std::count(s.columns[0].begin(), s.columns[0].end(), '-'), 18);  // 54 > 51 lines
}

TEST(Recovery, InvitesARatingOncePerMilestoneAndNeverAfterRating) {
    struct Case {
        List achievements;
        RatingFlags flags;
        RatingPrompt expected;
    };
    const Case cases[] = {
        {{k5}, {}, RatingPrompt::None},
        {{kOrbit}, {}, RatingPrompt::FirstOrbit},
        {{kOrbit}, {true, false, false}, RatingPrompt::None},
        {{kOrbit, kMoon}, {true, false, false}, RatingPrompt::MoonLanding},
        {{kMoon}, {false, true, false}, RatingPrompt::None},
        {{kOrbit, kMoon}, {false, false, true}, RatingPrompt::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RatingPromptFor(c.achievements, "Earth", c.flags), c.expected);
}

struct StagedOrbiter {
    std::unique_ptr<orbits::SolarSystem> system = StockSystem();
    std::unique_ptr<FlightWorld> world =
        LaunchOrFail(*system, StockParts(), StockDesign("orbiter.json"));
    Vessel* main = nullptr;
    Vessel* stage = nullptr;

    StagedOrbiter() {
        for (int i = 0; i < 50; ++i) world->Step();
        Staging staging(*world);
        if (!staging.ActivateNextStage()) ADD_FAILURE() << "no stage";
        for (int i = 0; i < 100; ++i) world->Step();
        main = world->GetFleet().MainVessel();
        for (const auto& v : world->GetFleet().Vessels())
            if (v.get() != main) stage = v.get();
        if (!stage) ADD_FAILURE() << "the stage did not separate";
    }
};

TEST(VesselButtons, OfferRecoveryOnTheLaunchBodyAndSwitchingForASelection) {
    StagedOrbiter o;
    if (!o.stage) return;
    // The capsule rests on its dropped stage, not on the ground: nothing to recover yet.
    VesselButtons b = WantedVesselButtons(*o.world, false);
    EXPECT_FALSE(b.recoverPossible);
    EXPECT_FALSE(b.switchWanted);
    EXPECT_FALSE(b.destroyPossible);
    o.world->State().selectedVessel = o.stage;
    b = WantedVesselButtons(*o.world, true);
    EXPECT_TRUE(b.switchWanted);
    EXPECT_TRUE(b.recoverPossible);  // the selected stage stands on the pad
    EXPECT_FALSE(b.destroyPossible);
    // Far above the ground nothing can be recovered: destroying is offered instead.
    o.world->State().rules.noGravity = true;
    const double r = o.system->Find("Earth")->radius + 50000;
    o.world->PlaceBodyAt(*o.stage, {3000, r, 0});
    b = WantedVesselButtons(*o.world, true);
    EXPECT_FALSE(b.recoverPossible);
    EXPECT_TRUE(b.destroyPossible);
}

TEST(Debris, ClearingKeepsEveryCraftWithControlAndTheMainOne) {
    StagedOrbiter o;
    if (!o.stage) return;
    EXPECT_FALSE(o.stage->controlAuthority);
    EXPECT_EQ(EliminateDebris(*o.world), 1);
    ASSERT_EQ(o.world->GetFleet().Vessels().size(), 1u);
    EXPECT_EQ(o.world->GetFleet().MainVessel(), o.main);
    // A main craft without control is still the player's: it stays.
    o.main->controlAuthority = false;
    EXPECT_EQ(EliminateDebris(*o.world), 0);
    EXPECT_EQ(o.world->GetFleet().Vessels().size(), 1u);
    o.world->Step();
    EXPECT_NE(o.world->MainFlight(), nullptr);
}

}  // namespace
}  // namespace apo::parts::test
