#include <gtest/gtest.h>

#include <cmath>

#include "terrain/chunk.h"
#include "terrain_fixtures.h"

namespace apo::terrain {
namespace {

TEST(ChunkMesh, FanOfTrianglesAroundTheCentre) {
    EXPECT_TRUE(GenerateIndices(2).empty());
    EXPECT_EQ(GenerateIndices(3), (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(GenerateIndices(5), (std::vector<int>{0, 2, 1, 0, 3, 2, 0, 4, 3}));
}

TEST(ChunkMesh, TextureChannelsFollowTheSurface) {
    TerrainData d = testing::FlatData(64, 8, 2, 16);
    d.terrainMaterial = "Ground";
    d.mapMaterial = "MapGround";
    d.mapColor = {0.1f, 0.2f, 0.3f, 1};
    BodyTerrain t("Test", 100000, d);
    const double from = 24;  // a chunk of level 1: 4 units at 4 samples per unit
    Chunk c(t, from, 4, 1, false, true);
    const TerrainMesh& m = c.chunckNode.mesh;
    ASSERT_EQ(m.vertices.size(), 18u);
    EXPECT_EQ(m.triangles.size(), 16u * 3);
    EXPECT_EQ(m.uv0[0], (Vec2{0, 1}));
    EXPECT_EQ(m.uv1[0], (Vec2{0, 0}));
    for (std::size_t i = 0; i + 1 < m.vertices.size(); ++i) {
        // The ground texture repeats once per unit and starts at from modulo 10.
        EXPECT_NEAR(m.uv0[i + 1].x, i * 0.25 + 4, 1e-5);
        // The fraction of the turn, 1 on the surface.
        EXPECT_NEAR(m.uv1[i + 1].x, (from + i * 0.25) / 64, 1e-6);
        EXPECT_EQ(m.uv1[i + 1].y, 1);
        EXPECT_EQ(m.uv2[i + 1].x, 0.5f);
    }
    EXPECT_EQ(m.material, "Ground");
    EXPECT_FALSE(m.privateMaterial);
    EXPECT_EQ(m.sortingLayer, "Default");
    EXPECT_EQ(m.orderInLayer, 10);
    // The body's centre in the chunk's own frame.
    EXPECT_EQ(c.chunckPosOffset.x, static_cast<float>(-c.origin.x));
    // Its top: above the middle of the arc, half as wide as the arc at that height.
    const double middle = (from + 2) / 64 * 2 * 3.14159265358979323846;
    EXPECT_NEAR(std::atan2(c.topPosition.y, c.topPosition.x), middle, 1e-9);
    EXPECT_NEAR(c.topPosition.magnitude2d(), 100000 + d.maxTerrainHeight, 1e-6);
    EXPECT_NEAR(c.topSizeHalf, 2 * 3.14159265358979323846 * 100001 * 4 / 64 / 2, 1e-3);

    Chunk map(t, 0, 8, 0, true, false);
    EXPECT_EQ(map.chunckNode.mesh.material, "MapGround");
    EXPECT_TRUE(map.chunckNode.mesh.privateMaterial);
    EXPECT_EQ(map.chunckNode.mesh.tint, d.mapColor);
}

// Every collider point of a chunk is on the ground, including the one that reaches into the
// next chunk and the joint between them.
TEST(ChunkCollider, PointsLieOnTheGroundAndOverlapTheNextChunk) {
    const auto& content = testing::LoadContent();
    const BodyTerrain& t = *content.terrains->Find("Mars");
    const auto& finest = t.Data().detailLevels.back();
    const int level = static_cast<int>(t.Data().detailLevels.size()) - 1;
    Chunk a(t, 100, finest.chunckSize, level, false, true);
    Chunk b(t, 100 + finest.chunckSize, finest.chunckSize, level, false, true);
    const auto& pa = a.ColliderPoints();
    const auto& pb = b.ColliderPoints();
    ASSERT_EQ(pa.size(), static_cast<std::size_t>(finest.chunckSize * finest.LOD) + 2);
    const auto world = [](const Chunk& c, Vec2 p) {
        return orbits::Double3(c.origin.x + p.x, c.origin.y + p.y, 0);
    };
    for (Vec2 p : pa) {
        const auto w = world(a, p);
        const double angle = std::atan2(w.y, w.x) * 180 / 3.14159265358979323846;
        EXPECT_NEAR(w.magnitude2d(), t.Radius() + t.GetTerrainSampleAtAngle(angle), 1e-3);
    }
    // a's last two points are b's first two.
    for (int k = 0; k < 2; ++k) {
        const auto wa = world(a, pa[pa.size() - 2 + k]);
        const auto wb = world(b, pb[k]);
        EXPECT_NEAR(wa.x, wb.x, 1e-3);
        EXPECT_NEAR(wa.y, wb.y, 1e-3);
    }
}

}  // namespace
}  // namespace apo::terrain
