// The neighbour index against the pair-by-pair tests it replaces: same neighbours, same attached
// surfaces, same overlap count, whatever the parts' kinds, turns and positions.

#include "design/near_parts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "design/build_save.h"
#include "design/design_check.h"
#include "design/part_grid.h"
#include "test_catalogue.h"

namespace apo::design {
namespace {

// A small linear congruential generator that wraps modulo 2^64. The same seed gives the same
// layout on every platform, which the standard library's distributions do not promise.
struct Rng {
    std::uint64_t s;
    std::uint32_t Next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        // Keeps the top 31 bits, because the low bits of such a generator repeat after short
        // periods.
        return std::uint32_t(s >> 33);
    }
    int Below(int n) { return int(Next() % std::uint32_t(n)); }
};

// Records draws from these with Below(6) and Below(4); a longer or shorter table needs those
// numbers changed as well.
const char* kNames[] = {"Block", "Wide", "Deep", "Pod", "Chute", "Engine"};
const Orientation kTurns[] = {{1, 1, 0}, {-1, 1, -90}, {1, -1, -180}, {-1, -1, -270}};

struct Layout {
    const char* name;
    int parts;
    float spread;  // half-unit steps across which parts are scattered
    bool oddPositions;
};

class NearPartsTest : public ::testing::TestWithParam<Layout> {
  protected:
    std::unique_ptr<PartCatalogue> catalogue = test::TestCatalogue();

    // The seed fixes the layout. Reordering or adding draws changes every part after that point.
    // Inside braces the draws run left to right, so x comes before y.
    std::vector<BuildSave::PlacedPartSave> Records(std::uint64_t draw) const {
        const Layout& l = GetParam();
        Rng rng{draw};
        std::vector<BuildSave::PlacedPartSave> records;
        for (int i = 0; i < l.parts; ++i) {
            Vec2 at{float(rng.Below(int(l.spread))) * 0.5f, float(rng.Below(int(l.spread))) * 0.5f};
            if (l.oddPositions) {
                // About one part in eight gets an x that breaks naive cell arithmetic: NaN,
                // infinity, or a value too large or too far left. Its y stays ordinary.
                const float odd[] = {std::numeric_limits<float>::quiet_NaN(),
                                     std::numeric_limits<float>::infinity(), 1e30f, -1e7f};
                if (rng.Below(8) == 0) at.x = odd[rng.Below(4)];
            }
            records.push_back({kNames[rng.Below(6)], at, kTurns[rng.Below(4)]});
        }
        return records;
    }
};

TEST_P(NearPartsTest, FindsExactlyThePartsNotFarApart) {
    const PartList parts = BuildSave::PlacedPartSave::FromSave(Records(1), *catalogue);
    ASSERT_FALSE(parts.empty());
    const NearParts index(parts);
    // Not in the list, so the index must also answer for a part it was not built from.
    PlacedPart outsider(nullptr, {3, 3}, {}, catalogue->Find("Wide"));
    std::vector<const PlacedPart*> queries = {&outsider};
    for (const auto& p : parts) queries.push_back(p.get());
    for (const PlacedPart* q : queries) {
        std::vector<const PlacedPart*> expected;
        // The expected list skips the part itself and follows the order of parts.
        for (const auto& b : parts)
            if (b.get() != q && !PlacedPart::FarApart(*q, *b)) expected.push_back(b.get());
        // Vectors compare element by element, so Of has to return the neighbours in list order,
        // without repeats.
        EXPECT_EQ(index.Of(*q), expected) << q->position.x << " " << q->position.y;
    }
}

TEST_P(NearPartsTest, LoadingAttachesTheSameSurfacesAsPartByPart) {
    PartGrid grid{{400, 400}};
    grid.LoadBuild(BuildSave::PlacedPartSave::FromSave(Records(2), *catalogue), {});
    // The reference: every part against the whole list, as a single placement does.
    std::vector<std::vector<bool>> loaded;
    // One row per part, one flag per attachment sprite. A part without an icon gives an empty row,
    // which keeps the rows in step with the parts.
    auto shown = [&] {
        std::vector<std::vector<bool>> all;
        for (const auto& p : grid.parts) {
            std::vector<bool> s;
            if (p->partIcon)
                for (const auto& sprite : p->partData->attachmentSprites)
                    s.push_back(p->partIcon->IsActive(sprite.path));
            all.push_back(s);
        }
        return all;
    };
    loaded = shown();
    int attached = 0;
    for (const auto& p : grid.parts) {
        // Flips every sprite first, so UpdateConnected has to set each one again. Left as loaded,
        // the comparison would pass even if it did nothing.
        for (const auto& sprite : p->partData->attachmentSprites)
            if (p->partIcon)
                p->partIcon->SetActive(sprite.path, !p->partIcon->IsActive(sprite.path));
        p->UpdateConnected(grid.parts);
    }
    EXPECT_EQ(shown(), loaded);
    for (const auto& p : grid.parts)
        if (p->partData->name == "Block" && !p->partIcon->IsActive({0})) ++attached;
    // A hidden cap means an attached top. The crowded layout must have some, or both sides could
    // agree merely by finding no contact.
    if (std::string(GetParam().name) == "Packed") {
        EXPECT_GT(attached, 0);
    }
}

TEST_P(NearPartsTest, CheckCountsTheSameOverlapsAsEveryPair) {
    BuildSave save;
    save.saveName = "scatter";
    save.parts = Records(3);
    std::string error;
    // Goes through the saved text, so writing and reading the design are part of what is compared.
    const auto check = CheckDesignText(save.ToJsonText(), *catalogue, &error);
    if (GetParam().oddPositions) {
        // Positions that are no number or out of range are refused by the reader.
        if (!check) return;
    }
    ASSERT_TRUE(check) << error;
    const PartList parts = BuildSave::PlacedPartSave::FromSave(save.parts, *catalogue);
    int overlaps = 0;
    // Starting j after i counts each pair once; 600 parts make 179700 pairs.
    for (std::size_t i = 0; i < parts.size(); ++i)
        for (std::size_t j = i + 1; j < parts.size(); ++j)
            if (PlacedPart::IsOverplaing(*parts[i], *parts[j])) ++overlaps;
    EXPECT_EQ(check->overlaps, overlaps);
    if (std::string(GetParam().name) == "Packed") {
        EXPECT_GT(overlaps, 0);
    }
}

// Packed puts 600 parts on 40 x 40 half-unit steps so that many touch, Sparse spreads 200 over 400
// x 400, and One covers a list with no pairs.
INSTANTIATE_TEST_SUITE_P(Layouts, NearPartsTest,
                         ::testing::Values(Layout{"Packed", 600, 40, false},
                                           Layout{"Sparse", 200, 400, false},
                                           Layout{"OddPositions", 300, 30, true},
                                           Layout{"One", 1, 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace apo::design
