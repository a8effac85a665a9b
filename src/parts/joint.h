#pragma once
// A logical joint between two touching attachment surfaces. Both parts hold it; the body of the
// vessel is one rigid body, so joints carry no forces, only layout, grouping and fuel flow.

#include <memory>

#include "parts/part.h"

namespace apo::parts {

struct Part::Joint {
    struct Save {
        int fromPartId = -1;
        int toPartId = -1;
        Vec2 anchor;
        int fromSurfaceIndex = 0;
        int toSurfaceIndex = 0;
        bool fuelFlow = false;

        Save() = default;
        Save(int fromPartId, int toPartId, Vec2 anchor, int fromSurfaceIndex, int toSurfaceIndex,
             bool fuelFlow);
        static int GetToPartIndex(const Joint& joint, const std::vector<Part*>& parts);
        json::Json ToJson() const;
        static Save FromJson(const json::Json& j);
    };

    Part* fromPart = nullptr;
    Part* toPart = nullptr;
    int fromSurfaceIndex = 0;
    int toSurfaceIndex = 0;
    Vec2 anchor;  // toPart's origin minus fromPart's, in the body frame
    float coveredAmount = 0;
    bool resourceFlow = false;

    // Makes the joint and registers it with both parts.
    static std::shared_ptr<Joint> Create(Vec2 anchor, Part* fromPart, Part* toPart,
                                         int fromSurfaceIndex, int toSurfaceIndex, bool fuelFlow);

    // Touching length of two surfaces, rounded to half units; 0 or less means apart.
    static float SurfacesConnect(Vec2 anchor, const Part& partA,
                                 const PartData::AttachmentSurface& surfaceA, const Part& partB,
                                 const PartData::AttachmentSurface& surfaceB);

    Vec2 RelativeAnchor(const Part* part) const { return part == fromPart ? anchor : -anchor; }
    Part* Other(const Part* part) const { return part == fromPart ? toPart : fromPart; }
};

}  // namespace apo::parts
