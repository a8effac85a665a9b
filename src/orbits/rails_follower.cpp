/*
 * Keeps a craft's chain of conics in step with global time. AdvanceTo handles conic ends and
 * encounter searches in the order they fall due, moving finished conics to flown_ and extending
 * the chain after each change. The clock never runs backwards.
 */
#include "orbits/rails_follower.h"

#include <algorithm>
#include <cmath>

namespace apo::orbits {

RailsFollower::RailsFollower(Orbit::Chain chain, double startTime)
    : chain_(std::move(chain)), clock_(startTime) {}

void RailsFollower::AdvanceTo(double time) {
    // Bounded: each turn moves on a conic or pushes the searched window forward.
    for (int guard = 0; guard < 1000000 && !chain_.empty(); ++guard) {
        Orbit& first = chain_.front();
        double due = Orbit::kInfinity;
        // Search again while 0.9 of a period is still covered: with P = 100 and a search up to
        // 300, it falls due at 210.
        if (std::isfinite(first.calculatePassesTime) && first._period > 0)
            due = first.calculatePassesTime - 0.9 * first._period;
        // The last conic is kept even after its end, so the chain does not become empty here.
        if (first.orbitEndTime < time && first.orbitEndTime <= due && chain_.size() > 1) {
            clock_ = std::max(clock_, first.orbitEndTime);
            flown_.push_back(std::move(chain_.front()));
            chain_.erase(chain_.begin());
            Orbit::CalculateOrbits(chain_);
            continue;
        }
        if (due < time) {
            double before = first.calculatePassesTime;
            clock_ = std::max(clock_, due);
            if (first.UpdatePass(clock_)) Orbit::CalculateOrbits(chain_);
            // Read through front() again, because extending the chain may reallocate it and
            // invalidate `first`.
            if (!(chain_.front().calculatePassesTime > before) &&
                std::isfinite(chain_.front().calculatePassesTime))
                break;  // no progress: leave the rest for a later call
            continue;
        }
        break;
    }
    clock_ = std::max(clock_, time);
}

// Flown conics come first, then the current chain. The pointers refer into both vectors and may
// dangle after the next AdvanceTo.
std::vector<const Orbit*> RailsFollower::AllConics() const {
    std::vector<const Orbit*> all;
    for (const Orbit& o : flown_) all.push_back(&o);
    for (const Orbit& o : chain_) all.push_back(&o);
    return all;
}

}  // namespace apo::orbits
