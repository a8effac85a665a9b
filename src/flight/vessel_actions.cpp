/*
 * Answers the questions the recovery and map screens ask about vessels, and clears debris. The
 * button choice builds on VesselToRecover and CanRecover, while the milestone functions work on
 * plain lists of texts and change nothing in the world. Milestones are matched as whole strings,
 * so a text worded differently counts as absent. EliminateDebris is the one function here that
 * alters the fleet.
 */
#include "flight/vessel_actions.h"

#include <algorithm>

#include "flight/flight_world.h"
#include "flight/vessel_lifecycle.h"
#include "parts/fleet.h"
#include "parts/vessel.h"
#include "texts/message_table.h"

namespace apo::parts {
namespace {

// The milestones as flights record them.
// The milestones as flights record them: in the default table's words.
const std::string k5Km(texts::MessageTable::Default().Get("milestone.5km"));
const std::string k10Km(texts::MessageTable::Default().Get("milestone.10km"));
const std::string k15Km(texts::MessageTable::Default().Get("milestone.15km"));
const std::string kSpace(texts::MessageTable::Default().Get("milestone.space"));
constexpr const char* kMoon = "Moon";

bool Has(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

void Remove(std::vector<std::string>& list, const std::string& text) {
    list.erase(std::remove(list.begin(), list.end(), text), list.end());
}

}  // namespace

VesselFlight* VesselToRecover(FlightWorld& world, bool selectionShown) {
    Vessel* v = selectionShown ? world.State().selectedVessel : world.State().mainVessel;
    return world.FlightOf(v);
}

bool CanRecover(VesselFlight& flight) {
    const orbits::CelestialBodyData* body = flight.GetVesselPlanet();
    return body && body->bodyName == flight.World().startAdress && flight.OnSurface();
}

VesselButtons WantedVesselButtons(FlightWorld& world, bool selectionShown) {
    VesselButtons b;
    const Vessel* selected = world.State().selectedVessel;
    b.switchWanted =
        selectionShown && world.FlightOf(selected) && selected != world.State().mainVessel;
    VesselFlight* v = VesselToRecover(world, selectionShown);
    b.recoverPossible = v && CanRecover(*v);
    // Destroying is the fallback for a selected vessel that cannot be recovered; through
    // `switchWanted` the main vessel is never offered for it.
    b.destroyPossible = !b.recoverPossible && b.switchWanted;
    return b;
}

std::vector<std::string> PruneRecoveryMilestones(std::vector<std::string> list,
                                                 const std::string& startAdress) {
    // A higher milestone makes the lower ones redundant; short lists are kept whole.
    if (Has(list, k15Km) && list.size() > 2) Remove(list, k5Km);
    // The size is tested again after each removal: of 5, 10 and 15 km the first goes, and the two
    // left are then too few to lose the 10 km one.
    if (Has(list, k15Km) && list.size() > 2) Remove(list, k10Km);
    if (Has(list, kSpace) && list.size() > 2) Remove(list, k10Km);
    if (Has(list, "Reached low " + startAdress + " orbit.") && list.size() > 4)
        Remove(list, kSpace);
    return list;
}

RecoverySummary LayOutRecoverySummary(const std::vector<std::string>& milestones, bool wide) {
    RecoverySummary s;
    // A plain milestone counts as 3 lines and each slash adds 2. The limit is tested after an
    // entry is written, so on a narrow screen eight plain entries make 24 and stay within it, and
    // the ninth still lands in the first column before the switch. If that ninth is the last,
    // `twoColumns` is set with an empty second column.
    const int limit = wide ? 51 : 24;
    int column = 0;
    int lines = 0;
    for (const std::string& m : milestones) {
        std::string& text = s.columns[column];
        text += "- ";
        for (char c : m) {
            if (c == '/') {
                text += "\r\n \r\n ";
                lines += 2;
            } else {
                text += c;
            }
        }
        text += "\r\n \r\n \r\n";
        lines += 3;
        if (lines > limit) {
            if (wide || column == 1) break;
            column = 1;
            s.twoColumns = true;
            lines = 0;
        }
    }
    return s;
}

RatingPrompt RatingPromptFor(const std::vector<std::string>& achievements,
                             const std::string& startAdress, const RatingFlags& flags) {
    if (flags.hasRated) return RatingPrompt::None;
    // The orbit comes first: with both feats achieved, the Moon prompt waits until `askedToRate1`
    // is set. The flags are only read here, so the caller must record that it asked.
    if (Has(achievements, "Reached low " + startAdress + " orbit.") && !flags.askedToRate1)
        return RatingPrompt::FirstOrbit;
    if (Has(achievements, std::string("Landed on ") + kMoon + " surface.") && !flags.askedToRate2)
        return RatingPrompt::MoonLanding;
    return RatingPrompt::None;
}

int EliminateDebris(FlightWorld& world) {
    Fleet& fleet = world.GetFleet();
    std::vector<Vessel*> doomed;
    for (const auto& v : fleet.Vessels())
        if (!v->controlAuthority && v.get() != fleet.MainVessel()) doomed.push_back(v.get());
    // Collected first: destroying shortens the fleet's list.
    for (Vessel* v : doomed) v->DestroyVessel();
    // Once after the whole batch, so the world's flights are matched to a fleet that has stopped
    // changing.
    world.SyncFlights();
    return int(doomed.size());
}

}  // namespace apo::parts
