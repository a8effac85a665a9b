#pragma once
// Numeric, geometric and text helpers shared by the build grid and the flight scene.
// Grid units; angles in degrees unless a name says radians.

#include <string>
#include <string_view>
#include <vector>

#include "design/part_art.h"
#include "platform/engine/vector.h"

namespace apo::design::Utility {

using engine::Vec2;
using engine::Vec3;

// value between min(a, b) and max(a, b); borders count only when canBeInsideEdge.
bool IsInsideRange(float value, float a, float b, bool canBeInsideEdge);
// The same with the range widened by edge on both sides.
bool IsInsideRange(float value, float a, float b, bool canBeInsideEdge, float edge);
// The extents [a1, a2] and [b1, b2] overlap by more than 0.01.
bool LineOverlaps(float a1, float a2, float b1, float b2);
// Length shared by [a1, a2] and [b1, b2], rounded to half units; negative when apart.
float Overlap(float a1, float a2, float b1, float b2);
// 2a rounded to the nearest integer, exact halves to the even one, then halved.
float RoundToHalf(float a);
Vec2 RoundToHalf(Vec2 a);
// Follows child indices from root; nullptr when the path leaves the tree.
const ArtNode* GetByPath(const ArtNode& root, const std::vector<int>& path);
ArtNode* GetByPath(ArtNode& root, const std::vector<int>& path);
// A world point seen from the camera, moved along its sight line to targetDepth from the camera
// (the camera looks along +z). Maps the build plane to the picker's plane and back.
Vec2 ToDepth(Vec3 worldPos, float targetDepth, Vec3 cameraPosition);
// "/" becomes "\r\n" and "&" becomes "/".
std::string SplitLines(std::string_view textToSplit);
// Number of "/" characters.
int GetLinesCount(std::string_view descriptionRaw);
// The offset from the view axis, at depth posPixel.z, of a pixel position on a screen of
// screenWidth x screenHeight pixels (fieldOfView in degrees).
Vec3 CameraRelativePosition(float fieldOfView, Vec3 posPixel, int screenWidth, int screenHeight);

}  // namespace apo::design::Utility
