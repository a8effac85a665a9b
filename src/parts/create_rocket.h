#pragma once
// Turns a design into flight parts joined by joints, as the launch does.

#include <vector>

#include "design/build_save.h"
#include "parts/part.h"

namespace apo::parts {

class Fleet;
class PartDatabase;
class Vessel;

struct CreateRocket {
    // The parts of the design, owned by the fleet and not yet on a vessel; index i is the i-th
    // placed part that survived (unknown definitions and parts overlapped by a later part are
    // dropped).
    static std::vector<Part*> CreateBuildParts(engine::Vec3 createPos,
                                               const design::BuildSave& toLaunch,
                                               const PartDatabase& partDatabase, Fleet& fleet);

    // A new part of the template under the given world placement, with its own orientation.
    static Part* CreatePart(const PartData& definition, const Orientation& orientation,
                            Fleet& fleet, const PartDatabase& partDatabase, Vec2 worldPosition);
};

// The launch: PositionForLaunch, CreateBuildParts, then one vessel per connected group at
// rest with the throttle off at 0.65. The first vessel (or the first with control, when the
// first has none) becomes the main vessel.
std::vector<Vessel*> LaunchDesign(design::BuildSave design, const PartDatabase& partDatabase,
                                  Fleet& fleet);

}  // namespace apo::parts
