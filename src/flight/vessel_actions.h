#pragma once
// The player's housekeeping on the fleet, without a window: which context buttons a vessel
// offers (switch to, recover, destroy), the milestones a recovery lists and how they fill one or
// two columns, whether a recovery first invites a rating, and clearing the debris.

#include <string>
#include <vector>

namespace apo::parts {

class FlightWorld;
class VesselFlight;

// Which context buttons are offered. The vessel in question is the selection in the map view,
// else the main vessel; switching is offered for a selected vessel that is not the main one.
struct VesselButtons {
    bool switchWanted = false;
    bool recoverPossible = false;
    bool destroyPossible = false;
};
// `selectionShown`: the map view is open, or the player picked a detached craft in the near view.
VesselButtons WantedVesselButtons(FlightWorld& world, bool selectionShown);

// The vessel a recovery or its panel is about: the selection when it is shown, else the main one.
VesselFlight* VesselToRecover(FlightWorld& world, bool selectionShown);
// Landed (on a surface) on the launch body.
bool CanRecover(VesselFlight& flight);

// The milestones a recovery lists: a copy with those a higher one makes redundant removed.
std::vector<std::string> PruneRecoveryMilestones(std::vector<std::string> list,
                                                 const std::string& startAdress);

// The summary's text columns. Wide screens list everything in one column up to 51 lines;
// narrow ones start a second column after 24 lines and stop at the end of that.
struct RecoverySummary {
    std::string columns[2];
    bool twoColumns = false;
};
RecoverySummary LayOutRecoverySummary(const std::vector<std::string>& milestones, bool wide);

// The rating invitation a recovery of the main vessel shows first, if any.
enum class RatingPrompt { None, FirstOrbit, MoonLanding };
struct RatingFlags {
    bool askedToRate1 = false;
    bool askedToRate2 = false;
    bool hasRated = false;
};
RatingPrompt RatingPromptFor(const std::vector<std::string>& achievements,
                             const std::string& startAdress, const RatingFlags& flags);

// Destroys every vessel without control authority (no working capsule or probe) except the main
// vessel, which the player keeps flying whatever it carries. The number destroyed.
int EliminateDebris(FlightWorld& world);

}  // namespace apo::parts
