/*
 * Stateless helpers for ranges, half-unit rounding, view projection and text. The range and
 * overlap functions sort their ends with min and max first, so a mirrored extent can be passed as
 * it is. Overlap sends its result through RoundToHalf, so small gaps and overlaps become 0.
 */
#include "design/utility.h"

#include <algorithm>
#include <cmath>

namespace apo::design::Utility {

bool IsInsideRange(float value, float a, float b, bool canBeInsideEdge) {
    const float lo = std::min(a, b), hi = std::max(a, b);
    return canBeInsideEdge ? (value >= lo && value <= hi) : (value > lo && value < hi);
}

bool IsInsideRange(float value, float a, float b, bool canBeInsideEdge, float edge) {
    const float lo = std::min(a, b) - edge, hi = std::max(a, b) + edge;
    return canBeInsideEdge ? (value >= lo && value <= hi) : (value > lo && value < hi);
}

bool LineOverlaps(float a1, float a2, float b1, float b2) {
    // The 0.01 margin keeps extents that merely touch from counting: for [0, 1] and [1, 2], 1 <
    // 0.99 fails.
    return std::min(b1, b2) < std::max(a1, a2) - 0.01f &&
           std::min(a1, a2) < std::max(b1, b2) - 0.01f;
}

float Overlap(float a1, float a2, float b1, float b2) {
    return RoundToHalf(std::min(std::max(a1, a2), std::max(b1, b2)) -
                       std::max(std::min(a1, a2), std::min(b1, b2)));
}

float RoundToHalf(float a) {
    // Halves go to the even integer whatever the floating-point rounding mode is.
    const double d = 2.0 * double(a);
    if (!std::isfinite(d)) return a;
    const double f = std::floor(d);
    const double rest = d - f;
    double r;
    // On a tie the even neighbour wins: 0.25 doubles to 0.5 and gives 0, while 0.75 doubles to 1.5
    // and gives 1.
    if (rest > 0.5)
        r = f + 1;
    else if (rest < 0.5)
        r = f;
    else
        r = std::fmod(f, 2.0) == 0 ? f : f + 1;
    return float(r / 2.0);
}

Vec2 RoundToHalf(Vec2 a) {
    return {RoundToHalf(a.x), RoundToHalf(a.y)};
}

const ArtNode* GetByPath(const ArtNode& root, const std::vector<int>& path) {
    return root.ByPath(path);
}

ArtNode* GetByPath(ArtNode& root, const std::vector<int>& path) {
    return root.ByPath(path);
}

Vec2 ToDepth(Vec3 worldPos, float targetDepth, Vec3 cameraPosition) {
    const float depth = worldPos.z - cameraPosition.z;
    if (depth == 0 || !std::isfinite(depth)) return {worldPos.x, worldPos.y};
    // Similar triangles: with the camera at x = 0, a point at x = 4 and depth 10 lands at x = 2
    // for targetDepth 5.
    const float k = targetDepth / depth;
    return {cameraPosition.x + (worldPos.x - cameraPosition.x) * k,
            cameraPosition.y + (worldPos.y - cameraPosition.y) * k};
}

std::string SplitLines(std::string_view textToSplit) {
    std::string out;
    out.reserve(textToSplit.size() + 8);
    // A single pass, so a slash made from "&" is not turned into a line break afterwards.
    for (char c : textToSplit) {
        if (c == '/')
            out += "\r\n";
        else if (c == '&')
            out += '/';
        else
            out += c;
    }
    return out;
}

int GetLinesCount(std::string_view descriptionRaw) {
    return int(std::count(descriptionRaw.begin(), descriptionRaw.end(), '/'));
}

Vec3 CameraRelativePosition(float fieldOfView, Vec3 posPixel, int screenWidth, int screenHeight) {
    if (screenHeight <= 0) return {0, 0, posPixel.z};
    const float h = float(screenHeight);
    const float u = (posPixel.x - float(screenWidth / 2)) / h;
    const float v = (posPixel.y - float(screenHeight / 2)) / h;
    const float f = fieldOfView * engine::kDegToRad;
    // Equals 2 tan(f / 2), the view's height at depth 1: 90 degrees give k = 2, so at depth 10 the
    // edge v = 0.5 lies 10 off the axis.
    const float k = std::sin(f) / ((std::cos(f) + 1) * 0.5f);
    return {posPixel.z * u * k, posPixel.z * v * k, posPixel.z};
}

}  // namespace apo::design::Utility
