// Readout texts against hand-worked decimal values: lengths keep their unit's decimals and are
// truncated, never rounded up, even where the binary double sits just below the decimal.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "scenes/flight_scene/flight_text.h"
#include "ui/text_wrap.h"

namespace apo::game::flight {
namespace {

// Compares the flight readout's formatters with exact strings. The single-value formatters are
// checked by tables of edge values; ReadoutText is checked on one Readout whose fields change
// between expectations, so a later expectation relies on what earlier lines left in it. The last
// large test measures lines instead of reading them: a sweep of readouts must fit the width of
// LongestReadoutForms, both sides using the same fontless estimate.
TEST(FlightText, RoundUITruncatesToTheUnitsDecimals) {
    struct Case {
        double value;
        const char* text;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Rows sit on both sides of each change of form: one decimal below 100 m, whole metres up to
    // 9999.9, kilometres from 10000, two-decimal Mm from 100000000. 0.3 is stored slightly below
    // 0.3, so cutting its exact binary value would show 0.2.
    const Case cases[] = {
        {0, "0.0m"},
        {57.86, "57.8m"},
        {99.95, "99.9m"},
        {100, "100m"},
        {4321.9, "4321m"},
        {9999.9, "9999m"},
        {10000, "10.0km"},
        {12345, "12.3km"},
        {99999999, "99999.9km"},
        {100000000, "100.00Mm"},
        {250000000, "250.00Mm"},
        // Binary doubles just under the decimal they stand for.
        {128140000, "128.14Mm"},
        {0.3, "0.3m"},
        {4.35, "4.3m"},
        {20100, "20.1km"},
        {inf, ""},
        {-5, "0.0m"},
        {std::nan(""), "0.0m"},
    };
    for (const Case& c : cases) EXPECT_EQ(RoundUI(c.value), c.text) << c.value;
}

TEST(FlightText, SpeedShowsOneDecimalBelowAHundred) {
    struct Case {
        double v;
        const char* text;
    };
    // A speed that truncates to nothing, such as 0.04, is a bare "0", like a negative or NaN one,
    // while 5 keeps its "5.0".
    const Case cases[] = {{0, "0"},        {0.04, "0"},        {5, "5.0"},     {0.34, "0.3"},
                          {99.99, "99.9"}, {100, "100"},       {150.7, "150"}, {2295.4, "2295"},
                          {-1, "0"},       {std::nan(""), "0"}};
    for (const Case& c : cases) EXPECT_EQ(SpeedText(c.v), c.text) << c.v;
}

TEST(FlightText, ReadoutNamesTheHeightKindAndOrbitFigures) {
    Readout r;
    r.velocity = 5;
    r.height = 12345;
    EXPECT_EQ(ReadoutText(r), "高度: 12.3km\n 速度 : 5.0m/s");
    // The flag changes the label alone; the height still goes through the same length format.
    r.terrainHeight = true;
    r.height = 57.86;
    EXPECT_EQ(ReadoutText(r), "高度 (地形 ): 57.8m\n 速度 : 5.0m/s");
    r.terrainHeight = false;
    r.orbitInfo = true;
    // An eccentricity above 1 is an open orbit with no far point, hence the infinity. The readout
    // shows it as 0.0m, although RoundUI by itself gives an empty text for infinity.
    r.orbit = {std::numeric_limits<double>::infinity(), 38201, 1.2345};
    EXPECT_EQ(ReadoutText(r),
              "高度: 57.8m\n 速度 : 5.0m/s\n 远重心点: 0.0m\n 近重心点: 38.2km\n 离心率: 1.23");
}

TEST(FlightText, PitchIsWholeDegreesFromTheVertical) {
    struct Case {
        double degrees;
        const char* text;
    };
    // Angles are rounded to the nearest degree, unlike lengths, and wrapped into the range above
    // -180 up to 180: -450 + 360 = -90. -179.6 rounds to -180 and must then become 180, so the
    // fold has to hold after rounding too. -0.4 must not leave a "-0".
    const Case cases[] = {
        {0, "0"},
        {-0.4, "0"},
        {0.5, "1"},
        {44.6, "45"},
        {-30.2, "-30"},
        {90, "90"},
        {179.6, "180"},
        {-179.6, "180"},
        {-180, "180"},
        {270, "-90"},
        {-450, "-90"},
        {720.4, "0"},
        {std::nan(""), "0"},
        {std::numeric_limits<double>::infinity(), "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(PitchText(c.degrees), c.text) << c.degrees;
}

TEST(FlightText, ThePitchLineFollowsTheSpeedWhenKnown) {
    Readout r;
    r.height = 12345;
    r.velocity = 5;
    r.pitchKnown = true;
    r.pitch = 12.4;
    EXPECT_EQ(ReadoutText(r), "高度: 12.3km\n 速度 : 5.0m/s\n 俯仰角: 12°");
    r.orbitInfo = true;
    r.orbit = {70000, 38201, 0.5};
    EXPECT_EQ(ReadoutText(r),
              "高度: 12.3km\n 速度 : 5.0m/s\n 俯仰角: 12°\n 远重心点: 70.0km\n 近重心点: "
              "38.2km\n 离心率: 0.50");
    // The pitch still holds 12.4, so the line's absence shows that the flag alone decides.
    r.pitchKnown = false;
    EXPECT_EQ(ReadoutText(r).find("俯仰角"), std::string::npos);
}

TEST(FlightText, WarpMessagesNameTheBodysOwnLimit) {
    EXPECT_EQ(WarpRateText(5), "5x 时间加速");
    EXPECT_EQ(WarpRateText(1), "1x 时间加速");
    EXPECT_EQ(LowWarpRefusalText(25), "25km以下的高度不能改变时间速率");
    EXPECT_EQ(LowWarpRefusalText(5), "5km以下的高度不能改变时间速率");
    // A fractional limit keeps its decimal, while whole ones carry no ".0".
    EXPECT_EQ(LowWarpRefusalText(2.5), "2.5km以下的高度不能改变时间速率");
    EXPECT_EQ(WarpStoppedText(25), "无法在此高度以下改变时间速率: 25km");
    EXPECT_EQ(WarpStoppedText(180), "无法在此高度以下改变时间速率: 180km");
}

// The widest line of a text at one size, by the estimate the layout uses without a font.
float WidestLine(const std::string& text) {
    const TextWidth width = TextWidthAt(nullptr, 30);
    std::istringstream lines(text);
    float widest = 0;
    for (std::string line; std::getline(lines, line);) widest = std::max(widest, width(line));
    return widest;
}

TEST(FlightText, TheLongestFormsAreAtLeastAsWideAsAnyReadout) {
    // Heights from the pad to far space, in both forms, with every speed and pitch magnitude:
    // no readout line is wider than the forms the readout is sized for.
    for (bool orbitInfo : {false, true}) {
        const float longest = WidestLine(LongestReadoutForms(orbitInfo));
        // A factor of 1.7 covers 0.05 m to just under 1e12 m in 58 steps, passing through every
        // unit.
        for (bool terrain : {true, false})
            for (double height = 0.05; height < 1e12; height *= 1.7)
                for (double speed : {0.0, 5.0, 99.99, 150.7, 4321.0, 9999.9})
                    for (double pitch : {0.0, -9.0, 45.0, -135.0, 180.0}) {
                        Readout r;
                        r.terrainHeight = terrain;
                        // The longer terrain label is paired with at most four-digit metres;
                        // larger heights are tried with the plain label.
                        r.height = terrain ? std::min(height, 9999.0) : height;
                        r.velocity = speed;
                        r.pitchKnown = true;
                        r.pitch = pitch;
                        r.orbitInfo = orbitInfo;
                        r.orbit = {height, height / 2, 0.42};
                        // ASSERT ends the test at the first line that is too wide, rather than
                        // reporting thousands of similar combinations.
                        ASSERT_LE(WidestLine(ReadoutText(r)), longest)
                            << ReadoutText(r) << " at height " << height;
                    }
        EXPECT_LE(WidestLine(WarpElapsedText("23h 59m 59s")), longest);
    }
}

TEST(FlightText, TheWarpCounterSaysWhatItCounts) {
    EXPECT_EQ(WarpElapsedText("1m 34s"), "已加速时间: 1m 34s");
}

}  // namespace
}  // namespace apo::game::flight
