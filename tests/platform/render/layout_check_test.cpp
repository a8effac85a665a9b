// The boxes the renderer collects against the pixels it draws, and the layout rules on frames
// built by hand, one case per rule.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/render/drawn_boxes.h"
#include "platform/render/layout_check.h"
#include "platform/render/renderer.h"

namespace apo::render {
namespace {

// Tests two stages that meet in DrawnBoxes. The renderer fills it while drawing, and those boxes
// are held against the pixels that were really lit; CheckLayout reads it and returns faults, and
// is fed frames built by hand so that no font or rasteriser affects the result. Collection runs
// from a CollectBoxes call with a destination until one with null, so the destination has to
// outlive the draws in between. Boxes are in screen pixels with y up.
constexpr int kW = 320, kH = 200;

// The bounds of every pixel brighter than black, y up; empty when there is none.
ScreenBox LitBounds(const std::vector<std::uint32_t>& pixels) {
    // Starts inside out, so the first lit pixel replaces both corners and a black picture leaves
    // the box inverted.
    ScreenBox lit{{1e9f, 1e9f}, {-1e9f, -1e9f}};
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // The picture is stored top row first: y = 0 reads row 199 and y = 199 reads row 0.
            const std::uint32_t p = pixels[std::size_t(kH - 1 - y) * kW + std::size_t(x)];
            // The shift drops the alpha byte, so opaque black counts as unlit.
            if ((p >> 8) == 0) continue;
            lit.min = {std::min(lit.min.x, float(x)), std::min(lit.min.y, float(y))};
            // A pixel fills the square up to the next whole coordinate. A single lit pixel at x =
            // 5 gives 5 to 6, a width of 1, not 0.
            lit.max = {std::max(lit.max.x, float(x + 1)), std::max(lit.max.y, float(y + 1))};
        }
    return lit;
}

TEST(DrawnBoxes, TextBoxesHoldTheInkAndPanelsAreTheirRectangles) {
    auto r = Renderer::Offscreen(kW, kH, {});
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->FontLoaded());
    struct Case {
        const char* text;
        Text::Align align;
        Text::VAlign valign;
    };
    // Each row takes a different horizontal and vertical alignment, so a box offset wrongly from
    // the anchor misses its ink in at least one; the middle row also has two lines.
    const Case cases[] = {{"Hull 42", Text::Align::Left, Text::VAlign::Top},
                          {"WMW\nx", Text::Align::Center, Text::VAlign::Middle},
                          {"高度 7", Text::Align::Right, Text::VAlign::Bottom}};
    for (const Case& c : cases) {
        DrawList list;
        Text t;
        t.text = c.text;
        t.position = {160, 100, 0};
        t.size = 30;
        t.align = c.align;
        t.valign = c.valign;
        list.Add(t);
        DrawnBoxes boxes;
        r->CollectBoxes(&boxes);
        r->Draw(list, Camera{});
        // Collection stops here because the destination is local to this pass of the loop.
        r->CollectBoxes(nullptr);
        ASSERT_EQ(boxes.items.size(), 1u) << c.text;
        const DrawnBoxes::Item& item = boxes.items[0];
        EXPECT_EQ(item.kind, DrawnBoxes::Item::Kind::Text);
        EXPECT_EQ(item.text, c.text);
        EXPECT_EQ(boxes.screen.x, kW);
        const ScreenBox ink = LitBounds(r->ReadPixels());
        ASSERT_FALSE(ink.Empty()) << c.text;
        // Every lit pixel inside the box; the box no wider than the advances around the ink.
        EXPECT_TRUE(item.box.Contains(ink, 0.5f)) << c.text;
        // Containment alone would accept a box as large as the screen, so the slack is limited
        // too: at size 30 that is 7.5 pixels across and 24 in height, where line spacing leaves
        // more room than the ink.
        EXPECT_LT(item.box.Width() - ink.Width(), 0.25f * t.size) << c.text;
        EXPECT_LT(item.box.Height() - ink.Height(), 0.8f * t.size) << c.text;
        EXPECT_EQ(item.lines.size(), std::string(c.text).find('\n') == std::string::npos ? 1u : 2u);
    }

    // A plain screen rectangle is a panel of its own size; nothing is collected once stopped.
    DrawList list;
    Sprite s;
    s.space = Space::Screen;
    s.position = {20, 30, 0};
    // A zero pivot makes the position the lower left corner, so the panel runs from (20, 30) to
    // (20 + 100, 30 + 40) = (120, 70).
    s.pivot = {0, 0};
    s.size = {100, 40};
    s.color = Color::White().WithAlpha(0.8f);
    list.Add(s);
    DrawnBoxes boxes;
    r->CollectBoxes(&boxes);
    r->Draw(list, Camera{});
    ASSERT_EQ(boxes.items.size(), 1u);
    EXPECT_EQ(boxes.items[0].kind, DrawnBoxes::Item::Kind::Panel);
    EXPECT_EQ(boxes.items[0].box.min, (engine::Vec2{20, 30}));
    EXPECT_EQ(boxes.items[0].box.max, (engine::Vec2{120, 70}));
    EXPECT_FLOAT_EQ(boxes.items[0].alpha, 0.8f);
    // Drawing into a texture leaves the window's collection alone.
    const TextureId target = r->CreateTarget(64, 64);
    // Collection is still on during this draw; the count staying at 1 shows that the target's
    // items were not added.
    r->Draw(list, Camera{}, target);
    EXPECT_EQ(boxes.items.size(), 1u);
    r->CollectBoxes(nullptr);
    // Emptied first, so that anything found after the next draw must have been collected by it.
    boxes.Clear();
    r->Draw(list, Camera{});
    EXPECT_TRUE(boxes.items.empty());
}

// Builds a text of a single line, whose line box is the whole box and whose line height is the box
// height. Cases that depend on several lines need their items filled in by hand.
DrawnBoxes::Item TextAt(const std::string& text, ScreenBox box) {
    DrawnBoxes::Item t;
    t.kind = DrawnBoxes::Item::Kind::Text;
    t.text = text;
    t.box = box;
    t.lines = {box};
    t.lineHeight = box.Height();
    return t;
}
// The default alpha stands for a nearly solid panel. Cases pass 0.3 for a faint decoration and
// 0.45 for a shade over the whole screen, which are expected to be judged differently.
DrawnBoxes::Item PanelAt(ScreenBox box, float alpha = 0.95f) {
    DrawnBoxes::Item p;
    p.kind = DrawnBoxes::Item::Kind::Panel;
    p.box = box;
    p.alpha = alpha;
    return p;
}

TEST(LayoutCheck, EachRuleOnAFrameOfItsOwn) {
    using Kind = LayoutFault::Kind;
    // The label lies wholly inside the button, so this pair raises no fault by itself and each
    // case that uses it adds one disturbance.
    const ScreenBox button{{100, 100}, {300, 160}};
    const ScreenBox label{{150, 115}, {250, 145}};
    struct Case {
        const char* name;
        std::vector<DrawnBoxes::Item> items;
        std::vector<Kind> faults;
    };
    // Items are in drawing order, later ones on top, and that order decides the outcome: a panel
    // after a text can cover it, a panel before it is its background. Boxes are chosen against the
    // 720 by 600 screen below. "Speed", for example, ends at 760, 40 pixels past the right edge,
    // and "Altitude" and "36s" share the 20 by 20 square from (90, 20) to (110, 40).
    const std::vector<Case> cases = {
        {"a label on its button", {PanelAt(button), TextAt("Go", label)}, {}},
        {"a label wider than its button",
         {PanelAt(button), TextAt("Launch the rocket", {{80, 115}, {320, 145}})},
         {Kind::Overflow}},
        {"a label past the right edge",
         {TextAt("Speed", {{700, 500}, {760, 530}})},
         {Kind::OffScreen}},
        {"a title drawn wholly above the screen",
         {TextAt("Save", {{300, 850}, {380, 890}})},
         {Kind::OffScreen}},
        {"two texts on each other",
         {TextAt("Altitude", {{10, 10}, {110, 40}}), TextAt("36s", {{90, 20}, {130, 50}})},
         {Kind::Overlap}},
        {"two texts a pixel apart",
         {TextAt("a", {{10, 10}, {50, 40}}), TextAt("b", {{51, 10}, {90, 40}})},
         {}},
        {"a text and its shadow",
         {TextAt("Menu", {{12, 8}, {92, 38}}), TextAt("Menu", {{10, 10}, {90, 40}})},
         {}},
        {"a free text over a button",
         {PanelAt(button), TextAt("Altitude", {{250, 150}, {400, 180}})},
         {Kind::ShowsThrough}},
        {"a panel drawn between a button and its label, over the label",
         {PanelAt(button), PanelAt({{240, 90}, {400, 170}}), TextAt("Go", label)},
         {Kind::ShowsThrough}},
        {"a panel cutting a text drawn before it",
         {TextAt("Altitude", {{10, 10}, {110, 40}}), PanelAt({{60, 0}, {200, 100}})},
         {Kind::Covered}},
        {"a text hidden whole under a panel",
         {TextAt("Altitude", {{10, 10}, {110, 40}}), PanelAt({{0, 0}, {200, 100}})},
         {}},
        {"a faint panel is decoration",
         {TextAt("Fuel", {{10, 10}, {110, 40}}), PanelAt({{60, 0}, {200, 100}}, 0.3f)},
         {}},
        {"behind a shade only behind-the-shade things meet",
         {PanelAt(button), TextAt("Build", label), PanelAt({{0, 0}, {800, 600}}, 0.45f),
          PanelAt({{120, 90}, {680, 200}}), TextAt("Delete the save?", {{140, 120}, {660, 150}})},
         {}},
        {"a text under the shade still meets its own neighbours",
         {TextAt("a", {{10, 10}, {50, 40}}), TextAt("b", {{40, 10}, {90, 40}}),
          PanelAt({{0, 0}, {800, 600}}, 0.45f)},
         {Kind::Overlap}},
    };
    for (const Case& c : cases) {
        DrawnBoxes frame;
        frame.screen = {720, 600};
        frame.items = c.items;
        const auto faults = CheckLayout(frame);
        std::vector<Kind> kinds;
        for (const auto& f : faults) kinds.push_back(f.kind);
        // Comparing whole lists also fails on an extra or repeated fault, so the cases with an
        // empty list prove that a rule stays quiet.
        EXPECT_EQ(kinds, c.faults) << c.name << (faults.empty() ? "" : ": " + faults[0].Describe());
    }
}

TEST(LayoutCheck, FaultsComeDeepestFirstAndSayWhere) {
    DrawnBoxes frame;
    frame.screen = {720, 600};
    // "one" and "two" share 10 by 30 pixels, "two" and "three" 50 by 20, so the second pair is
    // deeper by width of overlap and by area, though it comes later in the list. "one" ends at 110
    // and "three" starts at 150, so there is no third fault.
    frame.items = {TextAt("one", {{10, 10}, {110, 40}}), TextAt("two", {{100, 10}, {200, 40}}),
                   TextAt("three", {{150, 20}, {250, 50}})};
    const auto faults = CheckLayout(frame);
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_GT(faults[0].pixels, faults[1].pixels);
    // Within a fault, the text drawn first is the subject and the one drawn over it is the other.
    EXPECT_EQ(faults[0].text, "two");
    EXPECT_EQ(faults[0].other, "three");
    EXPECT_NE(faults[0].Describe().find("\"two\" [100,10 .. 200,40] overlaps \"three\""),
              std::string::npos)
        << faults[0].Describe();
}

}  // namespace
}  // namespace apo::render
