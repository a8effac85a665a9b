/*
 * Checks the JSON helpers at their edges: the text Dump writes, the input Parse refuses, and the
 * default the typed readers return when a member cannot be used.
 */
#include "platform/json/json.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace apo::json {
namespace {

TEST(Json, KeepsDeclarationOrderAndShortestFloats) {
    Json record;
    record["zeta"] = 1;
    // Widened to double as it stands, 0.1f would be written as 0.10000000149011612.
    record["alpha"] = FloatForJson(0.1f);
    record["mid"] = 1e21;
    EXPECT_EQ(Dump(record), R"({"zeta":1,"alpha":0.1,"mid":1e+21})");
}

TEST(Json, NeverWritesNonFiniteNumbers) {
    Json record = {{"a", std::numeric_limits<double>::quiet_NaN()},
                   {"b", {1.5, std::numeric_limits<double>::infinity()}}};
    EXPECT_EQ(Dump(record), R"({"a":0.0,"b":[1.5,0.0]})");
}

TEST(Json, ParseRefusesMalformedDeepAndHugeText) {
    std::string error;
    EXPECT_FALSE(Parse("{\"a\":", &error));
    EXPECT_EQ(error, "not valid JSON");
    // A hundred nested arrays are well-formed JSON, so only the depth limit can refuse them.
    EXPECT_FALSE(Parse(std::string(100, '[') + std::string(100, ']'), &error));
    EXPECT_FALSE(Parse(std::string(2000, ' '), &error, 1000));
    // Brackets inside strings do not count as nesting.
    EXPECT_TRUE(Parse("{\"s\":\"" + std::string(200, '[') + "\"}"));
}

TEST(Json, ReadersKeepDefaultsForAbsentOrMistypedMembers) {
    Json record = Json::parse(R"({"n":2.5,"s":"x","b":true,"big":1e300})");
    EXPECT_EQ(GetDouble(record, "n", 0), 2.5);
    EXPECT_EQ(GetDouble(record, "s", 7), 7);
    // 1e300 is a number but fits no integer type, so the default comes back.
    EXPECT_EQ(GetInt(record, "big", -1), -1);
    EXPECT_EQ(GetString(record, "missing", "d"), "d");
    EXPECT_TRUE(GetBool(record, "b", false));
    // An array has no named members, and the reader must cope with that too.
    EXPECT_EQ(GetInt(Json::array(), "n", 3), 3);
}

}  // namespace
}  // namespace apo::json
