/*
 * Turns a saved design into flight parts, joints and vessels. LaunchDesign positions the records,
 * CreateBuildParts resolves and filters them, has CreatePart put each survivor into the fleet and
 * joins surfaces that touch, and the fleet then groups the joined parts into vessels. The joints
 * must exist before that grouping, because they are what connects the parts.
 */
#include "parts/create_rocket.h"

#include "design/part_grid.h"
#include "design/placed_part.h"
#include "parts/fleet.h"
#include "parts/joint.h"
#include "parts/part_database.h"

namespace apo::parts {

Part* CreateRocket::CreatePart(const PartData& definition, const Orientation& orientation,
                               Fleet& fleet, const PartDatabase& partDatabase, Vec2 worldPosition) {
    // A definition the database cannot build gives null before the fleet is touched, so callers
    // must skip a null result.
    std::unique_ptr<Part> part = partDatabase.CreatePart(definition);
    if (!part) return nullptr;
    // Set while this function still owns the part; the move below leaves `part` empty, and the
    // fleet's returned pointer is the one to use.
    part->orientation = orientation.DeepCopy();
    return fleet.AddPart(std::move(part), worldPosition, float(orientation.z));
}

std::vector<Part*> CreateRocket::CreateBuildParts(engine::Vec3 createPos,
                                                  const design::BuildSave& toLaunch,
                                                  const PartDatabase& partDatabase, Fleet& fleet) {
    design::PartList placed;
    for (const auto& record : toLaunch.parts)
        if (const PartData* data = partDatabase.GetPartByName(record.partName))
            placed.push_back(std::make_unique<design::PlacedPart>(nullptr, record.position,
                                                                  record.orientation, data));
    // Each part is tested only against later ones that have not been filtered yet. If A overlaps B
    // and B overlaps C, both A and B go, even where A and C are clear of each other. After an
    // erase the next part has moved into slot i, so i stays.
    for (std::size_t i = 0; i < placed.size();) {
        bool drop = !partDatabase.Usable(placed[i]->partData);
        for (std::size_t j = i + 1; !drop && j < placed.size(); ++j)
            drop = design::PlacedPart::IsOverplaing(*placed[i], *placed[j]);
        if (drop)
            placed.erase(placed.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
    // The two lists stay aligned: made[i] is the record behind parts[i], and a part that could not
    // be created enters neither. The pointers in made point into `placed`, which must stay
    // unchanged from here on.
    std::vector<Part*> parts;
    std::vector<const design::PlacedPart*> made;
    for (const auto& p : placed) {
        const Vec2 at{createPos.x + p->position.x, createPos.y + p->position.y};
        if (Part* part = CreatePart(*p->partData, p->orientation, fleet, partDatabase, at)) {
            parts.push_back(part);
            made.push_back(p.get());
        }
    }
    // Visits each pair of parts once, for three parts 0-1, 0-2 and 1-2, and tries every surface
    // against every surface. Two parts that touch on several surfaces therefore get several
    // joints.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto& surfacesI = made[i]->partData->attachmentSurfaces;
        for (std::size_t s = 0; s < surfacesI.size(); ++s) {
            for (std::size_t j = i + 1; j < parts.size(); ++j) {
                const auto& surfacesJ = made[j]->partData->attachmentSurfaces;
                for (std::size_t t = 0; t < surfacesJ.size(); ++t) {
                    if (design::PlacedPart::SurfacesConnect(*made[i], surfacesI[s], *made[j],
                                                            surfacesJ[t]) <= 0)
                        continue;
                    // The anchor runs from part i to part j in design coordinates, so createPos
                    // cancels out. Fuel passes only if both surfaces allow it.
                    Part::Joint::Create(made[j]->position - made[i]->position, parts[i], parts[j],
                                        int(s), int(t),
                                        surfacesI[s].fuelFlow && surfacesJ[t].fuelFlow);
                }
            }
        }
    }
    return parts;
}

std::vector<Vessel*> LaunchDesign(design::BuildSave design, const PartDatabase& partDatabase,
                                  Fleet& fleet) {
    // The design was taken by value, so moving its records leaves the caller's copy alone. Without
    // a catalogue the saved positions are used.
    if (partDatabase.Catalogue())
        design::PartGrid::PositionForLaunch(design.parts, *partDatabase.Catalogue(),
                                            design.rotation);
    const std::vector<Part*> parts =
        CreateRocket::CreateBuildParts({0, 0, 0}, design, partDatabase, fleet);
    const Vessel::Throttle throttle{false, 0.65f};
    std::vector<Vessel*> vessels =
        fleet.CreateVesselsFromParts(parts, Vessel::Motion{}, throttle, {});
    Vessel* main = vessels.empty() ? nullptr : vessels.front();
    // With control flags no, no, yes the third vessel wins; with none set the first stays, and an
    // empty launch passes null on.
    for (Vessel* v : vessels)
        if (v->controlAuthority) {
            main = main && main->controlAuthority ? main : v;
            break;
        }
    fleet.SetMainVessel(main);
    return vessels;
}

}  // namespace apo::parts
