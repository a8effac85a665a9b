// Which saved floating origins a load takes back: only one the flight world could have kept for
// the main craft; anything else is derived afresh from the craft.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "saving/saved_origin.h"

namespace apo::saving {
namespace {

using orbits::Double3;

TEST(SavedOrigin, TakenBackOnlyWhenTheWorldCouldHaveKeptIt) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Double3 craft{-441.5, 318054.3, 0};
    struct Case {
        const char* what;
        Double3 origin;
        bool usable;
    };
    const Case cases[] = {
        {"the kilometre the craft is in", {0, 318000, 0}, true},
        {"the next kilometre up, as the world shifts it", {0, 319000, 0}, true},
        {"a kilometre to the side", {-1000, 318000, 0}, true},
        {"two kilometres away", {0, 320000, 0}, false},
        {"not whole kilometres", {0, 318500, 0}, false},
        {"off the plane", {0, 318000, 5}, false},
        {"not a number", {nan, 318000, 0}, false},
        {"infinite", {0, inf, 0}, false},
        {"the planet's centre", {0, 0, 0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(UsableSavedOrigin(c.origin, craft), c.usable) << c.what;
}

}  // namespace
}  // namespace apo::saving
