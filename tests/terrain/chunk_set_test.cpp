/*
 * Checks how ChunkSet keeps a body's ground divided into chunks, splitting them near crafts and
 * merging them again once the crafts have gone. Each UpdateChuncksLoading call advances a distance
 * counter that decides when a chunk's split and merge tests are due, then changes the set of
 * active chunks. Two rules are checked again and again through the helpers Partition and
 * ChunkUnder: the active chunks cover the turn exactly once, and the ground under a low craft has
 * a collider. Later tests add a physics world, to check collider positions against a moving scene
 * origin, and fly a craft down to a planet and around it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/physics/world.h"
#include "terrain/chunk_set.h"
#include "terrain_fixtures.h"

namespace apo::terrain {
namespace {

using Craft = ChunkSet::Craft;
using testing::FlatData;

constexpr double kRadius = 100000;
constexpr double kPi = std::numbers::pi;

orbits::Double3 AtAngle(double deg, double r) {
    return {std::cos(deg * kPi / 180) * r, std::sin(deg * kPi / 180) * r, 0};
}

// The active chunks cover the turn exactly once, each with its level's size.
::testing::AssertionResult Partition(const ChunkSet& set) {
    const BodyTerrain& t = *set.Body();
    // Sorted by start, one pass finds both gaps and overlaps: after a chunk covering 0 to 512 the
    // next has to start at exactly 512.
    std::vector<const Chunk*> chunks(set.activeChuncks().begin(), set.activeChuncks().end());
    std::sort(chunks.begin(), chunks.end(), [](auto a, auto b) { return a->from < b->from; });
    double at = 0;
    for (const Chunk* c : chunks) {
        // No tolerance is used: each start must equal the running sum of the sizes before it.
        if (c->from != at)
            return ::testing::AssertionFailure()
                   << "gap or overlap at " << at << " (next starts " << c->from << ")";
        if (!c->chunckNode.active)
            return ::testing::AssertionFailure() << "hidden chunk listed at " << c->from;
        const double size = t.Data().detailLevels[c->LODId].chunckSize;
        if (c->size != size)
            return ::testing::AssertionFailure()
                   << "chunk at " << c->from << " has size " << c->size;
        at += size;
    }
    if (at != t.Length())
        return ::testing::AssertionFailure() << "covers " << at << " of " << t.Length();
    return ::testing::AssertionSuccess();
}

const Chunk* ChunkUnder(const ChunkSet& set, double angleDeg) {
    double a = std::fmod(angleDeg, 360);
    // fmod keeps the sign of the angle, so -10 has to become 350 before it is turned into a
    // position.
    if (a < 0) a += 360;
    const double x = a / 360 * set.Body()->Length();
    // The end of a chunk is left out of its range, so a position where two chunks meet belongs to
    // the one that starts there.
    for (const Chunk* c : set.activeChuncks())
        if (x >= c->from && x < c->from + c->size) return c;
    return nullptr;
}

TEST(ChunkSet, BaseRingCutsTheTurnIntoCoarseChunks) {
    BodyTerrain t("Test", kRadius, FlatData(4096, 512, 3));
    ChunkSet set;
    set.LoadBaseChuncks(t, false);
    // The turn of 4096 units divided by the coarsest chunk size of 512 gives 8.
    ASSERT_EQ(set.activeChuncks().size(), 8u);
    EXPECT_TRUE(Partition(set));
    for (const Chunk* c : set.activeChuncks()) {
        EXPECT_EQ(c->LODId, 0);
        // A base chunk has no parent to merge into, so its merge test never comes due, while a
        // split threshold of 0 makes the split test due from the start.
        EXPECT_EQ(c->updateMerge, Chunk::kNever);
        EXPECT_EQ(c->updateSplit, 0);
        EXPECT_FALSE(c->HasCollider());
        EXPECT_EQ(c->chunckNode.name, "Chunck - Lod: 0");
    }
    EXPECT_EQ(set.totalDistanceMoved(), 0);
    ChunkSet star;
    // With true as the second argument no chunks are made at all.
    star.LoadBaseChuncks(t, true);
    EXPECT_TRUE(star.activeChuncks().empty());
}

TEST(ChunkSet, NothingSplitsWithoutCraftsAndTheCounterStillMoves) {
    BodyTerrain t("Test", kRadius, FlatData(4096, 512, 3));
    ChunkSet set;
    set.LoadBaseChuncks(t, false);
    for (int i = 0; i < 10; ++i) set.UpdateChuncksLoading({}, 0.02);
    EXPECT_EQ(set.activeChuncks().size(), 8u);
    // Each update adds 0.1 even with no craft, or with one standing still, so tests put off until
    // a later counter value do come due in the end.
    EXPECT_NEAR(set.totalDistanceMoved(), 1.0, 1e-9);  // 0.1 a frame
    const Craft still{Craft::State::RealTime, AtAngle(0, 1e7), {0, 0, 0}};
    set.UpdateChuncksLoading(std::span(&still, 1), 0.02);
    EXPECT_NEAR(set.totalDistanceMoved(), 1.1, 1e-9);
    const Craft fast{Craft::State::RealTime, AtAngle(0, 1e7), {300, 400, 0}};
    set.UpdateChuncksLoading(std::span(&fast, 1), 0.5);
    // The speed is hypot(300, 400) = 500, which over 0.5 s adds 250 on top of the 0.1.
    EXPECT_NEAR(set.totalDistanceMoved(), 1.1 + 250 + 0.1, 1e-9);
}

TEST(ChunkSet, CraftsOnRailsOrUnloadedDoNotCount) {
    BodyTerrain t("Test", kRadius, FlatData(4096, 512, 3));
    ChunkSet set;
    set.LoadBaseChuncks(t, false);
    const Craft away[] = {{Craft::State::OnRails, AtAngle(10, kRadius), {9999, 0, 0}},
                          {Craft::State::Unloaded, AtAngle(10, kRadius), {}}};
    set.UpdateChuncksLoading(away, 1);
    EXPECT_EQ(set.activeChuncks().size(), 8u);
    // Had the craft on rails counted, its speed of 9999 over one second would show here.
    EXPECT_NEAR(set.totalDistanceMoved(), 0.1, 1e-12);
    // With no craft that counts, the distance is kNever, so it can never be below a load distance.
    EXPECT_EQ(ChunkSet::GetMinDistanceToVessels(*set.activeChuncks()[0], away), Chunk::kNever);
    const Craft parked{Craft::State::Stationary, AtAngle(10, kRadius), {}};
    set.UpdateChuncksLoading(std::span(&parked, 1), 1);
    EXPECT_GT(set.activeChuncks().size(), 8u);
}

TEST(ChunkSet, SplitsDownToTheFinestLevelInOneFrameWithBothColliders) {
    BodyTerrain t("Test", kRadius, FlatData(4096, 512, 4));
    ChunkSet set;
    set.LoadBaseChuncks(t, false);
    const Craft lander{Craft::State::RealTime, AtAngle(3, kRadius + 50), {}};
    // One call has to go through all the levels from 0 to 3, so that a craft appearing close to
    // the ground has something solid under it in the same frame.
    set.UpdateChuncksLoading(std::span(&lander, 1), 0.02);
    EXPECT_TRUE(Partition(set));
    const Chunk* under = ChunkUnder(set, 3);
    ASSERT_TRUE(under);
    EXPECT_EQ(under->LODId, 3);
    EXPECT_TRUE(under->HasCollider());
    EXPECT_TRUE(under->chunckNode.detached);
    EXPECT_EQ(under->chunckNode.name, "Chunck - Lod: 3");
    // Finest chunks come in pairs, both solid, never split further.
    int finest = 0;
    for (const Chunk* c : set.activeChuncks()) {
        if (c->LODId != 3) continue;
        ++finest;
        EXPECT_TRUE(c->HasCollider());
        EXPECT_EQ(c->updateSplit, Chunk::kNever);
        EXPECT_NE(std::find(set.colliderChuncks().begin(), set.colliderChuncks().end(), c),
                  set.colliderChuncks().end());
    }
    // Together with the search in the loop, equal counts mean that the collider list holds the
    // finest chunks and nothing else.
    EXPECT_EQ(static_cast<std::size_t>(finest), set.colliderChuncks().size());
    EXPECT_EQ(finest % 2, 0);
    EXPECT_GE(finest, 2);
}

TEST(ChunkSet, SplitTestIsStrictAtLoadDistancePlusTen) {
    // Measure the distance to chunk 0 from a craft straight above its middle...
    BodyTerrain probe("Test", kRadius, FlatData(4096, 512, 2));
    ChunkSet set;
    set.LoadBaseChuncks(probe, false);
    const Chunk& c0 = *set.activeChuncks()[0];
    // One and a half times the chunk's top position puts the craft half that length above it; the
    // distance then has half of the chunk's top size taken off.
    const orbits::Double3 above = c0.topPosition * 1.5;
    const Craft craft{Craft::State::Stationary, above, {}};
    const double d = ChunkSet::GetMinDistanceToVessels(c0, std::span(&craft, 1));
    EXPECT_NEAR(d, c0.topPosition.magnitude2d() * 0.5 - c0.topSizeHalf, 1e-6);
    // ...then give level 1 a load distance of exactly d - 10.
    auto withDistance = [&](double D) {
        TerrainData data = FlatData(4096, 512, 2);
        // The load distance of the finer level decides whether a chunk splits into it, so level
        // 1's value governs the level 0 chunks.
        data.detailLevels[1].loadDistance = D;
        return BodyTerrain("Test", kRadius, data);
    };
    const double D = d - 10;
    // Subtracting 10 and adding it back could round to a neighbouring value, and the equality case
    // below would then not be tested at all.
    ASSERT_EQ(D + 10, d);
    BodyTerrain exact = withDistance(D);
    ChunkSet a;
    a.LoadBaseChuncks(exact, false);
    a.UpdateChuncksLoading(std::span(&craft, 1), 0.02);
    // At exactly the load distance plus 10 nothing splits.
    EXPECT_EQ(a.activeChuncks().size(), 8u);
    BodyTerrain nearer = withDistance(std::nextafter(D, 1e300) + 1e-6);
    ChunkSet b;
    b.LoadBaseChuncks(nearer, false);
    b.UpdateChuncksLoading(std::span(&craft, 1), 0.02);
    // Barely past the limit, one chunk gives way to its two halves: 8 - 1 + 2 = 9.
    EXPECT_EQ(b.activeChuncks().size(), 9u);
}

TEST(ChunkSet, WithoutCraftsEverySplitMergesBack) {
    BodyTerrain t("Test", kRadius, FlatData(4096, 512, 4));
    ChunkSet set;
    set.LoadBaseChuncks(t, false);
    const Craft lander{Craft::State::RealTime, AtAngle(100, kRadius + 10), {}};
    set.UpdateChuncksLoading(std::span(&lander, 1), 0.02);
    ASSERT_GT(set.activeChuncks().size(), 8u);
    // Merge tests were put off while the craft was near; the end of time warp calls them in.
    set.AddDistanceMoved(200000);
    // Merging works upwards from the finest level and takes several updates, so the turn is
    // checked for full cover after each of them. The limit of 20 ends the loop if merging stalls.
    for (int i = 0; i < 20 && set.activeChuncks().size() > 8; ++i) {
        set.UpdateChuncksLoading({}, 0.02);
        ASSERT_TRUE(Partition(set)) << "frame " << i;
    }
    EXPECT_EQ(set.activeChuncks().size(), 8u);
    EXPECT_TRUE(set.colliderChuncks().empty());
}

TEST(ChunkSet, HalfWhoseSecondHalfIsSplitWaitsForIt) {
    // 3 levels: level 1 halves, level 2 the finest, wanted only within 5 km.
    TerrainData data = FlatData(4096, 512, 3);
    data.detailLevels[2].loadDistance = 5000;
    BodyTerrain t("Test", kRadius, data);
    ChunkSet set;
    set.LoadBaseChuncks(t, false);
    // Over the second half of chunk 0 (units 256 .. 512 of 4096: 22.5 .. 45 degrees).
    const Craft lander{Craft::State::RealTime, AtAngle(40, kRadius + 10), {}};
    // 40 degrees is unit 455 and lies in the second half. The first half ends at 22.5 degrees,
    // some 30 km away, far outside the 5 km, so it stays at level 1.
    set.UpdateChuncksLoading(std::span(&lander, 1), 0.02);
    const Chunk* first = nullptr;
    for (const Chunk* c : set.activeChuncks())
        if (c->LODId == 1 && c->from == 0) first = c;
    ASSERT_TRUE(first) << "first half of chunk 0 stays coarse";
    // Kept separately because the last merge removes both halves, after which first must not be
    // read.
    const Chunk* base = first->parentChunck;
    ASSERT_TRUE(first->secondHalf);
    ASSERT_FALSE(first->secondHalf->chunckNode.active);  // split into the finest level

    // The craft leaves: the first merge pass can only merge the second half's halves.
    set.AddDistanceMoved(200000);
    set.UpdateChuncksLoading({}, 0.02);
    EXPECT_TRUE(Partition(set));
    ASSERT_FALSE(base->chunckNode.active);  // so first is still alive
    EXPECT_TRUE(first->secondHalf->chunckNode.active);
    // Now that both halves are active again, this pass can merge them into base.
    set.UpdateChuncksLoading({}, 0.02);
    EXPECT_TRUE(Partition(set));
    EXPECT_TRUE(base->chunckNode.active);
    EXPECT_EQ(set.activeChuncks().size(), 8u);
}

TEST(ChunkSet, SingleLevelBodyIsSolidAndNeverSplits) {
    BodyTerrain t("Test", kRadius, FlatData(256, 32, 1));
    ChunkSet set;
    set.LoadBaseChuncks(t, false);
    // With a single level the base chunks are also the finest, so they are solid as soon as they
    // are loaded, before any update.
    EXPECT_EQ(set.colliderChuncks().size(), 8u);
    const Craft lander{Craft::State::RealTime, AtAngle(5, kRadius + 1), {10, 0, 0}};
    for (int i = 0; i < 5; ++i) set.UpdateChuncksLoading(std::span(&lander, 1), 0.02);
    EXPECT_EQ(set.activeChuncks().size(), 8u);
    EXPECT_TRUE(Partition(set));
}

TEST(ChunkSet, CollidersFollowTheSceneOrigin) {
    BodyTerrain t("Test", kRadius, FlatData(4096, 512, 3));
    physics::World world;
    ChunkSet set(&world);
    const orbits::Double3 offset = AtAngle(10, kRadius).roundTo1000();
    // Set before loading so that chunks and their bodies are placed relative to this origin from
    // the beginning.
    set.SetPositionOffset(offset);
    set.LoadBaseChuncks(t, false);
    const Craft lander{Craft::State::RealTime, AtAngle(10, kRadius + 5), {}};
    set.UpdateChuncksLoading(std::span(&lander, 1), 0.02);
    ASSERT_FALSE(set.colliderChuncks().empty());
    EXPECT_EQ(world.BodyCount(), set.colliderChuncks().size());
    for (const Chunk* c : set.colliderChuncks()) {
        const Vec3 at = set.ScenePosition(*c);
        EXPECT_NEAR(at.x, c->origin.x - offset.x, 1e-3);
        EXPECT_NEAR(c->ColliderBody()->Position().x, at.x, 1e-3);
        EXPECT_NEAR(c->ColliderBody()->Position().y, at.y, 1e-3);
    }
    const orbits::Double3 moved = offset + orbits::Double3(2000, -2000, 0);
    // Moving the origin must shift the bodies that already exist as well, each to its chunk's
    // origin minus the new offset, without any chunk being rebuilt.
    set.SetPositionOffset(moved);
    for (const Chunk* c : set.colliderChuncks()) {
        EXPECT_NEAR(c->ColliderBody()->Position().x, c->origin.x - moved.x, 1e-3);
        EXPECT_NEAR(c->chunckNode.localPosition.y, c->origin.y - moved.y, 1e-3);
    }
    // Merging away removes the bodies too.
    set.AddDistanceMoved(200000);
    for (int i = 0; i < 10; ++i) set.UpdateChuncksLoading({}, 0.02);
    EXPECT_EQ(world.BodyCount(), 0u);
}

// The ground is solid from above: a ball dropped on it comes to rest on the surface.
TEST(ChunkSet, BallRestsOnTheGround) {
    BodyTerrain t("Test", kRadius, FlatData(4096, 512, 3));
    physics::World world({0, -9.81f});
    ChunkSet set(&world);
    // This puts the scene's y = 0 at the radius above the body's centre, so the ball falls and
    // rests at small coordinates. The craft below is still given relative to the body's centre.
    const orbits::Double3 offset(0, std::trunc(kRadius / 1000) * 1000, 0);  // on the +y axis
    set.SetPositionOffset(offset);
    set.LoadBaseChuncks(t, false);
    const Craft lander{Craft::State::RealTime, {0, kRadius + 20, 0}, {}};
    set.UpdateChuncksLoading(std::span(&lander, 1), 0.02);
    ASSERT_NE(ChunkUnder(set, 90), nullptr);
    ASSERT_TRUE(ChunkUnder(set, 90)->HasCollider());
    // x = 0 is exactly where two chunks meet; x = -100 is inside one.
    for (float x : {0.0f, -100.0f}) {
        physics::Body* ball = world.CreateBody(physics::Body::Type::Dynamic, {x, 20});
        ball->AddCollider(physics::Collider::Circle({0, 0}, 0.5f));
        ball->SetMassData(1, {0, 0});
        // 300 steps of 0.02 s are 6 s, while the fall of about 20 m takes 2 s, so the ball has
        // time to settle.
        for (int i = 0; i < 300; ++i) world.Step(0.02f);
        // The ball's x is turned into an angle around the body: at x = -100 that is 0.057 degrees
        // past 90. The sample is a height over the radius, and as the scene origin lies at the
        // radius it is also the scene's y.
        const double surface =
            t.GetTerrainSampleAtAngle(90 - ball->Position().x / kRadius * 180 / kPi);
        // Flat ground drawn as chords a little inside the circle.
        EXPECT_NEAR(ball->Position().y, surface + 0.5, 1.0) << x;
        EXPECT_GT(ball->Position().y, -1.0) << x;
        world.DestroyBody(ball);
    }
}

struct Trip {
    int frames = 0;
    int lowFrames = 0;  // frames within 200 m of the ground
    double worstLow = 0;
};

// Flies a craft along path(frame) -> position, driving the chunks each frame, and checks the
// partition and the collider under the craft whenever it is low.
Trip Fly(ChunkSet& set, const BodyTerrain& t, int frames, double dt,
         const std::function<orbits::Double3(int)>& path) {
    Trip trip;
    // Starting from the first position makes the first frame's velocity zero instead of a jump
    // from nowhere.
    orbits::Double3 prev = path(0);
    for (int f = 0; f < frames; ++f) {
        const orbits::Double3 p = path(f);
        const Craft craft{Craft::State::RealTime, p, (p - prev) / dt};
        prev = p;
        set.UpdateChuncksLoading(std::span(&craft, 1), dt);
        EXPECT_TRUE(Partition(set)) << "frame " << f;
        const double angle = std::atan2(p.y, p.x) * 180 / kPi;
        // The height over the actual terrain, as the sample by angle does not include the radius.
        const double height = p.magnitude2d() - t.Radius() - t.GetTerrainSampleAtAngle(angle);
        if (height < 200) {
            ++trip.lowFrames;
            const Chunk* under = ChunkUnder(set, angle);
            EXPECT_TRUE(under && under->HasCollider())
                << "frame " << f << " at " << angle << " deg, " << height << " m up";
            // Stops at the first hole so the log is not flooded. The frame in question is not
            // counted, so the caller's check of frames fails too.
            if (!(under && under->HasCollider())) return trip;
        }
        ++trip.frames;
    }
    return trip;
}

TEST(ChunkSet, DescentFromOrbitThenAWalkAroundThePlanet) {
    const auto& content = testing::LoadContent();
    ASSERT_TRUE(content.terrains);
    const auto* earth = content.system->Find("Earth");
    const BodyTerrain& t = *content.terrains->Find(earth);
    ChunkSet set;
    set.LoadBaseChuncks(t, false);
    const double R = earth->radius;
    // The speed of a circular orbit 100 km up; the body's mass value is used directly as its
    // gravitational parameter.
    const double orbitSpeed = std::sqrt(earth->mass / (R + 100000));

    // Down from 100 km to 30 m over the ground in 400 s, slowing from orbital speed.
    const double dt = 0.05;
    const int descent = 8000;
    double angle = 0;
    std::vector<orbits::Double3> path;
    for (int f = 0; f < descent; ++f) {
        // Dividing by descent - 1 makes s reach exactly 1 in the last frame. Halfway down, the
        // height below is 100000 * 0.25 + 15 = 25015 m.
        const double s = static_cast<double>(f) / (descent - 1);
        const double speed = orbitSpeed * (1 - s) + 40 * s;
        angle += speed * dt / (R + 1000) * 180 / kPi;
        const double ground = R + t.GetTerrainSampleAtAngle(angle);
        const double height = 100000 * std::pow(1 - s, 2) + 30 * s;
        // The planned height is measured from the bare radius, so the path is lifted wherever the
        // terrain would come closer than 30 m.
        path.push_back(AtAngle(angle, std::max(ground + 30, R + height)));
    }
    Trip down = Fly(set, t, descent, dt, [&](int f) { return path[f]; });
    EXPECT_EQ(down.frames, descent);
    EXPECT_GT(down.lowFrames, 100);

    // Then once round the planet, 40 m over the ground at 500 m/s.
    const double start = angle;
    const double step = 500 * dt / R * 180 / kPi;
    // The division is cut to a whole number; two extra frames carry the walk past its starting
    // point, so the place where the turn closes is crossed as well.
    const int walk = static_cast<int>(360 / step) + 2;
    Trip round = Fly(set, t, walk, dt, [&](int f) {
        const double a = start + f * step;
        return AtAngle(a, R + t.GetTerrainSampleAtAngle(a) + 40);
    });
    EXPECT_EQ(round.frames, walk);
    // At 40 m each frame is under the 200 m limit, so the collider was checked in every one.
    EXPECT_EQ(round.lowFrames, walk);
}

}  // namespace
}  // namespace apo::terrain
