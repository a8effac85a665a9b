/*
 * Stores finished vertex rows and stamps each hit and store with a rising clock, which Trim uses
 * to drop the least recently used.
 */
#include "terrain/row_cache.h"

#include <algorithm>
#include <vector>

namespace apo::terrain {

// The pointer leads into the map, so copy the row before a later Put or SetBudget can replace or
// erase it.
const RowCache::Row* RowCache::Find(double from, int count, double LOD, bool offset) {
    auto it = rows_.find({from, count, LOD, offset});
    if (it == rows_.end()) {
        ++misses_;
        return nullptr;
    }
    ++hits_;
    it->second.lastUse = ++clock_;
    return &it->second.row;
}

void RowCache::Put(double from, int count, double LOD, bool offset, Row row) {
    const std::size_t size = row.points.points.size();
    // By default rows above 131072 points are refused. This also means a row just stored survives
    // its own Trim.
    if (budget_ == 0 || size > budget_ / 4) return;  // a row that would crowd out the rest
    auto [it, added] = rows_.try_emplace({from, count, LOD, offset});
    // The replaced row's points come off before it is overwritten, or they would be counted twice.
    if (!added) points_ -= it->second.row.points.points.size();
    it->second.row = std::move(row);
    it->second.lastUse = ++clock_;
    points_ += size;
    if (points_ > budget_) Trim();
}

void RowCache::SetBudget(std::size_t points) {
    budget_ = points;
    if (points_ > budget_) Trim();
}

void RowCache::Trim() {
    // Down to three quarters of the budget in one go, oldest first, so trimming is rare.
    std::vector<std::pair<std::uint64_t, Key>> byAge;
    byAge.reserve(rows_.size());
    for (const auto& [key, entry] : rows_) byAge.push_back({entry.lastUse, key});
    std::sort(byAge.begin(), byAge.end());
    // A budget of 1000 trims to 750.
    const std::size_t target = budget_ / 4 * 3;
    for (const auto& [use, key] : byAge) {
        if (points_ <= target) break;
        auto it = rows_.find(key);
        points_ -= it->second.row.points.points.size();
        rows_.erase(it);
    }
}

}  // namespace apo::terrain
