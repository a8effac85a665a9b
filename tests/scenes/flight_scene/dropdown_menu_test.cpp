// The flight menu's drop-down: toggling between shut (0) and open (1.4), the time running there
// in 0.2 s, and the entries live at their places from the tap that opens the menu.

#include <gtest/gtest.h>

#include <cmath>

#include "scenes/flight_scene/dropdown_menu.h"

namespace apo::game::flight {
namespace {

TEST(DropdownMenu, OpensInAFifthOfASecondAndShutsOnToggleOrClose) {
    DropdownMenu m;
    m.Toggle();
    EXPECT_FLOAT_EQ(m.target, 1.4f);
    m.Step(0.1f);
    EXPECT_NEAR(m.Fraction(), 0.5f, 1e-5);
    m.Step(0.5f);
    EXPECT_FLOAT_EQ(m.time, 1.4f);  // never past the target
    m.Toggle();
    EXPECT_FLOAT_EQ(m.target, 0);
    m.Toggle();
    m.Close();
    EXPECT_FALSE(m.Open());
    m.Step(1);
    EXPECT_FLOAT_EQ(m.time, 0);
    m.Step(std::nanf(""));
    EXPECT_FLOAT_EQ(m.time, 0);
}

}  // namespace
}  // namespace apo::game::flight
