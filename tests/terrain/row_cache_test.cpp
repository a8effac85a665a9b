// Kept chunk rows against the noise they stand for: the uncached computation is the reference.

#include <gtest/gtest.h>

#include <cmath>
#include <span>

#include "terrain/chunk.h"
#include "terrain/chunk_set.h"
#include "terrain_fixtures.h"

namespace apo::terrain {
namespace {

// A private copy of the home body's terrain, its rows empty, and a twin that keeps none.
struct Earth {
    const orbits::CelestialBodyData* body = nullptr;
    std::unique_ptr<BodyTerrain> kept, fresh;
    Earth() {
        const auto& content = testing::LoadContent();
        body = content.system->Find("Earth");
        kept = std::make_unique<BodyTerrain>(*content.terrains->Find(body));
        kept->Rows().SetBudget(0);
        kept->Rows().SetBudget(RowCache::kDefaultBudgetPoints);
        fresh = std::make_unique<BodyTerrain>(*kept);
        fresh->Rows().SetBudget(0);
    }
};

void ExpectSameRow(const BodyTerrain& a, const BodyTerrain& b, double from, double size, double LOD,
                   bool offset) {
    orbits::Double3 oa, ob;
    const TerrainPoints ra = a.GetTerrainPoints(from, size, LOD, offset, &oa);
    const TerrainPoints rb = b.GetTerrainPoints(from, size, LOD, offset, &ob);
    ASSERT_EQ(ra.points.size(), rb.points.size());
    EXPECT_EQ(oa.x, ob.x);
    EXPECT_EQ(oa.y, ob.y);
    for (std::size_t i = 0; i < ra.points.size(); ++i) {
        ASSERT_EQ(ra.points[i], rb.points[i]) << from << " level LOD " << LOD << " point " << i;
        ASSERT_EQ(ra.uvOthers[i], rb.uvOthers[i]) << from << " point " << i;
    }
}

// Every level's chunks, in both frames, asked twice: the second time from the rows kept, and
// each time exactly what the noise gives.
TEST(RowCache, KeptRowsAreTheRowsTheNoiseGives) {
    Earth e;
    ASSERT_TRUE(e.body);
    const auto& levels = e.kept->Data().detailLevels;
    ASSERT_FALSE(levels.empty());
    int asked = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& level : levels) {
            for (int k = 0; k < 2; ++k) {
                const double from = std::fmod(1234.5 + k * level.chunckSize, e.kept->Length());
                for (bool offset : {false, true}) {
                    ExpectSameRow(*e.kept, *e.fresh, from, level.chunckSize, level.LOD, offset);
                    if (pass == 0) ++asked;
                }
            }
        }
    }
    EXPECT_EQ(e.kept->Rows().Misses(), std::uint64_t(asked));
    EXPECT_EQ(e.kept->Rows().Hits(), std::uint64_t(asked));
    EXPECT_EQ(e.fresh->Rows().Points(), 0u);
}

// A small budget drops the oldest rows and stays under it; what is asked again is rebuilt right.
TEST(RowCache, BudgetDropsTheOldestRows) {
    Earth e;
    const auto& finest = e.kept->Data().detailLevels.back();
    const std::size_t row = std::size_t(finest.chunckSize * finest.LOD) + 2;
    e.kept->Rows().SetBudget(row * 8);
    for (int k = 0; k < 20; ++k) {
        e.kept->GetTerrainPoints(k * finest.chunckSize, finest.chunckSize, finest.LOD, true);
        EXPECT_LE(e.kept->Rows().Points(), row * 8);
    }
    const auto hits = e.kept->Rows().Hits();
    ExpectSameRow(*e.kept, *e.fresh, 19 * finest.chunckSize, finest.chunckSize, finest.LOD, true);
    EXPECT_EQ(e.kept->Rows().Hits(), hits + 1);  // the newest is kept
    ExpectSameRow(*e.kept, *e.fresh, 0, finest.chunckSize, finest.LOD, true);
    EXPECT_EQ(e.kept->Rows().Hits(), hits + 1);  // the oldest was dropped and is built again
}

// A craft flying out and back over the same ground: the way back splits the same chunks again
// and computes no row twice; the meshes match a terrain that keeps nothing.
TEST(RowCache, FlyingBackOverTheSameGroundComputesNoRowAgain) {
    Earth e;
    const double R = e.body->radius;
    auto fly = [&](const BodyTerrain& terrain, ChunkSet& set, double fromDeg, double toDeg) {
        const int frames = 400;
        for (int f = 0; f <= frames; ++f) {
            const double a = (fromDeg + (toDeg - fromDeg) * f / frames) * M_PI / 180;
            const double r = R + terrain.GetTerrainSampleAtAngle(a * 180 / M_PI) + 300;
            const ChunkSet::Craft craft{
                ChunkSet::Craft::State::RealTime, {std::cos(a) * r, std::sin(a) * r, 0}, {0, 0, 0}};
            set.AddDistanceMoved(R * std::fabs(toDeg - fromDeg) * M_PI / 180 / frames);
            set.UpdateChuncksLoading(std::span(&craft, 1), 0.02);
        }
    };
    ChunkSet set, reference;
    set.LoadBaseChuncks(*e.kept, false);
    reference.LoadBaseChuncks(*e.fresh, false);
    fly(*e.kept, set, 10, 10.5);
    fly(*e.kept, set, 10.5, 10);
    const auto missesOut = e.kept->Rows().Misses();
    fly(*e.kept, set, 10, 10.5);
    fly(*e.kept, set, 10.5, 10);
    EXPECT_EQ(e.kept->Rows().Misses(), missesOut);
    EXPECT_GT(e.kept->Rows().Hits(), 0u);
    for (int i = 0; i < 2; ++i) {
        fly(*e.fresh, reference, 10, 10.5);
        fly(*e.fresh, reference, 10.5, 10);
    }
    ASSERT_EQ(set.activeChuncks().size(), reference.activeChuncks().size());
    for (std::size_t i = 0; i < set.activeChuncks().size(); ++i) {
        const Chunk& a = *set.activeChuncks()[i];
        const Chunk& b = *reference.activeChuncks()[i];
        EXPECT_EQ(a.from, b.from);
        EXPECT_EQ(a.chunckNode.mesh.vertices, b.chunckNode.mesh.vertices);
        EXPECT_EQ(a.ColliderPoints(), b.ColliderPoints());
    }
}

}  // namespace
}  // namespace apo::terrain
