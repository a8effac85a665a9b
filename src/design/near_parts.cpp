#include "design/near_parts.h"

#include <algorithm>
#include <cmath>

namespace apo::design {
namespace {

// Cell coordinates beyond this are not binned (they would overflow); such parts stay loose.
constexpr double kMaxCell = 1e15;

}  // namespace

NearParts::NearParts(const PartList& parts) : parts_(parts) {
    reach_.reserve(parts.size());
    for (const auto& p : parts) {
        reach_.push_back(p && p->partData ? p->partData->Reach() : -1.0f);
        maxReach_ = std::max(maxReach_, reach_.back());
    }
    // Two parts closer than the sum of their reaches plus 0.2 lie in neighbouring cells.
    // A hair wider, so that rounding never widens the search to the next ring of cells.
    cell_ = (2 * maxReach_ + 0.2f) * 1.001f + 0.001f;
    if (!(cell_ > 0) || !std::isfinite(cell_)) cell_ = 1;
    binned_.reserve(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const PlacedPart* p = parts[i].get();
        if (!p || !p->partData) continue;  // FarApart from everything
        std::int64_t x = 0, y = 0;
        if (CellOf(*p, x, y))
            binned_.push_back({y, x, i});
        else
            loose_.push_back(i);
    }
    std::sort(binned_.begin(), binned_.end());
}

bool NearParts::CellOf(const PlacedPart& part, std::int64_t& x, std::int64_t& y) const {
    const double cx = std::floor(double(part.position.x) / cell_);
    const double cy = std::floor(double(part.position.y) / cell_);
    if (!(std::fabs(cx) < kMaxCell) || !(std::fabs(cy) < kMaxCell)) return false;
    x = std::int64_t(cx);
    y = std::int64_t(cy);
    return true;
}

void NearParts::Candidates(const PlacedPart& part, std::vector<std::size_t>& out) const {
    out.clear();
    if (!part.partData) return;
    std::int64_t x = 0, y = 0;
    const double range = std::ceil((double(part.partData->Reach()) + maxReach_ + 0.2) / cell_);
    if (!CellOf(part, x, y) || !(range <= 64)) {
        for (std::size_t i = 0; i < parts_.size(); ++i) out.push_back(i);
        return;
    }
    const auto r = std::int64_t(range);
    for (std::int64_t row = y - r; row <= y + r; ++row) {
        auto it = std::lower_bound(binned_.begin(), binned_.end(), Binned{row, x - r, 0});
        for (; it != binned_.end() && it->y == row && it->x <= x + r; ++it)
            out.push_back(it->index);
    }
    out.insert(out.end(), loose_.begin(), loose_.end());
}

std::vector<const PlacedPart*> NearParts::Of(const PlacedPart& part) const {
    std::vector<const PlacedPart*> near;
    std::vector<std::size_t> candidates;
    Candidates(part, candidates);
    std::sort(candidates.begin(), candidates.end());
    for (std::size_t i : candidates) {
        const PlacedPart* b = parts_[i].get();
        if (b && b != &part && !PlacedPart::FarApart(part, *b)) near.push_back(b);
    }
    return near;
}

void NearParts::IndicesNear(std::size_t i, std::vector<std::size_t>& out) const {
    out.clear();
    if (i >= parts_.size() || !parts_[i] || reach_[i] < 0) return;
    Candidates(*parts_[i], out);
    // FarApart with the reaches looked up once, in the same arithmetic.
    const Vec2 at = parts_[i]->position;
    std::size_t kept = 0;
    for (std::size_t j : out) {
        if (j == i || reach_[j] < 0) continue;
        const float reach = reach_[i] + reach_[j] + 0.2f;
        if ((at - parts_[j]->position).SqrLength() > reach * reach) continue;
        out[kept++] = j;
    }
    out.resize(kept);
}

}  // namespace apo::design
