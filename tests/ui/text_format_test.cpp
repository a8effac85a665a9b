#include "ui/text_format.h"

#include <limits>

#include <gtest/gtest.h>

namespace apo::game {
namespace {

TEST(TimeString, FormatsEachUnitWithItsPadding) {
    struct Case {
        double seconds;
        const char* text;
    };
    const Case cases[] = {
        {0, "0s"},
        {7, "7s"},
        {59.9, "59s"},
        {60, "1m 00s"},
        {125, "2m 05s"},
        {3725, "1h 02m 05s"},
        {36000, "10h 00m 00s"},
        {86400, "1d 00h 00m 00s"},
        {93784, "1d 02h 03m 04s"},
        {86400.0 * 400 + 45296, "400d 12h 34m 56s"},
    };
    for (const auto& c : cases) EXPECT_EQ(GetTimeString(c.seconds), c.text) << c.seconds;
}

TEST(TimeString, NonFiniteAndHugeValuesStayReadable) {
    EXPECT_EQ(GetTimeString(std::numeric_limits<double>::quiet_NaN()), "0s");
    // Far beyond 32-bit seconds: counted in 64 bits instead of wrapping to garbage.
    EXPECT_EQ(GetTimeString(86400.0 * 100000), "100000d 00h 00m 00s");
    EXPECT_FALSE(GetTimeString(std::numeric_limits<double>::infinity()).empty());
}

TEST(Figure, CountsDigitsOfTheIntegerPart) {
    struct Case {
        double value;
        int figures;
    };
    const Case cases[] = {
        {0.5, 0},  {1, 1},  {9.99, 1},  {999.9, 3},
        {1000, 4}, {-5, 0}, {1e15, 16}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& c : cases) EXPECT_EQ(GetFigure(c.value), c.figures) << c.value;
}

TEST(Figure, InfinityEnds) {
    // Every power of ten up to the largest double is below infinity: 309 of them.
    EXPECT_EQ(GetFigure(std::numeric_limits<double>::infinity()), 309);
}

}  // namespace
}  // namespace apo::game
