#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/noise/perlin.h"

namespace apo::noise {
namespace {

template <typename F, typename G>
double MeanDifference(F f, G g) {
    double sum = 0;
    const int n = 2000;
    for (int i = 0; i < n; ++i) sum += std::fabs(f(i * 0.0731) - g(i * 0.0731));
    return sum / n;
}

TEST(Perlin, LatticePointsAreTheMiddleValue) {
    for (int variant : {0, 1, 77, -5}) {
        for (int x : {-300, -1, 0, 1, 2, 17, 255, 256, 100000}) {
            for (int y : {0, 3}) EXPECT_EQ(Perlin(x, y, 0, variant), 0.5) << x << "," << y;
        }
    }
}

// Along y = 0 the noise leaves each lattice point with the x part of one of eight unit
// gradients at 22.5 + k * 45 degrees, scaled by the stretch that maps the output to 0 .. 1.
TEST(Perlin, SlopeAtLatticePointsComesFromTheGradientSet) {
    const double s = std::sqrt(0.5);
    const double c1 = std::cos(22.5 * 3.14159265358979323846 / 180) * s;
    const double c2 = std::cos(67.5 * 3.14159265358979323846 / 180) * s;
    const std::set<double> allowed{c1, -c1, c2, -c2};
    const double h = 1e-6;
    std::set<double> seen;
    for (int x = 0; x < 64; ++x) {
        const double slope = (Perlin(x + h, 0) - Perlin(x - h, 0)) / (2 * h);
        bool ok = false;
        for (double a : allowed) {
            if (std::fabs(slope - a) < 1e-5) {
                ok = true;
                seen.insert(a);
            }
        }
        EXPECT_TRUE(ok) << "slope " << slope << " at " << x;
    }
    EXPECT_EQ(seen.size(), 4u);  // a real mix of directions, not one
}

TEST(Perlin, StaysInRangeAndIsContinuous) {
    double lo = 1, hi = 0, prev = Perlin(0, 0.37);
    for (int i = 1; i < 200000; ++i) {
        const double x = i * 0.001;
        const double v = Perlin(x, 0.37);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        EXPECT_LT(std::fabs(v - prev), 0.01) << x;
        prev = v;
    }
    EXPECT_GE(lo, 0.0);
    EXPECT_LE(hi, 1.0);
    EXPECT_LT(lo, 0.25);  // spans most of the range
    EXPECT_GT(hi, 0.75);
}

TEST(Perlin, PeriodicNoiseRepeatsExactlyAndPlainNoiseDoesNot) {
    for (int period : {1, 3, 16, 300, 1000}) {
        for (double x : {0.0, 0.25, 0.731, 2.5, 12.125}) {
            EXPECT_NEAR(Perlin(x + period, 0, period), Perlin(x, 0, period), 1e-12);
            EXPECT_NEAR(Perlin(x - 3.0 * period, 0, period), Perlin(x, 0, period), 1e-12);
        }
    }
    // Without a period, values a few cells apart are unrelated.
    EXPECT_GT(MeanDifference([](double x) { return Perlin(x + 16, 0); },
                             [](double x) { return Perlin(x, 0); }),
              0.05);
}

TEST(Perlin, VariantsAreDifferentFields) {
    EXPECT_GT(MeanDifference([](double x) { return Perlin(x, 0, 0, 1); },
                             [](double x) { return Perlin(x, 0, 0, 2); }),
              0.05);
}

TEST(Perlin, BadCoordinatesGiveTheMiddleValue) {
    EXPECT_EQ(Perlin(NAN, 0), 0.5);
    EXPECT_EQ(Perlin(INFINITY, 0), 0.5);
    EXPECT_EQ(Perlin(0.3, -INFINITY), 0.5);
    const double far = Perlin(1e300, 0);
    EXPECT_TRUE(std::isfinite(far));
}

// The same inputs give the same values on every run and machine: these were recorded once.
TEST(Perlin, KnownValues) {
    struct Case {
        double x, y;
        int period, variant;
        double expected;
    };
    const Case cases[] = {
#include "perlin_known_values.inc"
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Perlin(c.x, c.y, c.period, c.variant), c.expected, 1e-12)
            << c.x << "," << c.y << " period " << c.period << " variant " << c.variant;
}

TEST(FractalPerlin, KeepsThePeriodAndTheRange) {
    for (double x : {0.1, 1.7, 5.5}) {
        EXPECT_NEAR(FractalPerlin(x + 8, 0.2, 5, 0.5, 8), FractalPerlin(x, 0.2, 5, 0.5, 8), 1e-12);
    }
    for (int i = 0; i < 5000; ++i) {
        const double v = FractalPerlin(i * 0.013, 0.5, 6, 0.6, 0, 3);
        ASSERT_GE(v, 0.0);
        ASSERT_LE(v, 1.0);
    }
}

}  // namespace
}  // namespace apo::noise
