#pragma once
// Authoring tools that make height-map profiles (values 0 .. 1, one per column). Profiles are
// either generated from our own noise when a terrain file is loaded, or read from a silhouette
// picture. Every generated profile repeats seamlessly over its own length.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace apo::terrain {

struct ProfileRecipe {
    enum class Shape {
        Hills,    // rolling fractal noise
        Ridges,   // sharp crests: folded fractal noise
        Craters,  // bowls with raised rims on a gently rolling floor
        Mesas,    // flat tops and steep sides: noise pushed through a steep step
    };
    Shape shape = Shape::Hills;
    int length = 4096;         // columns
    int cells = 16;            // noise cells (or craters) over the whole profile
    int octaves = 4;           // finer layers of noise added on top
    double persistence = 0.5;  // amplitude kept from one octave to the next
    int variant = 0;           // picks an unrelated noise field
    // Stretches held at one level (a launch site): centred at `at` (fraction of the profile),
    // flat over +-halfWidth and blending back over as much again.
    struct Flat {
        double at = 0;
        double halfWidth = 0;
        double level = 0;
    };
    std::vector<Flat> flats;
};

// Values normalised so the lowest column is 0 and the highest 1.
std::vector<float> GenerateProfile(const ProfileRecipe& recipe);

std::optional<ProfileRecipe::Shape> ShapeFromName(const std::string& name);

// Height of one column of a silhouette picture: scanning up from row 0, the first row whose
// alpha is below 1 gives (alpha + row) / height; 1 when the column is opaque throughout.
// alpha(x, y) is 0 .. 1 with row 0 at the bottom.
using AlphaAt = std::function<float(int x, int y)>;
float GetHeightAtX(const AlphaAt& alpha, int x, int height);
// The whole profile of a silhouette, stored mirrored (column width-1-x holds column x).
std::vector<float> GenerateHightData(const AlphaAt& alpha, int width, int height);

}  // namespace apo::terrain
