/*
 * Checks Curve and ColorGradient at points worked out by hand, along with the JSON readers that
 * build them. A curve blends neighbouring keys with a cubic that follows their tangents, while a
 * gradient blends its stops in straight lines; both hold their end values outside the keyed range.
 * The JSON tests evaluate what was parsed, so they also pin what the short and full key forms
 * mean.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/noise/curve.h"
#include "platform/noise/noise_json.h"

namespace apo::noise {
namespace {

// Cubic Hermite between two keys, written out from the basis functions.
double Hermite(double s, double v0, double m0, double v1, double m1, double dt) {
    // s is the fraction of the segment covered, 0 to 1. Tangents are slopes per unit of time, so
    // dt scales them to the segment's length.
    return (2 * s * s * s - 3 * s * s + 1) * v0 + (s * s * s - 2 * s * s + s) * dt * m0 +
           (-2 * s * s * s + 3 * s * s) * v1 + (s * s * s - s * s) * dt * m1;
}

TEST(Curve, EvaluatesHermiteSegmentsWithTheirTangents) {
    struct Case {
        const char* what;
        std::vector<Curve::Key> keys;
        float time;
        double expected;
    };
    // A key is time, value, incoming slope, outgoing slope. A segment uses the left key's outgoing
    // and the right key's incoming slope: the bump has 1 and -1, which add 0.125 each at the
    // middle, so 0.25. In the long segment, time 11 between 10 and 14 gives s = 0.25 and dt = 4,
    // and the result is 0.75.
    const Case cases[] = {
        {"flat ends: smoothstep middle", {{0, 0, 0, 0}, {1, 1, 0, 0}}, 0.5f, 0.5},
        {"flat ends: smoothstep quarter", {{0, 0, 0, 0}, {1, 1, 0, 0}}, 0.25f, 0.15625},
        {"bump from tangents alone", {{0, 0, 0, 1}, {1, 0, -1, 0}}, 0.5f, 0.25},
        {"straight tangents are a line", {{0, 2, 0, 3}, {2, 8, 3, 0}}, 0.5f, 3.5},
        {"long segment scales tangents",
         {{10, 1, 0, 0.5f}, {14, 0, 2, 0}},
         11,
         Hermite(0.25, 1, 0.5, 0, 2, 4)},
        {"before the first key holds", {{0, 0.3f, 5, 5}, {1, 1, 0, 0}}, -4, 0.3},
        {"after the last key holds", {{0, 0.3f, 5, 5}, {1, 0.9f, 7, 7}}, 9, 0.9},
        {"single key is constant", {{0.5f, 0.7f, 3, 3}}, 0.1f, 0.7},
        {"no keys is zero", {}, 0.4f, 0},
        {"unsorted keys are sorted", {{1, 1, 0, 0}, {0, 0, 0, 0}}, 0.25f, 0.15625},
        {"middle key picks its segment", {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 0, 0}}, 1.5f, 0.5},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Curve(c.keys).Evaluate(c.time), c.expected, 1e-6) << c.what;
}

TEST(Curve, LinearKeysFormThePolyline) {
    const Curve c = Curve::Linear({{0, 0}, {0.5f, 1}, {2, -2}});
    // The step is 1/16, exact in binary, so the loop lands on the key at 0.5 and on the end at 2.
    for (float t = 0; t <= 2; t += 0.0625f) {
        const double expected = t <= 0.5f ? 2 * t : 1 - 2 * (t - 0.5);
        EXPECT_NEAR(c.Evaluate(t), expected, 1e-5) << t;
    }
}

TEST(Curve, NonFiniteInputsDoNotSpread) {
    // The key with a NaN time is dropped, leaving two. A NaN time then evaluates to the first
    // key's value, and positive infinity to the last one's.
    Curve c({{0, 1, 0, 0}, {NAN, 5, 0, 0}, {1, 2, 0, 0}});
    EXPECT_EQ(c.Keys().size(), 2u);
    EXPECT_EQ(c.Evaluate(NAN), 1);
    EXPECT_EQ(c.Evaluate(INFINITY), 2);
}

TEST(CurveJson, ReadsShortAndFullKeys) {
    std::string error;
    auto c = CurveFromJson(json::Json::parse("[[0, 0], [1, 2]]"), &error);
    ASSERT_TRUE(c) << error;
    // Two-number keys are joined by a straight line, so a quarter of the way to 2 is 0.5. The
    // four-number keys below have zero slopes and ease in, giving 0.15625 where a line would give
    // 0.25.
    EXPECT_NEAR(c->Evaluate(0.25f), 0.5, 1e-6);
    c = CurveFromJson(json::Json::parse("[[0, 0, 0, 0], [1, 1, 0, 0]]"), &error);
    ASSERT_TRUE(c) << error;
    EXPECT_NEAR(c->Evaluate(0.25f), 0.15625, 1e-6);
    // Round trip through the written form.
    auto again = CurveFromJson(CurveToJson(*c), &error);
    ASSERT_TRUE(again);
    EXPECT_NEAR(again->Evaluate(0.3f), c->Evaluate(0.3f), 1e-7);
}

TEST(CurveJson, RefusesMalformedCurvesWithAReason) {
    // A key has two or four numbers, so three are refused. 1e39 is a valid double but exceeds the
    // range of float. An empty list is refused here, although a Curve built without keys evaluates
    // to zero.
    for (const char* text :
         {"{}", "[]", "[[0]]", "[[0, 1, 2]]", "[[0, \"a\"]]", "[3]", "[[0, 1e39]]"}) {
        std::string error;
        EXPECT_FALSE(CurveFromJson(json::Json::parse(text), &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(ColorGradient, BlendsLinearlyAndHoldsTheEnds) {
    ColorGradient g({{0, {0, 0, 0, 1}}, {0.5f, {1, 0.5f, 0, 1}}, {1, {1, 1, 1, 0}}});
    struct Case {
        float t;
        Rgba expected;
    };
    // Alpha blends like the colour channels: 0.75 is halfway between the last two stops, so alpha
    // 1 and 0 give 0.5.
    const Case cases[] = {{-1, {0, 0, 0, 1}},
                          {0, {0, 0, 0, 1}},
                          {0.25f, {0.5f, 0.25f, 0, 1}},
                          {0.5f, {1, 0.5f, 0, 1}},
                          {0.75f, {1, 0.75f, 0.5f, 0.5f}},
                          {2, {1, 1, 1, 0}}};
    for (const Case& c : cases) {
        const Rgba v = g.Evaluate(c.t);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(v[i], c.expected[i], 1e-6) << c.t << " channel " << i;
    }
    // A gradient without stops is opaque white, whereas a curve without keys is zero.
    EXPECT_EQ(ColorGradient().Evaluate(0.3f), (Rgba{1, 1, 1, 1}));
}

TEST(ColorGradient, ReadsAndRefusesJson) {
    std::string error;
    auto g = GradientFromJson(
        json::Json::parse(
            R"([{"time": 0, "color": [0, 0, 0, 1]}, {"time": 1, "color": [1, 1, 1, 1]}])"),
        &error);
    ASSERT_TRUE(g) << error;
    EXPECT_NEAR(g->Evaluate(0.5f)[0], 0.5, 1e-6);
    // Refused in turn: an object in place of the list, a stop without a colour, a colour of two
    // channels, and a time that is not a number.
    for (const char* text : {"{}", R"([{"time": 0}])", R"([{"time": 0, "color": [1, 2]}])",
                             R"([{"time": "x", "color": [0, 0, 0, 0]}])"}) {
        EXPECT_FALSE(GradientFromJson(json::Json::parse(text), &error)) << text;
    }
}

}  // namespace
}  // namespace apo::noise
