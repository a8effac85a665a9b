#pragma once
// Moves a craft on rails along its chain of conics as the game clock advances, the way a
// vessel does each frame: it moves on to the next conic once the first has ended, and keeps the
// encounter search of a closed conic about one period ahead. For tools and tests; vessels run
// the same steps from their own frame loop.

#include <vector>

#include "orbits/orbit.h"

namespace apo::orbits {

class RailsFollower {
  public:
    // `chain` from Orbit::CalculateOrbits at global time startTime.
    RailsFollower(Orbit::Chain chain, double startTime);

    // Advances the clock to `time` (s, not before the present clock).
    void AdvanceTo(double time);

    bool empty() const { return chain_.empty(); }
    // The conic in use now; the chain must not be empty.
    Orbit& current() { return chain_.front(); }
    const Orbit::Chain& chain() const { return chain_; }
    // Every conic built so far, in order: those already flown, then the chain.
    std::vector<const Orbit*> AllConics() const;

  private:
    Orbit::Chain chain_;
    Orbit::Chain flown_;
    double clock_;
};

}  // namespace apo::orbits
