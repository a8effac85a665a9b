/*
 * Links two parts at a pair of attachment surfaces and converts between that link and its saved
 * record. Create works out how far the surfaces cover each other and enters the joint in the lists
 * of both parts, which share its ownership. The record holds numbers in place of part pointers,
 * and GetToPartIndex finds such a number in a given part list.
 */
#include "parts/joint.h"

#include "design/placed_part.h"
#include "platform/log/log.h"

namespace apo::parts {
// A missing part or a surface index out of range does not stop the joint: it is still made and
// listed with whichever parts exist, but coveredAmount keeps its default and the indices are
// logged.
std::shared_ptr<Part::Joint> Part::Joint::Create(Vec2 anchor, Part* fromPart, Part* toPart,
                                                 int fromSurfaceIndex, int toSurfaceIndex,
                                                 bool fuelFlow) {
    auto joint = std::make_shared<Joint>();
    joint->anchor = anchor;
    joint->fromPart = fromPart;
    joint->toPart = toPart;
    joint->fromSurfaceIndex = fromSurfaceIndex;
    joint->toSurfaceIndex = toSurfaceIndex;
    joint->resourceFlow = fuelFlow;
    const auto* fromSurfaces =
        fromPart && fromPart->partData ? &fromPart->partData->attachmentSurfaces : nullptr;
    const auto* toSurfaces =
        toPart && toPart->partData ? &toPart->partData->attachmentSurfaces : nullptr;
    // The tests for negative values must stay, as the casts to an unsigned type below would turn
    // -1 into a huge index.
    if (fromSurfaces && toSurfaces && fromSurfaceIndex >= 0 && toSurfaceIndex >= 0 &&
        fromSurfaceIndex < int(fromSurfaces->size()) && toSurfaceIndex < int(toSurfaces->size())) {
        joint->coveredAmount =
            SurfacesConnect(anchor, *fromPart, (*fromSurfaces)[std::size_t(fromSurfaceIndex)],
                            *toPart, (*toSurfaces)[std::size_t(toSurfaceIndex)]);
    } else {
        log::Warning("from ", fromSurfaceIndex);
        log::Warning("to ", toSurfaceIndex);
    }
    // Both lists hold the same object, so taking a joint apart means removing it from both, as
    // Fleet::DestroyParts does.
    if (fromPart) fromPart->joints.push_back(joint);
    if (toPart) toPart->joints.push_back(joint);
    return joint;
}

float Part::Joint::SurfacesConnect(Vec2 anchor, const Part& a,
                                   const PartData::AttachmentSurface& sa, const Part& b,
                                   const PartData::AttachmentSurface& sb) {
    // The grid's test, with part A at the origin and B at the anchor.
    return design::PlacedPart::SurfacesConnect(Vec2{0, 0}, a.orientation, sa, anchor, b.orientation,
                                               sb);
}

Part::Joint::Save::Save(int from, int to, Vec2 a, int fromSurface, int toSurface, bool flow)
    : fromPartId(from),
      toPartId(to),
      anchor(a),
      fromSurfaceIndex(fromSurface),
      toSurfaceIndex(toSurface),
      fuelFlow(flow) {}

int Part::Joint::Save::GetToPartIndex(const Joint& joint, const std::vector<Part*>& parts) {
    return Part::GetPartListIndex(joint.toPart, parts);
}

json::Json Part::Joint::Save::ToJson() const {
    json::Json j = json::Json::object();
    j["fromPartId"] = fromPartId;
    j["toPartId"] = toPartId;
    j["anchor"] = {{"x", json::FloatForJson(anchor.x)}, {"y", json::FloatForJson(anchor.y)}};
    j["fromSurfaceIndex"] = fromSurfaceIndex;
    j["toSurfaceIndex"] = toSurfaceIndex;
    j["fuelFlow"] = fuelFlow;
    return j;
}

Part::Joint::Save Part::Joint::Save::FromJson(const json::Json& j) {
    Save s;
    // A missing id becomes -1, which can't be a place in a list, while a missing surface index
    // falls back to the first surface.
    s.fromPartId = json::GetInt(j, "fromPartId", -1);
    s.toPartId = json::GetInt(j, "toPartId", -1);
    if (j.is_object())
        if (auto it = j.find("anchor"); it != j.end())
            s.anchor = {json::GetFloat(*it, "x", 0), json::GetFloat(*it, "y", 0)};
    s.fromSurfaceIndex = json::GetInt(j, "fromSurfaceIndex", 0);
    s.toSurfaceIndex = json::GetInt(j, "toSurfaceIndex", 0);
    s.fuelFlow = json::GetBool(j, "fuelFlow", false);
    return s;
}

}  // namespace apo::parts
