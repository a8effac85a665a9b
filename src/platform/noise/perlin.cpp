#include "platform/noise/perlin.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace apo::noise {
namespace {

constexpr int kTableSize = 256;

// A fixed shuffle of 0..255 made with a small linear congruential generator, so the table is
// ours and identical everywhere.
struct Table {
    std::array<std::uint8_t, kTableSize> perm{};
    constexpr Table() {
        for (int i = 0; i < kTableSize; ++i) perm[i] = static_cast<std::uint8_t>(i);
        std::uint32_t state = 0x2545F491u;
        for (int i = kTableSize - 1; i > 0; --i) {
            state = state * 1664525u + 1013904223u;
            const int j = static_cast<int>((state >> 8) % static_cast<std::uint32_t>(i + 1));
            const std::uint8_t t = perm[i];
            perm[i] = perm[j];
            perm[j] = t;
        }
    }
};
constexpr Table kTable;

int Hash(int ix, int iy, int variant) {
    const int a = kTable.perm[(ix + variant) & 255];
    const int b = kTable.perm[(a + iy) & 255];
    return kTable.perm[(b + (variant >> 8)) & 255];
}

// Eight unit directions at 22.5 + k * 45 degrees: none is perpendicular to an axis, so noise
// read along a line y = const never has a flat cell.
double Grad(int hash, double dx, double dy) {
    constexpr double a = 0.92387953251128674, b = 0.38268343236508977;
    switch (hash & 7) {
        case 0:
            return a * dx + b * dy;
        case 1:
            return b * dx + a * dy;
        case 2:
            return -b * dx + a * dy;
        case 3:
            return -a * dx + b * dy;
        case 4:
            return -a * dx - b * dy;
        case 5:
            return -b * dx - a * dy;
        case 6:
            return b * dx - a * dy;
        default:
            return a * dx - b * dy;
    }
}

double Fade(double t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}

double Lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

// Reduces a coordinate to [0, period) (period > 0) without changing the noise value; exact,
// since fmod is exact.
double Reduce(double v, double period) {
    double r = std::fmod(v, period);
    if (r < 0) r += period;
    if (r >= period) r = 0;  // -tiny + period rounds up to period
    return r;
}

int WrapIndex(int i, int period) {
    int r = i % period;
    return r < 0 ? r + period : r;
}

}  // namespace

double Perlin(double x, double y, int periodX, int variant) {
    if (!std::isfinite(x) || !std::isfinite(y)) return 0.5;
    // The lattice repeats every 256 cells anyway; periodic noise repeats every periodX.
    const int px = periodX > 0 ? periodX : kTableSize;
    x = Reduce(x, px);
    y = Reduce(y, kTableSize);
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix0 = static_cast<int>(fx), iy0 = static_cast<int>(fy);
    const int ix1 = WrapIndex(ix0 + 1, px);
    const int iy1 = (iy0 + 1) & 255;
    const double dx = x - fx, dy = y - fy;
    const double n00 = Grad(Hash(ix0, iy0, variant), dx, dy);
    const double n10 = Grad(Hash(ix1, iy0, variant), dx - 1, dy);
    const double n01 = Grad(Hash(ix0, iy1, variant), dx, dy - 1);
    const double n11 = Grad(Hash(ix1, iy1, variant), dx - 1, dy - 1);
    const double u = Fade(dx), v = Fade(dy);
    const double n = Lerp(Lerp(n00, n10, u), Lerp(n01, n11, u), v);
    // Unit gradients in 2D reach at most sqrt(1/2); stretch that to 0 .. 1.
    return 0.5 + n * 0.70710678118654752;
}

double FractalPerlin(double x, double y, int octaves, double persistence, int periodX,
                     int variant) {
    if (octaves < 1) octaves = 1;
    if (octaves > 12) octaves = 12;
    double sum = 0, amplitude = 1, total = 0, frequency = 1;
    for (int o = 0; o < octaves; ++o) {
        const long long wide = static_cast<long long>(periodX) << o;
        const int period = periodX > 0 && wide < (1 << 30) ? static_cast<int>(wide) : 0;
        sum += (Perlin(x * frequency, y * frequency, period, variant + 131 * o) - 0.5) * amplitude;
        total += amplitude;
        amplitude *= persistence;
        frequency *= 2;
    }
    return 0.5 + sum / total;
}

}  // namespace apo::noise
