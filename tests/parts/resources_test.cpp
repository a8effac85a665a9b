// Pooling of tanks into groups and the flow of consumers and producers.

#include <gtest/gtest.h>

#include <cmath>

#include "flight_harness.h"
#include "parts/resource_group.h"
#include "parts/resource_module.h"

namespace apo::parts {
namespace {

using testing::Placed;

// A step whose products with the rates below are exact, so sums compare to 1e-9.
constexpr float kStep = 1.0f / 64;

// The part catalogue for these tests. Flow rates are 64 per second, so a step of 1/64 s moves
// exactly 1, and the expected amounts can be worked out by hand.
std::vector<std::unique_ptr<design::PartData>> Definitions() {
    std::vector<std::unique_ptr<design::PartData>> d;
    // Each part is a 1 x 1 block of mass 1; fuelFlow applies to all four of its surfaces.
    auto add = [&](const char* name, json::Json modules, bool fuelFlow = true) {
        d.push_back(testing::Block(name, 1, 1, 1, std::move(modules), 0, fuelFlow));
    };
    add("tank4", {testing::Tank(4, 4)});
    add("tank4half", {testing::Tank(4, 2)});
    add("tank4empty", {testing::Tank(4, 0)});
    add("tankSmall", {testing::Tank(0.1f, 0.1f)});
    add("tankBig", {testing::Tank(10, 10)});
    // Passes fuel at its joints but has no tank, while the insulator below blocks fuel at the
    // joints themselves. Both split a fuel line, for different reasons.
    add("strut", json::Json::array());
    add("insulator", json::Json::array(), false);
    add("battery1", {testing::Tank(4, 1, "Power")});
    add("battery3", {testing::Tank(4, 3, "Power")});
    add("batteryLow", {testing::Tank(2, 0.5f, "Power")});
    add("burner", {testing::Consumer(64)});  // 1 t per step
    add("powerUser", {testing::Consumer(64, "Power")});
    // The last argument makes the flow positive: this part fills its group instead of draining it.
    add("generator", {testing::Consumer(64, "Power", true)});
    add("fuelMaker", {testing::Consumer(64, "Fuel", true)});
    return d;
}

struct FlowCase {
    const char* name;
    std::vector<Placed> design;
    // With 0 steps a row checks only the pooling done at launch.
    int steps;
    bool infiniteFuel;
    std::vector<float> tanks;  // amount per placed part, NAN where it has no tank
    // Counts the groups of every resource type together.
    std::size_t groups;
    double totalChange;  // over all groups, from the rates and what the tanks could give
};

void PrintTo(const FlowCase& c, std::ostream* os) {
    *os << c.name;
}

class Flow : public ::testing::TestWithParam<FlowCase> {};

// Sums the amounts held by the groups, not the float values in the tanks, so that the total can be
// compared far more closely than the single tanks.
double Total(const Vessel& v) {
    double t = 0;
    for (const auto& g : v.partsManager.resourceGrups) t += g->resourceAmount;
    return t;
}

TEST_P(Flow, PoolsAndFlowsAsOneTankPerGroupAndConservesTheAmounts) {
    const FlowCase& c = GetParam();
    testing::Flight flight(Definitions());
    flight.state.rules.infiniteFuel = c.infiniteFuel;
    flight.Launch(c.design);
    ASSERT_EQ(flight.vessels.size(), 1u);
    const Vessel& v = *flight.vessels[0];
    EXPECT_EQ(v.partsManager.resourceGrups.size(), c.groups);
    // Taken after launch, when the tanks are already pooled, so the difference shows the flow
    // alone.
    const double before = Total(v);
    for (int i = 0; i < c.steps; ++i) flight.fleet->FixedStep(kStep);
    EXPECT_NEAR(Total(v) - before, c.totalChange, 1e-9);
    // Guards the indexing below: one expected amount for each placed part, in placement order.
    ASSERT_EQ(flight.parts.size(), c.tanks.size());
    for (std::size_t i = 0; i < c.tanks.size(); ++i) {
        ResourceModule* tank = flight.parts[i]->GetResourceModule();
        if (std::isnan(c.tanks[i])) {
            EXPECT_EQ(tank, nullptr);
            continue;
        }
        ASSERT_NE(tank, nullptr) << "part " << i;
        EXPECT_NEAR(tank->resourceAmount.FloatValue(), c.tanks[i], 2e-6) << "part " << i;
    }
}

// NaN is unequal even to itself, so the test has to look for it with std::isnan.
const float kNone = NAN;

// Pooled tanks level out: 4 + 0 + 2 gives 2 each, and 2 + 4 less 1 burnt gives 2.5 each. Power
// ignores the insulator: (1 + 3 - 1) / 2 = 1.5. In the small-group row the burner asks each group
// for 0.5; the small one gives its 0.1 and the missing 0.4 is lost, then the big one alone gives 1
// in each of two steps, so 10 - 0.5 - 2 = 7.5. The total uses double(0.1f) because 0.1f differs
// from 0.1 by more than 1e-9. The generator adds 1, then only the 0.5 that still fits.
INSTANTIATE_TEST_SUITE_P(
    Cases, Flow,
    ::testing::Values(
        FlowCase{"TwoTanksPoolEvenly",
                 {{"tank4", 0, 0}, {"tank4empty", 0, 1}, {"tank4half", 0, 2}},
                 0,
                 false,
                 {2, 2, 2},
                 1,
                 0},
        FlowCase{"TakingFromAPoolLowersEveryTank",
                 {{"tank4half", 0, 0}, {"tank4", 0, 1}, {"burner", 0, 2}},
                 1,
                 false,
                 {2.5f, 2.5f, kNone},
                 1,
                 -1},
        FlowCase{"APartWithoutTankSplitsTheLine",
                 {{"tank4", 0, 0}, {"strut", 0, 1}, {"tank4empty", 0, 2}, {"burner", 0, 3}},
                 2,
                 false,
                 {4, kNone, 0, kNone},
                 2,
                 0},
        FlowCase{"AJointThatPassesNoFuelSplitsTheLine",
                 {{"tank4", 0, 0}, {"insulator", 0, 1}, {"tank4empty", 0, 2}},
                 0,
                 false,
                 {4, kNone, 0},
                 2,
                 0},
        FlowCase{"PowerPoolsAcrossTheWholeVessel",
                 {{"battery1", 0, 0}, {"insulator", 0, 1}, {"battery3", 0, 2}, {"powerUser", 1, 0}},
                 1,
                 false,
                 {1.5f, kNone, 1.5f, kNone},
                 1,
                 -1},
        FlowCase{"InfiniteFuelStopsConsumersOnly",
                 {{"tank4half", 0, 0}, {"burner", 0, 1}, {"fuelMaker", 1, 0}},
                 2,
                 true,
                 {4, kNone, kNone},
                 1,
                 2},
        FlowCase{"ASmallGroupEmptiesAndItsShareIsNotMadeUp",
                 {{"tankSmall", 0, 0}, {"burner", 0, 1}, {"tankBig", 0, 2}},
                 3,
                 false,
                 {0, kNone, 7.5f},
                 2,
                 -(double(0.1f) + 2.5)},
        FlowCase{"AProducerStopsWhenFull",
                 {{"batteryLow", 0, 0}, {"generator", 0, 1}},
                 3,
                 false,
                 {2, kNone},
                 1,
                 1.5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FlowStates, FollowTheGroupsAndTellTheOwner) {
    testing::Flight flight(Definitions());
    flight.Launch({{"tankSmall", 0, 0}, {"burner", 0, 1}, {"fuelMaker", 1, 1}});
    // The maker sits beside the burner only, so it reaches no tank.
    auto* burner = dynamic_cast<FlowModule*>(flight.parts[1]->modules[0].get());
    auto* maker = dynamic_cast<FlowModule*>(flight.parts[2]->modules[0].get());
    ASSERT_TRUE(burner && maker);
    int changes = 0;
    // Hooked up after launch, so the states set while the vessel was built are not counted.
    burner->onStateChange.push_back([&] { ++changes; });
    EXPECT_EQ(burner->state, FlowModule::State::Flowing);
    EXPECT_TRUE(burner->enabled);
    EXPECT_EQ(maker->state, FlowModule::State::NoSource);
    EXPECT_FALSE(maker->enabled);
    // One module without a source is enough to fail the whole list.
    EXPECT_FALSE(FlowModule::ConfirmSources({burner, maker}, false));

    // The burner wants 1 and the tank holds 0.1, so this one step empties the group.
    flight.fleet->FixedStep(kStep);
    EXPECT_EQ(burner->state, FlowModule::State::NoResource);
    EXPECT_FALSE(burner->enabled);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(FlowModule::ConfirmSources({burner}, false));

    // Refilling the group wakes the consumer through the group's own list.
    ResourceGroup* group = flight.parts[0]->GetResourceModule()->resourceGroup;
    // No FixedStep follows: the burner's state has to change within this call. The 0.05 fits into
    // the tank's space of 0.1.
    group->AddResource(0.05);
    EXPECT_EQ(burner->state, FlowModule::State::Flowing);
    EXPECT_TRUE(FlowModule::ConfirmSources({burner}, false));
    EXPECT_EQ(changes, 2);
}

TEST(FuelWithdrawal, SplitsEvenlyOverNonEmptyGroupsOfAnyType) {
    testing::Flight flight(Definitions());
    flight.Launch({{"tank4", 0, 0}, {"insulator", 0, 1}, {"tank4half", 0, 2}, {"battery3", 1, 0}});
    PartsManager& pm = flight.vessels[0]->partsManager;
    ASSERT_EQ(pm.resourceGrups.size(), 3u);
    // Only the two fuel groups are listed here; the battery's group is not.
    EXPECT_EQ(pm.rcsFuel.size(), 2u);
    EXPECT_TRUE(pm.TakeFromAllFuelGrups(0.3));
    EXPECT_NEAR(flight.parts[0]->GetResourceModule()->resourceAmount.FloatValue(), 3.9, 1e-6);
    EXPECT_NEAR(flight.parts[2]->GetResourceModule()->resourceAmount.FloatValue(), 1.9, 1e-6);
    EXPECT_NEAR(flight.parts[3]->GetResourceModule()->resourceAmount.FloatValue(), 2.9, 1e-6);
    flight.state.rules.infiniteFuel = true;
    // Far more than the groups hold, yet it succeeds and takes nothing, since the rule makes fuel
    // endless.
    EXPECT_TRUE(pm.TakeFromAllFuelGrups(100));
    EXPECT_NEAR(flight.parts[0]->GetResourceModule()->resourceAmount.FloatValue(), 3.9, 1e-6);
}

TEST(FuelTransfer, SelectionFollowsTheTaps) {
    testing::Flight flight(Definitions());
    std::vector<std::string> messages;
    // The text arrives as a view, so it is copied into a string that stays valid after the call.
    flight.fleet->showMessage = [&](std::string_view m) { messages.emplace_back(m); };
    // The insulator separates the full tank from the two empty ones, which touch and so share a
    // group.
    flight.Launch(
        {{"tank4", 0, 0}, {"insulator", 0, 1}, {"tank4empty", 0, 2}, {"tank4empty", 0, 3}});
    auto* full = flight.parts[0]->GetResourceModule();
    auto* empty = flight.parts[2]->GetResourceModule();
    auto* emptyToo = flight.parts[3]->GetResourceModule();
    FuelTransfer& t = flight.fleet->fuelTransfer;

    flight.parts[2]->UsePart();  // an empty source
    // The message says that there is no fuel. The refused tap must leave no source behind, so the
    // next tap still chooses the source.
    EXPECT_EQ(messages.back(), "没有燃料");
    EXPECT_EQ(t.fromTank, nullptr);
    flight.parts[0]->UsePart();
    EXPECT_EQ(t.fromTank, full);
    // The message says that this tank is selected for the fuel transfer.
    EXPECT_EQ(messages.back(), "用于燃料输送的选定燃料箱");
    flight.parts[3]->UsePart();  // the destination; no message
    // The tapped tank itself is kept as the destination, although it stands for its whole group.
    EXPECT_EQ(t.toTank, emptyToo);
    EXPECT_EQ(messages.size(), 2u);
    flight.parts[2]->UsePart();  // same group as the destination: cancel
    EXPECT_EQ(t.fromTank, nullptr);
    EXPECT_EQ(t.toTank, nullptr);
    // The message says that the transfer is cancelled; both ends are cleared, not just the
    // destination.
    EXPECT_EQ(messages.back(), "转移取消");
    (void)empty;
}

}  // namespace
}  // namespace apo::parts
