/*
 * Turns an authored JSON description of a body's ground into checked terrain data, or into one
 * error text. Reading goes through a single reader that keeps the first error and hands back
 * fallbacks, so the code checks for failure at a few points instead of after each member. Values
 * that depend on others come later: the first profile sets the length of a turn, repeat counts are
 * rounded to it, then detail levels, greatest height and angle scale are derived. The finished
 * data must pass the validation before it is handed out. A plain sphere can be built without any
 * file.
 */
#include "terrain/terrain_file.h"

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

#include "platform/noise/noise_json.h"
#include "terrain/body_terrain.h"
#include "terrain/height_profile.h"

namespace apo::terrain {
namespace {

using json::Json;
using Layer = TerrainData::PerlinaLayer::Layer;

// The most values one profile may hold, whether listed or generated: 1 << 20 is 1048576, the
// number spelled out in the recipe's length message.
constexpr int kMaxLength = 1 << 20;
// Bounds the arrays fetched through Array. A profile's value list is checked against kMaxLength
// instead, because it is normally far longer than 256.
constexpr std::size_t kMaxEntries = 256;

// Reads members out of a JSON document while remembering what went wrong. A failed read still
// returns a usable value, so the caller has to test Ok() before relying on anything that was read.
struct Reader {
    std::string error;
    std::vector<std::string> notes;

    bool Ok() const { return error.empty(); }
    void Fail(const std::string& text) {
        // The first message is kept, since later ones may only be consequences of a fallback that
        // replaced the first bad value.
        if (error.empty()) error = text;
    }

    // A missing member, or an o that is not an object, gives the fallback without an error. Only a
    // member that is present but unusable counts as a failure. Float and Int build on this, so
    // they follow the same rule.
    double Number(const Json& o, const char* key, double fallback, const std::string& where) {
        if (!o.is_object() || !o.contains(key)) return fallback;
        const Json& v = o[key];
        if (!v.is_number() || !std::isfinite(v.get<double>())) {
            Fail(where + "." + key + " must be a finite number");
            return fallback;
        }
        return v.get<double>();
    }
    float Float(const Json& o, const char* key, float fallback, const std::string& where) {
        const double d = Number(o, key, fallback, where);
        // The limit lies just under the largest float (about 3.4e38), so the narrowing cast below
        // never meets a value outside the type's range.
        if (std::fabs(d) > 3e38) {
            Fail(where + "." + key + " is too large");
            return fallback;
        }
        return static_cast<float>(d);
    }
    int Int(const Json& o, const char* key, int fallback, const std::string& where) {
        const double d = Number(o, key, fallback, where);
        // 3.0 passes and 3.5 fails. The bound of 1e9 keeps the cast inside a 32-bit int, for which
        // an out-of-range double would be undefined behaviour.
        if (d != std::floor(d) || std::fabs(d) > 1e9) {
            Fail(where + "." + key + " must be a whole number");
            return fallback;
        }
        return static_cast<int>(d);
    }
    bool Bool(const Json& o, const char* key, bool fallback, const std::string& where) {
        if (!o.is_object() || !o.contains(key)) return fallback;
        if (!o[key].is_boolean()) {
            Fail(where + "." + key + " must be true or false");
            return fallback;
        }
        return o[key].get<bool>();
    }
    std::string String(const Json& o, const char* key, const std::string& where) {
        if (!o.is_object() || !o.contains(key)) return "";
        if (!o[key].is_string()) {
            Fail(where + "." + key + " must be a string");
            return "";
        }
        return o[key].get<std::string>();
    }
    // Returns a pointer into the document itself, so it is valid only while that document lives
    // unchanged. Null means either absent or wrong; only Ok() tells the two apart.
    const Json* Array(const Json& o, const char* key, const std::string& where) {
        if (!o.is_object() || !o.contains(key)) return nullptr;
        if (!o[key].is_array()) {
            Fail(where + "." + key + " must be an array");
            return nullptr;
        }
        if (o[key].size() > kMaxEntries) {
            Fail(where + "." + key + " has more than " + std::to_string(kMaxEntries) + " entries");
            return nullptr;
        }
        return &o[key];
    }

    // Members left out get height 0, repeatX 1 and variant 0, while the curve and the apply type
    // keep the defaults of Layer. After a failure the partly filled layer is still returned, and
    // the error makes the caller drop the whole description.
    Layer ReadLayer(const Json& o, const std::string& where) {
        Layer c;
        if (!o.is_object()) {
            Fail(where + " must be an object");
            return c;
        }
        c.height = Float(o, "height", 0, where);
        c.repeatX = Float(o, "repeatX", 1, where);
        c.variant = Int(o, "variant", 0, where);
        if (o.contains("perlinCurve")) {
            std::string e;
            auto curve = noise::CurveFromJson(o["perlinCurve"], &e);
            if (!curve)
                Fail(where + ".perlinCurve: " + e);
            else
                c.perlinCurve = *curve;
        }
        if (o.contains("applyType")) {
            const Json& t = o["applyType"];
            bool known = false;
            // The type may be given by name or by its number, 0 to 3, and both forms are compared
            // against the same enum value. The integer 2 and the name ApplyTypeName returns for 2
            // therefore select the same type.
            for (int k = 0; k <= 3; ++k) {
                const auto type = static_cast<Layer::ApplyType>(k);
                if ((t.is_string() && t.get<std::string>() == ApplyTypeName(type)) ||
                    (t.is_number_integer() && t.get<int>() == k)) {
                    c.applyType = type;
                    known = true;
                }
            }
            if (!known)
                Fail(where +
                     ".applyType is not one of AddToGlobal, AddToLocal, "
                     "MultiplyLocal, MultiplyByLocalAddToGlobal");
        }
        return c;
    }

    // Yields a profile's values from one of two sources. A heightDataArray wins when both are
    // present, and the recipe under generate is then not looked at. With neither, the read fails.
    std::vector<float> ReadProfile(const Json& o, const std::string& where) {
        std::vector<float> values;
        if (o.is_object() && o.contains("heightDataArray")) {
            const Json& a = o["heightDataArray"];
            if (!a.is_array() || a.size() > static_cast<std::size_t>(kMaxLength)) {
                Fail(where + ".heightDataArray must be an array of at most " +
                     std::to_string(kMaxLength) + " numbers");
                return values;
            }
            for (const Json& v : a) {
                if (!v.is_number() || !std::isfinite(v.get<double>())) {
                    Fail(where + ".heightDataArray holds something that is not a finite number");
                    return {};
                }
                values.push_back(static_cast<float>(v.get<double>()));
            }
            return values;
        }
        if (o.is_object() && o.contains("generate")) {
            const Json& g = o["generate"];
            const std::string gw = where + ".generate";
            // The recipe starts from its own defaults, and each default is passed back in as the
            // fallback below, so a member that is left out leaves the recipe unchanged.
            ProfileRecipe r;
            const std::string shape = String(g, "shape", gw);
            if (!shape.empty()) {
                auto s = ShapeFromName(shape);
                if (!s)
                    Fail(gw + ".shape must be hills, ridges, craters or mesas");
                else
                    r.shape = *s;
            }
            r.length = Int(g, "length", r.length, gw);
            r.cells = Int(g, "cells", r.cells, gw);
            r.octaves = Int(g, "octaves", r.octaves, gw);
            r.persistence = Number(g, "persistence", r.persistence, gw);
            r.variant = Int(g, "variant", r.variant, gw);
            if (const Json* flats = Array(g, "flats", gw)) {
                for (const Json& fl : *flats) {
                    ProfileRecipe::Flat flat;
                    flat.at = Number(fl, "at", 0, gw + ".flats");
                    flat.halfWidth = Number(fl, "halfWidth", 0, gw + ".flats");
                    flat.level = Number(fl, "level", 0, gw + ".flats");
                    r.flats.push_back(flat);
                }
            }
            // The limits are tested after all members are read because cells is bounded by length:
            // with length 1024, a cells value of 2000 is refused.
            if (r.length < 2 || r.length > kMaxLength) Fail(gw + ".length must be 2 .. 1048576");
            if (r.cells < 1 || r.cells > r.length) Fail(gw + ".cells must be 1 .. length");
            if (r.octaves < 1 || r.octaves > 12) Fail(gw + ".octaves must be 1 .. 12");
            // Ok() also covers failures recorded before this profile, so nothing is generated once
            // the description is known to be unusable, and GenerateProfile sees only recipes
            // within the limits above.
            if (!Ok()) return values;
            return GenerateProfile(r);
        }
        Fail(where + " needs heightDataArray or generate");
        return values;
    }
};

// Chunk tops sit at this height: the larger of the layers' rough maximum and the highest
// ground found at the finest sampling in use, with a little room.
double HighestGround(double radius, const TerrainData& d) {
    // A temporary terrain over the same data, so that the height is measured on the ground the
    // layers really produce. The caller must have checked that a turn has at least 2 units,
    // because n is a divisor below.
    const BodyTerrain t("", radius, d);
    const int n = d.Length();
    // As fine as the finest chunks and every profile column.
    double perUnit = 8;
    for (const auto& l : d.detailLevels)
        if (std::isfinite(l.LOD)) perUnit = std::max(perUnit, l.LOD);
    for (const auto& h : d.heightMaps)
        if (std::isfinite(h.repeat)) perUnit = std::max(perUnit, h.repeat);
    // One turn of 1024 units at 8 samples per unit takes 8192 samples. The cap of 1 << 22 bounds
    // time and memory for long profiles or very fine levels.
    const int samples = static_cast<int>(std::min(n * perUnit, double(1 << 22)));
    // The density is worked out again from the capped count so that the samples still span exactly
    // one turn: with n = 1048576 and 8 per unit, the count falls from 8388608 to 4194304 and the
    // density to 4.
    const auto h = t.GetTerrainSamples(0, static_cast<double>(samples) / n, samples, false);
    double top = t.GetMaxTerrainHeight();
    for (double v : h) top = std::max(top, v);
    // One percent plus one unit of room, rounded up: a top of 250 gives 253.5 and so 254. Ground
    // that never rises above 0 gives 1, so the result is always positive.
    return std::ceil(std::max(0.0, top) * 1.01 + 1);
}

}  // namespace

// The order of the steps matters: profiles come before the turn length, the turn length before
// repeats and detail levels, and all of these before the height search. Each group ends in an
// error check, so no step computes with fallbacks that replaced bad input.
TerrainLoad TerrainFromJson(const Json& document, double radius) {
    TerrainLoad out;
    Reader in;
    TerrainData d;
    if (!document.is_object()) {
        out.error = "a terrain description must be a JSON object";
        return out;
    }
    if (!std::isfinite(radius) || radius <= 0) {
        out.error = "the body's radius is not a positive number";
        return out;
    }
    const std::string top = "terrain";
    d.terrainMaterial = in.String(document, "terrainMaterial", top);
    d.mapMaterial = in.String(document, "mapMaterial", top);
    d.baseChunckSize = in.Int(document, "baseChunckSize", 0, top);
    d.mapDetailLevelId = in.Int(document, "mapDetailLevelId", 0, top);

    if (const Json* maps = in.Array(document, "heightMaps", top)) {
        // The Ok() test stops at the first bad profile, which saves reading or generating further
        // long ones for a description that will be refused.
        for (std::size_t i = 0; i < maps->size() && in.Ok(); ++i) {
            const Json& m = (*maps)[i];
            const std::string w = top + ".heightMaps[" + std::to_string(i) + "]";
            TerrainData::HeightMapData h;
            h.name = in.String(m, "name", w);
            h.apply = in.Bool(m, "apply", true, w);
            h.height = in.Number(m, "height", 0, w);
            h.repeat = in.Number(m, "repeat", 1, w);
            if (m.is_object() && m.contains("heightMap"))
                h.heightMap.HeightDataArray = in.ReadProfile(m["heightMap"], w + ".heightMap");
            else
                in.Fail(w + " needs a heightMap");
            d.heightMaps.push_back(std::move(h));
        }
    }
    if (const Json* layers = in.Array(document, "perlinLayers", top)) {
        for (std::size_t i = 0; i < layers->size() && in.Ok(); ++i) {
            const Json& l = (*layers)[i];
            const std::string w = top + ".perlinLayers[" + std::to_string(i) + "]";
            TerrainData::PerlinaLayer p;
            p.layerName = in.String(l, "layerName", w);
            p.apply = in.Bool(l, "apply", true, w);
            if (const Json* cs = in.Array(l, "layerComponents", w)) {
                for (std::size_t j = 0; j < cs->size(); ++j)
                    p.layerComponents.push_back(
                        in.ReadLayer((*cs)[j], w + ".layerComponents[" + std::to_string(j) + "]"));
            }
            d.perlinLayers.push_back(std::move(p));
        }
    }
    if (document.contains("texLayer"))
        d.texLayer = in.ReadLayer(document["texLayer"], top + ".texLayer");
    if (const Json* tex = in.Array(document, "texPipelines", top)) {
        for (const Json& t : *tex) {
            TerrainData::TexPipeline p;
            p.texIN = in.String(t, "texIN", top + ".texPipelines");
            p.name = in.String(t, "name", top + ".texPipelines");
            d.texPipelines.push_back(std::move(p));
        }
    }
    // Everything below computes with the profiles, so an error has to end the load here, before a
    // half-read profile could set the length of the turn.
    if (!in.Ok()) {
        out.error = in.error;
        return out;
    }
    const int n = d.Length();
    if (n < 2) {
        out.error =
            "terrain.heightMaps[0] must hold at least 2 values (it sets the length of a turn)";
        return out;
    }

    // A profile that does not fit a whole number of times into the turn would leave a step
    // at angle 0: round its repeat count.
    for (auto& h : d.heightMaps) {
        const double w = static_cast<double>(h.heightMap.HeightDataArray.size());
        // An empty profile would divide by zero below. It is left as it is, and ValidateTerrain
        // refuses it later by name.
        if (w == 0) continue;
        const double times = n * h.repeat / w;
        // With n = 1000, a profile of 300 values and repeat 1, it fits 3.33 times; that becomes 3
        // and repeat becomes 3 * 300 / 1000 = 0.9. The lower bound of 1 keeps a small count such
        // as 0.2 from rounding to no repeats at all.
        const double whole = std::max(1.0, std::round(times));
        if (std::fabs(times - whole) > 1e-9) {
            out.notes.push_back("profile " + h.name + " repeated " + std::to_string(times) +
                                " times per turn; rounded to " + std::to_string(whole));
            h.repeat = whole * w / n;
        }
    }

    if (const Json* levels = in.Array(document, "detailLevels", top)) {
        for (std::size_t i = 0; i < levels->size(); ++i) {
            const Json& l = (*levels)[i];
            const std::string w = top + ".detailLevels[" + std::to_string(i) + "]";
            TerrainData::DetailLevel level;
            level.loadDistance = in.Number(l, "loadDistance", 0, w);
            level.LOD = in.Number(l, "LOD", 1, w);
            level.chunckSize = in.Number(l, "chunckSize", 1, w);
            // The default is the chunk's share of the full circle in degrees: 128 units of a
            // 1024-unit turn give 45.
            level.angularSize =
                in.Float(l, "angularSize", static_cast<float>(level.chunckSize / n * 360.0), w);
            d.detailLevels.push_back(level);
        }
    }
    if (!in.Ok()) {
        out.error = in.error;
        return out;
    }
    d.maxTerrainHeight = in.Number(document, "maxTerrainHeight", -1, top);
    // A negative value, including the -1 used when the member is missing, asks for the height to
    // be measured. This has to follow the rounding of the repeats and the reading of the levels,
    // as both affect the sampling.
    if (d.maxTerrainHeight < 0) d.maxTerrainHeight = HighestGround(radius, d);
    d.unitToAngle = in.Number(document, "unitToAngle", 0, top);
    if (!in.Ok()) {
        out.error = in.error;
        return out;
    }
    // Degrees per metre along the circle at the greatest height. For a radius of 1000 and no
    // height this is about 0.0573. A value of zero or less counts as not given.
    if (!(d.unitToAngle > 0))
        d.unitToAngle =
            360.0 / (2 * std::numbers::pi * (radius + std::max(0.0, d.maxTerrainHeight)));

    // An unknown level is mended instead of refused. The note is left out when there are no
    // levels, since the validation below rejects that case anyway.
    if (d.mapDetailLevelId < 0 || d.mapDetailLevelId >= static_cast<int>(d.detailLevels.size())) {
        if (!d.detailLevels.empty())
            out.notes.push_back("mapDetailLevelId " + std::to_string(d.mapDetailLevelId) +
                                " is not a level; using 0");
        d.mapDetailLevelId = 0;
    }
    const auto problems = ValidateTerrain(d);
    if (!problems.empty()) {
        // Only the first problem is reported, though the validation collects them all.
        out.error = problems.front();
        return out;
    }
    // The data is filled in on this path alone, so a result carries either data or an error, and
    // notes may accompany both.
    out.data = std::move(d);
    return out;
}

// Collects problems without changing anything. Conditions written as !(x > 0) instead of x <= 0
// also catch NaN, for which every ordered comparison is false.
std::vector<std::string> ValidateTerrain(const TerrainData& d) {
    std::vector<std::string> p;
    const int n = d.Length();
    if (n < 2) p.push_back("the first profile must hold at least 2 values");
    // Testing for a size below 1 first keeps the remainder from dividing by zero. A turn of 1024
    // accepts 128, which makes 8 chunks, but not 100.
    if (d.baseChunckSize < 1 || (n > 0 && n % d.baseChunckSize != 0))
        p.push_back("baseChunckSize must divide the profile length " + std::to_string(n));
    if (d.detailLevels.empty()) p.push_back("there must be at least one detail level");
    if (!(d.maxTerrainHeight >= 0) || !std::isfinite(d.maxTerrainHeight))
        p.push_back("maxTerrainHeight must be a finite number >= 0");
    if (!(d.unitToAngle > 0) || !std::isfinite(d.unitToAngle))
        p.push_back("unitToAngle must be a positive number");
    for (std::size_t i = 0; i < d.detailLevels.size(); ++i) {
        const auto& l = d.detailLevels[i];
        const std::string w = "detail level " + std::to_string(i);
        // Sizes must run base, half, quarter: 128, 64, 32. Exact comparison works because halving
        // such numbers loses nothing in binary floating point. Each level is measured against the
        // size given above it, not the size that level ought to have.
        const double expected = i == 0 ? d.baseChunckSize : d.detailLevels[i - 1].chunckSize / 2;
        if (l.chunckSize != expected)
            p.push_back(w + ": chunckSize must be " + std::to_string(expected) +
                        " so that two halves cover the chunk above exactly");
        if (!(l.LOD > 0) || !std::isfinite(l.LOD)) {
            p.push_back(w + ": LOD must be positive");
            continue;
        }
        // Chunk size times density is the number of samples in one chunk: 64 units at 0.5 give 32.
        // The small tolerance absorbs rounding when the density is a fraction such as 32 / 3.
        const double samples = l.chunckSize * l.LOD;
        if (samples < 1 || samples > BodyTerrain::kMaxRowPoints ||
            std::fabs(samples - std::round(samples)) > 1e-9)
            p.push_back(w + ": chunckSize * LOD must be a whole number of samples (1 .. " +
                        std::to_string(BodyTerrain::kMaxRowPoints) + ")");
        if (!(l.loadDistance >= 0) || !std::isfinite(l.loadDistance))
            p.push_back(w + ": loadDistance must be a finite number >= 0");
        if (!(l.angularSize > 0) || !std::isfinite(l.angularSize))
            p.push_back(w + ": angularSize must be positive");
    }
    for (const auto& h : d.heightMaps) {
        if (!std::isfinite(h.height) || !std::isfinite(h.repeat) || !(h.repeat > 0))
            p.push_back("profile " + h.name + ": height and repeat must be finite, repeat > 0");
        if (h.heightMap.HeightDataArray.empty()) p.push_back("profile " + h.name + " is empty");
    }
    for (const auto& layer : d.perlinLayers) {
        for (const auto& c : layer.layerComponents) {
            if (!std::isfinite(c.repeatX) || !(c.repeatX > 0) || !std::isfinite(c.height))
                p.push_back("noise layer " + layer.layerName +
                            ": height must be finite and repeatX positive");
        }
    }
    return p;
}

TerrainLoad LoadTerrainFile(const std::string& path, double radius) {
    TerrainLoad out;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        out.error = "cannot read " + path;
        return out;
    }
    std::ostringstream text;
    text << file.rdbuf();
    std::string error;
    auto document = json::Parse(text.str(), &error, 16u << 20, 32);
    if (!document) {
        out.error = path + ": " + error;
        return out;
    }
    out = TerrainFromJson(*document, radius);
    // TerrainFromJson knows nothing of the file, so its path is put in front here, as it is for
    // the read and parse errors above.
    if (!out.error.empty()) out.error = path + ": " + out.error;
    return out;
}

TerrainData FlatTerrain(double radius) {
    // An unusable radius is replaced instead of reported, so this function gives terrain for any
    // input and can serve as a last resort.
    if (!std::isfinite(radius) || radius <= 0) radius = 1000;
    TerrainData d;
    constexpr int n = 1024;
    d.heightMaps.push_back({"flat", true, 0, 1, {std::vector<float>(n, 0.0f)}});
    d.baseChunckSize = 128;
    d.maxTerrainHeight = 0;
    d.unitToAngle = 360.0 / (2 * std::numbers::pi * radius);
    // Metres of surface covered by one profile unit, used below to judge chunk sizes by real
    // length.
    const double unitMetres = 2 * std::numbers::pi * radius / n;
    // Halve down to chunks of about 2 km, 32 samples each.
    double size = d.baseChunckSize;
    for (int i = 0; i < 8; ++i) {
        TerrainData::DetailLevel l;
        l.chunckSize = size;
        // Density rises as size falls, so their product stays at 32 samples: 128 * 0.25, then 64 *
        // 0.5.
        l.LOD = 32 / size;
        l.angularSize = static_cast<float>(size / n * 360);
        // Three chunk lengths, but at least 1500 m. At radius 1000 a unit is about 6.14 m, so
        // level 0 gets about 2356 m and level 1, at about 1178 m, is raised to 1500.
        l.loadDistance = std::max(3.0 * size * unitMetres, 1500.0);
        d.detailLevels.push_back(l);
        // At least two levels are made, even on a small body. At radius 100000 the sizes run 128,
        // 64, 32, 16, 8, 4 and stop there, as 4 units are about 2454 m. Size 1 is reached at the
        // eighth level, which is also the loop's limit.
        if (i >= 1 && (size * unitMetres < 2500 || size <= 1)) break;
        size /= 2;
    }
    return d;
}

// Judges the text alone and does not touch the disk, so a path may pass although no such file
// exists.
bool IsSafeContentPath(const std::string& relative) {
    if (relative.empty() || relative.size() > 255 || relative.front() == '/') return false;
    // A backslash separates directories on Windows, which the split on '/' below would miss. A NUL
    // would cut the name short wherever it is passed on as a C string.
    if (relative.find('\\') != std::string::npos || relative.find('\0') != std::string::npos)
        return false;
    std::size_t start = 0;
    // Using <= lets a trailing slash produce one last empty part, so "a/" is refused just like
    // "a//b". After the final part, start is size + 1 and the loop ends.
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const std::string part = relative.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace apo::terrain
