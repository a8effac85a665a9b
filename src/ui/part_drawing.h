#pragma once
// Turns a part's vector picture into draw items: filled polygons and circles as vertex-coloured
// meshes (gradients as vertex colours), outlines and strokes as lines. Only shown nodes are
// drawn, so attachment caps appear exactly when the grid shows them. World units.

#include "design/orientation.h"
#include "design/part_art.h"
#include "platform/render/draw_list.h"

namespace apo::design {

class PartData;
class PartIcon;

struct ArtPlacement {
    Vec2 position;            // the picture's origin
    Orientation orientation;  // mirror signs and quarter turns of the root
    Vec2 scale{1, 1};         // the root's scale before mirroring
    float z = 0;              // world depth of the picture's plane
    render::Space space = render::Space::World;
    int sortingLayer = 0;
    int sortingOffset = 0;  // added to every node's own order
    render::Color tint = render::Color::White();
    bool forGrid = false;  // multiply nodes' build colours in
};

// Adds the picture of root and its shown children; returns the number of items added.
int DrawArt(render::DrawList& list, const ArtNode& root, const ArtPlacement& placement);

// A part's icon at its own position and orientation with the template's scale.
int DrawPartIcon(render::DrawList& list, const PartIcon& icon, const PartData& data,
                 ArtPlacement placement);

}  // namespace apo::design
