// Node world transforms against a reference built from complex numbers in double precision.

#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "platform/engine/node.h"
#include "platform/engine/scene.h"

namespace apo::engine {
namespace {

// One node's local transform. The rotation is in degrees, sx and sy scale the plane, and z is only
// an offset.
struct Link {
    double x, y, z, rotation, sx, sy;
};

// World position of a local point under a chain of links (root first): each link maps
// p -> t + R(rotation) * (s .* p).
std::complex<double> Reference(const std::vector<Link>& chain, std::complex<double> p) {
    // Runs from the leaf to the root, since the innermost link acts on the local point first and
    // each parent then acts on that result.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const std::complex<double> scaled(p.real() * it->sx, p.imag() * it->sy);
        // For the second chain and the local origin, the inner link gives (1, 0). The outer one
        // turns it by 90 degrees to (0, 1) and adds (10, -2), giving (10, -1).
        p = std::complex<double>(it->x, it->y) +
            std::polar(1.0, it->rotation * M_PI / 180) * scaled;
    }
    return p;
}

// Nests one node per link and returns the leaf, or null for an empty chain. The nodes belong to
// the scene.
Node* Build(Scene& scene, const std::vector<Link>& chain) {
    Node* parent = nullptr;
    for (const Link& l : chain) {
        Node* n = scene.CreateNode("n", parent);
        n->localPosition = {float(l.x), float(l.y), float(l.z)};
        n->localRotation = float(l.rotation);
        n->localScale = {float(l.sx), float(l.sy)};
        parent = n;
    }
    return parent;
}

// The reparenting test picks chains 1 and 2 by index, so new chains belong at the end.
const std::vector<std::vector<Link>> kChains = {
    {{3, 4, 0, 0, 1, 1}},
    {{10, -2, 1, 90, 1, 1}, {1, 0, 2, 0, 1, 1}},
    {{0, 0, 0, 30, 2, 2}, {1, 1, 0, -75, 0.5, 0.5}, {-3, 2, 0, 200, 1, 1}},
    {{5, 5, 0, 45, 1, 3}, {2, -1, 0, 10, -1, 1}},  // non-uniform and mirrored
    {{-100, 250, -5, 359, 1, 1}, {0.25, 0.5, 0, 1e-3, 1, 1}, {7, 7, 0, -90, 1.5, 1.5}},
};

TEST(NodeTransform, WorldPositionOfPointsMatchesTheReference) {
    for (std::size_t c = 0; c < kChains.size(); ++c) {
        Scene scene("S");
        Node* leaf = Build(scene, kChains[c]);
        // Depth is neither rotated nor scaled, so the offsets simply add up.
        double zSum = 0;
        for (const Link& l : kChains[c]) zSum += l.z;
        // The origin alone would not reveal the leaf's own rotation and scale, hence the other two
        // points.
        for (const auto local : {std::complex<double>(0, 0), std::complex<double>(1, 0),
                                 std::complex<double>(-2.5, 4)}) {
            const auto expected = Reference(kChains[c], local);
            const Vec3 got = leaf->TransformPoint({float(local.real()), float(local.imag()), 0});
            // Nodes store floats, so the allowed error grows with the distance: about 0.027 for a
            // point 270 units out.
            const double tol = 1e-4 * (1 + std::abs(expected));
            EXPECT_NEAR(got.x, expected.real(), tol) << "chain " << c;
            EXPECT_NEAR(got.y, expected.imag(), tol) << "chain " << c;
            EXPECT_NEAR(got.z, zSum, 1e-4) << "chain " << c;
            const Vec3 back = leaf->InverseTransformPoint(got);
            EXPECT_NEAR(back.x, local.real(), 1e-3) << "chain " << c;
            EXPECT_NEAR(back.y, local.imag(), 1e-3) << "chain " << c;
        }
    }
}

TEST(NodeTransform, SetWorldPositionAndRotationLandWhereAsked) {
    for (std::size_t c = 0; c < kChains.size(); ++c) {
        Scene scene("S");
        Node* leaf = Build(scene, kChains[c]);
        leaf->SetWorldPosition({12.5f, -7.25f, 3});
        const Vec3 p = leaf->WorldPosition();
        EXPECT_NEAR(p.x, 12.5, 1e-3) << c;
        EXPECT_NEAR(p.y, -7.25, 1e-3) << c;
        EXPECT_NEAR(p.z, 3, 1e-4) << c;
        leaf->SetWorldRotation(33);
        // The remainder folds the difference into -180 to 180, so 393 or -327 would pass as 33.
        EXPECT_NEAR(std::remainder(leaf->WorldRotation() - 33.0, 360.0), 0, 1e-3) << c;
    }
}

TEST(NodeTransform, ReparentingKeepsTheWorldPlaceWhenAsked) {
    Scene scene("S");
    Node* a = Build(scene, kChains[2]);
    Node* b = Build(scene, kChains[1]);
    const Vec3 before = a->WorldPosition();
    const float rotBefore = a->WorldRotation();
    // The leaf's world rotation is 30 - 75 + 200 = 155 degrees and b's is 90, so its local
    // rotation has to become 65. Scales cancel out here, 2 times 0.5 being 1.
    ASSERT_TRUE(a->SetParent(b, /*keepWorld=*/true));
    EXPECT_NEAR(a->WorldPosition().x, before.x, 1e-3);
    EXPECT_NEAR(a->WorldPosition().y, before.y, 1e-3);
    EXPECT_NEAR(std::remainder(a->WorldRotation() - rotBefore, 360.0f), 0, 1e-3);
    EXPECT_EQ(a->Parent(), b);
}

}  // namespace
}  // namespace apo::engine
