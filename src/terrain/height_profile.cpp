/*
 * Builds a height profile by sampling noise once per column, bending it into the chosen shape, and
 * stretching the result to 0 .. 1 before the flats are blended in. Craters need an extra pass that
 * stamps bowls onto the noise floor, so normalising has to wait until it is done. Flats come last,
 * which makes their levels fractions of the finished range. Silhouette pictures take a separate
 * path with no noise or normalising.
 */
#include "terrain/height_profile.h"

#include <algorithm>
#include <cmath>

#include "platform/noise/perlin.h"

namespace apo::terrain {
namespace {

// Deterministic scatter for crater placement.
std::uint32_t Mix(std::uint32_t v) {
    v ^= v >> 16;
    v *= 0x7feb352du;
    v ^= v >> 15;
    v *= 0x846ca68bu;
    v ^= v >> 16;
    return v;
}
// Keeps the low 24 bits and divides by 2^24, so the result is at least 0 and below 1.
double Unit(std::uint32_t v) {
    return (Mix(v) & 0xFFFFFF) / double(0x1000000);
}

double Fractal(const ProfileRecipe& r, double u) {
    return noise::FractalPerlin(u, 0.37, r.octaves, r.persistence, r.cells, r.variant);
}

}  // namespace

std::optional<ProfileRecipe::Shape> ShapeFromName(const std::string& name) {
    using S = ProfileRecipe::Shape;
    if (name == "hills") return S::Hills;
    if (name == "ridges") return S::Ridges;
    if (name == "craters") return S::Craters;
    if (name == "mesas") return S::Mesas;
    return std::nullopt;
}

std::vector<float> GenerateProfile(const ProfileRecipe& recipe) {
    ProfileRecipe r = recipe;
    // Length is clamped first because it is the upper limit for cells; both are divisors further
    // down.
    r.length = std::clamp(r.length, 2, 1 << 20);
    r.cells = std::clamp(r.cells, 1, r.length);
    r.octaves = std::clamp(r.octaves, 1, 12);
    std::vector<double> v(r.length);
    for (int i = 0; i < r.length; ++i) {
        // With 4096 columns and 16 cells, column 256 is u = 1. u stops just short of cells, where
        // the noise period closes on column 0.
        const double u = static_cast<double>(i) * r.cells / r.length;
        const double n = Fractal(r, u);
        switch (r.shape) {
            case ProfileRecipe::Shape::Hills:
                v[i] = n;
                break;
            case ProfileRecipe::Shape::Ridges:
                // Folds the noise about its middle: 0.5 becomes a crest of 1, 0.4 gives 0.8, and
                // both 0 and 1 fall to 0.
                v[i] = 1 - std::fabs(2 * n - 1);
                break;
            case ProfileRecipe::Shape::Mesas: {
                const double s = (n - 0.5) * 8;
                // tanh flattens both ends of the range; the small share of n keeps the tops from
                // being perfectly level.
                v[i] = 0.5 + 0.5 * std::tanh(s) + 0.1 * n;
                break;
            }
            case ProfileRecipe::Shape::Craters:
                v[i] = 0.25 * n;
                break;
        }
    }
    if (r.shape == ProfileRecipe::Shape::Craters) {
        // Each crater: a bowl below the floor with a rim that fades outward; positions wrap.
        for (int c = 0; c < r.cells; ++c) {
            const std::uint32_t key = static_cast<std::uint32_t>(r.variant * 7919 + c * 104729);
            const double centre = Unit(key) * r.length;
            // Between 0.15 and 0.75 of the crater spacing: 38 to 192 columns for 4096 columns and
            // 16 cells.
            const double radius = (0.15 + 0.6 * Unit(key + 1)) * r.length / r.cells;
            const double depth = 0.4 + 0.6 * Unit(key + 2);
            // At 2.2 radii the rim has faded to about 0.0002 of its height, so stopping there
            // leaves no visible step.
            const int reach = static_cast<int>(radius * 2.2) + 1;
            for (int d = -reach; d <= reach; ++d) {
                // % keeps the sign in C++, so a second turn is added: column -7 of 4096 becomes
                // 4089.
                const int i = ((static_cast<int>(centre) + d) % r.length + r.length) % r.length;
                // Measured from the unwrapped column, so a crater across the seam keeps its form.
                // Both branches below give 0.25 * depth at q = 1.
                const double q = std::fabs(static_cast<int>(centre) + d - centre) / radius;
                double shape;
                if (q < 1)
                    shape = -depth * (1 - q * q) + 0.25 * depth * q * q * q * q;
                else
                    shape = 0.25 * depth * std::exp(-(q - 1) * (q - 1) * 6);
                v[i] += shape;
            }
        }
    }
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    const double low = *lo, span = *hi - *lo;
    std::vector<float> out(r.length);
    for (int i = 0; i < r.length; ++i) {
        // A constant profile has no span and becomes all 0 instead of dividing by zero.
        double value = span > 0 ? (v[i] - low) / span : 0.0;
        for (const auto& f : r.flats) {
            if (!(f.halfWidth > 0)) continue;
            // Column 0.98 and a flat at 0.01 are 0.97 apart directly but 0.03 around the turn.
            double d = std::fabs(static_cast<double>(i) / r.length - f.at);
            d = std::fmod(d, 1.0);
            d = std::min(d, 1 - d);  // around the turn
            // t is 0 within halfWidth and 1 from twice that; for halfWidth 0.01, d = 0.015 gives
            // an even mix. Where flats overlap, the later one blends over the earlier result.
            const double t = std::clamp((d - f.halfWidth) / f.halfWidth, 0.0, 1.0);
            const double keep = t * t * (3 - 2 * t);
            value = f.level * (1 - keep) + value * keep;
        }
        out[i] = static_cast<float>(value);
    }
    return out;
}

float GetHeightAtX(const AlphaAt& alpha, int x, int height) {
    if (height <= 0) return 1;
    for (int y = 0; y < height; ++y) {
        const float a = alpha(x, y);
        // With height 100, alpha 0.5 at row 40 gives 0.405, so a soft edge places the surface
        // between rows.
        if (a < 1) return (a + static_cast<float>(y)) / static_cast<float>(height);
    }
    return 1;
}

std::vector<float> GenerateHightData(const AlphaAt& alpha, int width, int height) {
    std::vector<float> out(std::max(0, width));
    for (int x = 0; x < width; ++x) out[width - 1 - x] = GetHeightAtX(alpha, x, height);
    return out;
}

}  // namespace apo::terrain
