#pragma once
// Docking in flight. Once per frame every enabled port pulls its craft towards each enabled port
// of another craft within its pull distance, unless that craft is the controlled one (so only the
// controlled craft, or two craft that both are not, pull); within the dock distance the two craft
// become one: the puller takes the other, which keeps the controlled craft's identity. Distances
// are between the ports' faces (the middle of a port's first attachment surface).

namespace apo::parts {

class DockingPortModule;
class FlightWorld;

void PullDockingPorts(FlightWorld& world, float dt);
// Joins the other port's craft onto this port's: the two ports' faces meet, the other craft's
// parts turn by the quarter turns between the ports, and momentum is kept. Both ports switch off.
void Dock(FlightWorld& world, DockingPortModule& port, DockingPortModule& other);

}  // namespace apo::parts
