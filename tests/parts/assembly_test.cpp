// Assembly of designs into parts and joints, layout, regrouping and the motion of pieces.

#include <gtest/gtest.h>

#include <cmath>

#include "flight_harness.h"
#include "parts/joint.h"
#include "platform/log/log.h"
#include "platform/physics/body.h"

namespace apo::parts {
namespace {

using testing::Placed;

// Block takes a name, width, height and mass in tonnes. The pod is the one definition with a
// control module, which the destroy cases use to decide which piece stays the main vessel.
std::vector<std::unique_ptr<design::PartData>> Definitions() {
    std::vector<std::unique_ptr<design::PartData>> d;
    d.push_back(testing::Block("block", 1, 1, 1));
    d.push_back(testing::Block("heavy", 1, 1, 3));
    d.push_back(testing::Block("pod", 1, 1, 0.5f, {testing::Control()}));
    d.push_back(testing::Block("long", 1, 2, 2));
    // 2 wide with its top and bottom each cut into two surfaces.
    auto wide = testing::Block("wide", 2, 1, 2);
    // Each surface is given as its extent and then its start. Indices 0 and 1 are the left and
    // right halves of the top, 2 and 3 those of the bottom; the joint test relies on this order.
    wide->attachmentSurfaces = {design::PartData::AttachmentSurface({1, 0}, {0, 1}),
                                design::PartData::AttachmentSurface({1, 0}, {1, 1}),
                                design::PartData::AttachmentSurface({1, 0}, {0, 0}),
                                design::PartData::AttachmentSurface({1, 0}, {1, 0})};
    d.push_back(std::move(wide));
    return d;
}

// Every joint's anchor is the offset between its parts' positions on the body.
void ExpectLayoutFromAnchors(const Vessel& v) {
    // Needs the parts' local positions to be current, so call it after a regroup or merge has
    // finished. The small tolerance allows for float rounding.
    for (const Part* p : v.partsManager.parts)
        for (const auto& j : p->joints) {
            const Vec2 d = j->toPart->localPosition - j->fromPart->localPosition;
            EXPECT_NEAR(d.x, j->anchor.x, 1e-6);
            EXPECT_NEAR(d.y, j->anchor.y, 1e-6);
        }
}

TEST(Assembly, TouchingSurfacePairsBecomeJoints) {
    testing::Flight flight(Definitions());
    // The second wide part sits one unit up, so the lower one's top at y 1 meets the upper one's
    // bottom. Surface 0 pairs with 2 and surface 1 with 3, each over a full unit of width.
    flight.Launch({{"wide", 0, 0}, {"wide", 0, 1}, {"block", 2, 0}});
    ASSERT_EQ(flight.parts.size(), 3u);
    // wide on wide: two pairs; block beside the lower wide touches no surface of it.
    const auto& j = flight.parts[0]->joints;
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0]->fromSurfaceIndex, 0);
    EXPECT_EQ(j[0]->toSurfaceIndex, 2);
    EXPECT_EQ(j[1]->fromSurfaceIndex, 1);
    EXPECT_EQ(j[1]->toSurfaceIndex, 3);
    EXPECT_FLOAT_EQ(j[0]->coveredAmount, 1);
    EXPECT_EQ(j[0]->anchor, (Vec2{0, 1}));
    // The joined pair is one vessel and the unattached block is the other.
    EXPECT_EQ(flight.vessels.size(), 2u);

    // Taking one of the two joints keeps the pair together.
    Part::DestroyJoint(j[0], false);
    // The count stays at two because the remaining joint still links the wide parts; a split would
    // have made three vessels.
    EXPECT_EQ(flight.fleet->Vessels().size(), 2u);
    EXPECT_EQ(flight.parts[0]->vessel, flight.parts[1]->vessel);
}

TEST(Assembly, APartOverlappedByALaterOneIsDropped) {
    testing::Flight flight(Definitions());
    // The long part covers y 0 to 2 and overlaps the first block at 0.5 to 1.5, so the earlier
    // block goes. The unknown name yields no part, and the last block rests on the long part's top
    // at y 2, which leaves two parts in one vessel.
    flight.Launch({{"block", 0, 0.5f}, {"long", 0, 0}, {"nonexistent", 0, 3}, {"block", 0, 2}});
    ASSERT_EQ(flight.parts.size(), 2u);
    EXPECT_EQ(flight.parts[0]->Name(), "long");
    EXPECT_EQ(flight.parts[1]->Name(), "block");
    EXPECT_EQ(flight.vessels.size(), 1u);
}

TEST(Assembly, MassAndCentreOfMassAreThePartSums) {
    testing::Flight flight(Definitions());
    // heavy (3 t) at x 0, block (1 t) to its right, long (2 t) above the heavy one.
    flight.Launch({{"heavy", 0, 0}, {"block", 1, 0}, {"long", 0, 1}});
    const physics::Body& body = *flight.vessels[0]->Body();
    EXPECT_FLOAT_EQ(body.Mass(), 6);
    // Centres: (0.5, 0.5), (1.5, 0.5), (0.5, 2) relative to the heavy part's origin.
    const double cx = (3 * 0.5 + 1 * 1.5 + 2 * 0.5) / 6, cy = (3 * 0.5 + 1 * 0.5 + 2 * 2.0) / 6;
    EXPECT_NEAR(body.WorldCenter().x, cx, 1e-6);
    EXPECT_NEAR(body.WorldCenter().y, cy, 1e-6);
    ExpectLayoutFromAnchors(*flight.vessels[0]);
}

// A spinning two-part craft cut in two: each half moves as its points did.
TEST(Regroup, PiecesKeepTheirPointVelocityAndTheMomentum) {
    testing::Flight flight(Definitions());
    flight.Launch({{"heavy", 0, 0}, {"block", 0, 1}});
    Vessel* v = flight.vessels[0];
    physics::Body& body = *v->Body();
    body.SetLinearVelocity({3, -2});
    body.SetAngularVelocityDeg(90);
    // Copied before the cut, because destroying the joint changes the body these values come from.
    const Vec2 c = body.WorldCenter(), vel = body.LinearVelocity();
    const double w = M_PI / 2, m = body.Mass();
    const double inertia = body.Inertia();
    // Angular momentum about the world origin: the spin about the centre of mass plus the moment
    // of the linear momentum. Both terms are needed, since the cut turns part of the old spin into
    // motion of the pieces' centres.
    const double angularBefore = inertia * w + m * (double(c.x) * vel.y - double(c.y) * vel.x);

    // The old centre is at y 0.75, with the heavy part's centre at 0.5 and the block's at 1.5. At
    // pi/2 rad/s their x velocities become about 3.39 and 1.82, and 3 * 3.39 + 1 * 1.82 gives back
    // the original momentum of 12.
    Part::DestroyJoint(flight.parts[0]->joints.front(), true);
    ASSERT_EQ(flight.fleet->Vessels().size(), 2u);
    double px = 0, py = 0, angularAfter = 0;
    for (const auto& piece : flight.fleet->Vessels()) {
        const physics::Body& b = *piece->Body();
        const Vec2 pc = b.WorldCenter();
        // Rigid motion of the old body at the piece's centre: v + w x r.
        EXPECT_NEAR(b.LinearVelocity().x, vel.x - w * (pc.y - c.y), 1e-4);
        EXPECT_NEAR(b.LinearVelocity().y, vel.y + w * (pc.x - c.x), 1e-4);
        EXPECT_NEAR(b.AngularVelocityDeg(), 90, 1e-3);
        EXPECT_FALSE(piece->partsManager.partToPartDamage);  // protected for a moment
        px += b.Mass() * b.LinearVelocity().x;
        py += b.Mass() * b.LinearVelocity().y;
        // Uses the old w for the spin term, which is valid because the piece's angular velocity
        // was just checked to be the same 90 degrees per second.
        angularAfter += b.Inertia() * w + b.Mass() * (double(pc.x) * b.LinearVelocity().y -
                                                      double(pc.y) * b.LinearVelocity().x);
    }
    EXPECT_NEAR(px, m * vel.x, 1e-4);
    EXPECT_NEAR(py, m * vel.y, 1e-4);
    EXPECT_NEAR(angularAfter, angularBefore, 1e-4 * std::fabs(angularBefore));
    // Damage comes back 0.1 s later.
    for (int i = 0; i < 6; ++i) flight.fleet->FixedStep(0.02f);
    for (const auto& piece : flight.fleet->Vessels())
        EXPECT_TRUE(piece->partsManager.partToPartDamage);
}

TEST(Regroup, MergeKeepsMomentumAndAngularMomentum) {
    testing::Flight flight(Definitions());
    // The gap between x 1 and x 3 keeps the two parts from being joined, so they launch as
    // separate vessels.
    flight.Launch({{"heavy", 0, 0}, {"block", 3, 0}});
    ASSERT_EQ(flight.vessels.size(), 2u);
    Vessel* a = flight.vessels[0];
    Vessel* b = flight.vessels[1];
    a->Body()->SetLinearVelocity({1, 0});
    b->Body()->SetLinearVelocity({-2, 4});
    b->Body()->SetAngularVelocityDeg(-30);
    // Bring b alongside a, then join them as a docking port would.
    b->Body()->SetTransform({1, 0}, 0);
    // Summed after the move, because angular momentum about the origin depends on where the bodies
    // are. The linear part comes to 3 * 1 - 1 * 2 = 1 in x and 1 * 4 = 4 in y, so the merged 4 t
    // craft should move at (0.25, 1).
    double px = 0, py = 0, l = 0;
    for (Vessel* v : {a, b}) {
        const physics::Body& body = *v->Body();
        const Vec2 c = body.WorldCenter(), vel = body.LinearVelocity();
        px += body.Mass() * vel.x;
        py += body.Mass() * vel.y;
        l += body.Inertia() * body.AngularVelocityDeg() * M_PI / 180 +
             body.Mass() * (c.x * vel.y - c.y * vel.x);
    }
    // The anchor (1, 0) matches the offset b was just moved to, so laying out the merged craft
    // from its joints leaves the parts in place.
    Part::Joint::Create({1, 0}, flight.parts[0], flight.parts[1], 3, 2, true);
    a->MergeVessel(b);
    ASSERT_EQ(flight.fleet->Vessels().size(), 1u);
    const physics::Body& body = *a->Body();
    EXPECT_FLOAT_EQ(body.Mass(), 4);
    EXPECT_NEAR(body.Mass() * body.LinearVelocity().x, px, 1e-4);
    EXPECT_NEAR(body.Mass() * body.LinearVelocity().y, py, 1e-4);
    const Vec2 c = body.WorldCenter(), vel = body.LinearVelocity();
    const double after = body.Inertia() * body.AngularVelocityDeg() * M_PI / 180 +
                         body.Mass() * (c.x * vel.y - c.y * vel.x);
    EXPECT_NEAR(after, l, 1e-3);
    ExpectLayoutFromAnchors(*a);
}

struct DestroyCase {
    const char* name;
    // Must launch as a single vessel; the test asserts this before destroying anything.
    std::vector<Placed> design;
    int destroy;          // index of the part destroyed
    std::size_t vessels;  // after
    int mainHolds;        // index of a part on the main vessel after, -1 for none
    int sorts;            // module sorts the change took
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const DestroyCase& c, std::ostream* os) {
    *os << c.name;
}

class Destroy : public ::testing::TestWithParam<DestroyCase> {};

TEST_P(Destroy, RegroupsOnceAndKeepsFlyingThePieceWithControl) {
    const DestroyCase& c = GetParam();
    testing::Flight flight(Definitions());
    flight.Launch(c.design);
    ASSERT_EQ(flight.vessels.size(), 1u);
    // Sorts are counted through the log: the level is lowered to Debug and a temporary sink looks
    // for the sort message. The counting starts after the launch, so sorts done during assembly
    // are left out.
    int sorts = 0;
    log::SetMinimumLevel(log::Level::Debug);
    auto previous = log::SetSink([&](log::Level, std::string_view m) {
        if (m.find("sorted modules") != std::string_view::npos) ++sorts;
    });
    flight.parts[std::size_t(c.destroy)]->DestroyPart(true, false);
    // The sink holds a reference to the local counter, so it must be replaced before this test
    // returns.
    log::SetSink(previous);
    log::SetMinimumLevel(log::Level::Info);
    EXPECT_EQ(sorts, c.sorts);
    EXPECT_EQ(flight.fleet->Vessels().size(), c.vessels);
    Vessel* main = flight.fleet->MainVessel();
    if (c.mainHolds < 0) {
        EXPECT_EQ(main, nullptr);
    } else {
        ASSERT_NE(main, nullptr);
        // The index refers to launch order, and the part must be one that survives the
        // destruction, since its vessel pointer is read here.
        EXPECT_EQ(flight.parts[std::size_t(c.mainHolds)]->vessel, main);
    }
    for (const auto& v : flight.fleet->Vessels()) ExpectLayoutFromAnchors(*v);
}

// In these cases the expected sorts equal the vessels left, one per surviving piece. Removing the
// root in the second case frees three neighbours, giving three vessels and three sorts, while
// removing a lone pod leaves no vessel, no sort and no main vessel. The closing lambda uses the
// case name as the test name, so names must be unique and contain no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, Destroy,
    ::testing::Values(
        // tank (root) - block - block - pod: losing the second part leaves the pod's piece flying.
        DestroyCase{"MiddleOfAStackWithControlOnTop",
                    {{"heavy", 0, 0}, {"block", 0, 1}, {"block", 0, 2}, {"pod", 0, 3}},
                    1,
                    2,
                    3,
                    2},
        DestroyCase{"RootGoesAndThePodPieceFlies",
                    {{"heavy", 0, 1}, {"block", 0, 0}, {"block", 1, 1}, {"pod", 0, 2}},
                    0,
                    3,
                    3,
                    3},
        DestroyCase{"ControlStaysOnTheRootPiece",
                    {{"pod", 0, 0}, {"block", 0, 1}, {"heavy", 0, 2}},
                    1,
                    2,
                    0,
                    2},
        DestroyCase{"TheLastPartGoes", {{"pod", 0, 0}}, 0, 0, -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReCenter, MovesTheOriginToTheCentreOfMassAndNothingElse) {
    testing::Flight flight(Definitions());
    // The centre of mass lies at (5/6, 5/6) from the heavy part's origin, well away from the
    // body's origin, so the recentring has real work to do.
    flight.Launch({{"heavy", 0, 0}, {"long", 1, 0}, {"block", 0, 1}});
    Vessel* v = flight.vessels[0];
    physics::Body& body = *v->Body();
    // The 30 degree turn matters: a shift applied in world axes instead of the body's own would
    // pass unnoticed on an unrotated craft.
    body.SetTransform({10, 5}, 30);
    body.SetLinearVelocity({4, 1});
    body.SetAngularVelocityDeg(12);
    std::vector<Vec2> before;
    // World positions are recorded first, since recentring must move the body's origin one way and
    // the parts' local positions the other, with no visible change.
    for (Part* p : v->partsManager.parts) before.push_back(p->WorldPosition());
    const Vec2 center = body.WorldCenter();
    v->partsManager.ReCenter();
    EXPECT_NEAR(body.Position().x, center.x, 1e-5);
    EXPECT_NEAR(body.Position().y, center.y, 1e-5);
    EXPECT_NEAR(body.LocalCenter().Length(), 0, 1e-5);
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_NEAR(v->partsManager.parts[i]->WorldPosition().x, before[i].x, 1e-5);
        EXPECT_NEAR(v->partsManager.parts[i]->WorldPosition().y, before[i].y, 1e-5);
    }
    // The centre of mass does not move, so its velocity must not change either, even though the
    // craft is spinning.
    EXPECT_NEAR(body.LinearVelocity().x, 4, 1e-5);
    EXPECT_NEAR(body.AngularVelocityDeg(), 12, 1e-4);
    // A regroup afterwards still lays the parts out from the anchors.
    v->partsManager.UpdatePartsGruping(false, v);
    ExpectLayoutFromAnchors(*v);
    // The first launched part must still head the list after the regroup.
    EXPECT_EQ(v->partsManager.parts[0], flight.parts[0]);
}

}  // namespace
}  // namespace apo::parts
