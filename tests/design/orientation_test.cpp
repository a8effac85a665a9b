// Orientation against an independent model: the 2x2 matrix R(z) * diag(x, y), with R built
// from cos and sin of z and rounded to whole entries.

#include "design/orientation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace apo::design {
namespace {

// Comparing doubles with == is sound here because the entries are whole numbers, and -0 equals 0.
struct Matrix {
    double a, b, c, d;  // [[a, b], [c, d]]
    Vec2 operator*(Vec2 v) const { return {float(a * v.x + b * v.y), float(c * v.x + d * v.y)}; }
    Matrix operator*(const Matrix& m) const {
        return {a * m.a + b * m.c, a * m.b + b * m.d, c * m.a + d * m.c, c * m.b + d * m.d};
    }
    bool operator==(const Matrix& m) const { return a == m.a && b == m.b && c == m.c && d == m.d; }
};

// Rounding turns the tiny remainder that cos gives at 90 degrees into a true 0. This holds only
// for multiples of 90.
Matrix Rotation(int degrees) {
    const double r = degrees * M_PI / 180.0;
    const double c = std::round(std::cos(r)), s = std::round(std::sin(r));
    return {c, -s, s, c};
}

// The mirror acts first, then the turn. For (-1, 1, -90) the vector (1, 0) becomes (-1, 0) and
// then (0, 1); the other order would give (0, -1).
Matrix Model(const Orientation& o) {
    return Rotation(o.z) * Matrix{double(o.x), 0, 0, double(o.y)};
}

// 90 and 450 lie outside the 0 to -270 that quarter turns produce, so code that matches only those
// four values is caught.
const std::vector<int> kRotations = {0, -90, -180, -270, 90, 450};
const std::vector<Vec2> kVectors = {{1, 0}, {0, 1}, {2.5f, -0.75f}, {-3, 4}, {0.1f, 0.3f}};

std::vector<Orientation> AllOrientations() {
    std::vector<Orientation> all;
    for (int x : {1, -1})
        for (int y : {1, -1})
            for (int z : kRotations) all.emplace_back(x, y, z);
    return all;
}

TEST(Orientation, VectorsMatchTheMatrixModelExactly) {
    for (const Orientation& o : AllOrientations())
        for (Vec2 v : kVectors) {
            // The entries are 0, 1 or -1, so the products lose no digits and exact comparison is
            // fair even for 0.1f.
            const Vec2 expected = Model(o) * v;
            const Vec2 got = o.Apply(v);
            EXPECT_EQ(got.x, expected.x) << o.x << " " << o.y << " " << o.z;
            EXPECT_EQ(got.y, expected.y) << o.x << " " << o.y << " " << o.z;
        }
}

TEST(Orientation, AnglesFollowTheDirectionTheMatrixMapsTo) {
    for (const Orientation& o : AllOrientations())
        for (float a : {0.0f, 0.3f, 1.2f, -2.0f, 3.0f}) {
            const Vec2 dir = Model(o) * Vec2{std::cos(a), std::sin(a)};
            const double expected = std::atan2(dir.y, dir.x);
            // The remainder folds the difference into -pi..pi, so angles a full turn apart count
            // as equal.
            const double diff = std::remainder(double(o.ApplyAngle(a)) - expected, 2 * M_PI);
            EXPECT_NEAR(diff, 0, 2e-5) << o.x << " " << o.y << " " << o.z << " a=" << a;
        }
}

TEST(Orientation, ThreeComponentVectorsDropTheirThirdComponent) {
    for (const Orientation& o : AllOrientations()) {
        const Vec3 got = o.Apply(Vec3{2, -1, 7});
        const Vec2 expected = Model(o) * Vec2{2, -1};
        EXPECT_EQ(got.x, expected.x);
        EXPECT_EQ(got.y, expected.y);
        EXPECT_EQ(got.z, 0);
    }
}

// Mirroring and turning act on the screen: new matrix = screen operation * old matrix.
TEST(Orientation, FlipsAndQuarterTurnsActInScreenAxes) {
    const Matrix mirrorX{-1, 0, 0, 1}, mirrorY{1, 0, 0, -1}, clockwise = Rotation(-90);
    for (const Orientation& start : AllOrientations()) {
        Orientation o = start;
        o.FlipX();
        // For a part turned by a quarter, mirroring the screen's x means changing the part's own y
        // sign. Comparing matrices checks the effect without fixing which member changes.
        EXPECT_EQ(Model(o), mirrorX * Model(start)) << start.z;
        o = start;
        o.FlipY();
        EXPECT_EQ(Model(o), mirrorY * Model(start)) << start.z;
        o = start;
        o.Rotate90();
        EXPECT_EQ(Model(o), clockwise * Model(start)) << start.z;
    }
}

TEST(Orientation, DifferenceThenSumGivesBackTheFirst) {
    for (const Orientation& a : AllOrientations())
        for (const Orientation& b : AllOrientations()) {
            // All three members must return exactly, also for z = 90 and 450, so the sum may not
            // fold z into a single turn.
            const Orientation back = (a - b) + b;
            EXPECT_EQ(back.x, a.x);
            EXPECT_EQ(back.y, a.y);
            EXPECT_EQ(back.z, a.z);
        }
}

TEST(Orientation, DocumentedCases) {
    // A zero x or y is read as 1, since a factor of 0 would flatten the part.
    EXPECT_EQ(Orientation(0, 0, 0), Orientation());
    EXPECT_EQ(Orientation(0, -1, 90), Orientation(1, -1, 90));

    Orientation o;
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        o.Rotate90();
        seen.push_back(o.z);
    }
    // The fourth turn ends at 0, not at -360.
    EXPECT_EQ(seen, (std::vector<int>{-90, -180, -270, 0}));
    o = Orientation(1, 1, 90);
    o.Rotate90();
    EXPECT_EQ(o.z, 0);

    // At a quarter turn the screen's x runs along the part's y, so FlipX changes y and leaves x.
    o = Orientation(1, 1, -90);
    o.FlipX();
    EXPECT_EQ(o.x, 1);
    EXPECT_EQ(o.y, -1);

    struct Case {
        Vec2 v;
        Orientation o;
        Vec2 expected;
    };
    // In the last case the mirror takes (0, 1) to (0, -1) and the half turn brings it back.
    for (const Case& c : {Case{{1, 0}, {1, 1, -90}, {0, -1}}, Case{{1, 0}, {-1, 1, 0}, {-1, 0}},
                          Case{{0, 1}, {1, -1, -180}, {0, 1}}}) {
        const Vec2 got = c.v * c.o;
        EXPECT_EQ(got.x, c.expected.x);
        EXPECT_EQ(got.y, c.expected.y);
    }
    // Mirroring both axes equals a half turn, and the result is not folded back below pi.
    EXPECT_NEAR(Orientation(-1, -1, 0).ApplyAngle(0.4f), M_PI + 0.4, 1e-6);
}

TEST(Orientation, WrittenAsIntegerMembersInOrder) {
    // Compares the exact text, so member order and whole numbers without a decimal point matter.
    EXPECT_EQ(json::Dump(Orientation(-1, 1, -270).ToJson()), R"({"x":-1,"y":1,"z":-270})");
}

}  // namespace
}  // namespace apo::design
