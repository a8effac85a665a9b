/*
 * Turns JSON text into a linked tree of bodies, or refuses it with a reason. LoadFile hands the
 * text to FromText, which parses it and hands the document to FromJson; that walks the bodies with
 * an explicit stack, fills each one through ReadBody and Reader, and links it to its parent before
 * its satellites are visited. Reader and the walk share one error string, and that string being
 * empty is what counts as success. ValidateSolarSystem runs last, because it compares bodies with
 * their parents and siblings and so needs the complete tree. The lookups then scan the finished
 * tree.
 */
#include "orbits/solar_system.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/log/log.h"

namespace apo::orbits {

namespace {

constexpr std::size_t kMaxBodies = 256;
constexpr std::size_t kMaxFileBytes = 4u << 20;

using Json = json::Json;

// Reads members, collecting the first type fault as a readable message.
class Reader {
  public:
    // The string is borrowed and must be empty at the start, since any text already in it would
    // count as a fault.
    explicit Reader(std::string* error) : error_(error) {}
    bool ok() const { return error_->empty(); }
    // Keeps the first fault and drops later ones. Reading carries on with defaults after a fault,
    // so callers such as ReadBody need no check after each member; FromJson tests ok() once the
    // body is done.
    void Fail(const std::string& where, const std::string& what) {
        if (ok()) *error_ = where + ": " + what;
    }

    // A missing optional number reads as 0, so a caller can't tell it from an authored 0. A key
    // that is present with the wrong type, null included, is a fault even when the number is
    // optional.
    double Number(const Json& o, const char* key, const std::string& where, bool required) {
        auto it = o.find(key);
        if (it == o.end()) {
            if (required) Fail(where, std::string("missing number '") + key + "'");
            return 0;
        }
        if (it->is_number()) return it->get<double>();
        if (it->is_string()) {
            // JSON has no literal for infinity, so these two spellings stand for it; the star's
            // SOI depends on this. It works for every number read here, which is why the validator
            // tests many fields for being finite.
            std::string s = it->get<std::string>();
            if (s == "inf" || s == "Infinity") return std::numeric_limits<double>::infinity();
        }
        Fail(where, std::string("'") + key + "' must be a number");
        return 0;
    }

    bool Bool(const Json& o, const char* key, const std::string& where) {
        auto it = o.find(key);
        if (it == o.end()) return false;
        if (!it->is_boolean()) Fail(where, std::string("'") + key + "' must be true or false");
        return it->is_boolean() && it->get<bool>();
    }

    std::string String(const Json& o, const char* key, const std::string& where) {
        auto it = o.find(key);
        if (it == o.end()) return {};
        if (!it->is_string()) {
            Fail(where, std::string("'") + key + "' must be a string");
            return {};
        }
        return it->get<std::string>();
    }

    // Takes all four channels or none: a fault in the third returns the fallback, not a
    // half-filled colour. A missing key is no fault and also gives the fallback.
    CelestialBodyData::Color Color(const Json& o, const char* key, const std::string& where,
                                   CelestialBodyData::Color fallback) {
        auto it = o.find(key);
        if (it == o.end()) return fallback;
        CelestialBodyData::Color c{};
        if (!it->is_array() || it->size() != 4) {
            Fail(where, std::string("'") + key + "' must be four numbers (RGBA)");
            return fallback;
        }
        for (std::size_t i = 0; i < 4; ++i) {
            if (!(*it)[i].is_number()) {
                Fail(where, std::string("'") + key + "' must be four numbers (RGBA)");
                return fallback;
            }
            c[i] = (*it)[i].get<float>();
        }
        return c;
    }

    // A missing section reads as an empty object, so its required numbers are still reported as
    // missing by the Number calls that follow.
    const Json& Object(const Json& o, const char* key, const std::string& where) {
        // Static because a reference to it is returned and must outlive the call.
        static const Json empty = Json::object();
        auto it = o.find(key);
        if (it == o.end()) return empty;
        if (!it->is_object()) {
            Fail(where, std::string("'") + key + "' must be an object");
            return empty;
        }
        return *it;
    }

  private:
    std::string* error_;
};

// Fills the body's own data but not its links; FromJson sets parentBody and satellites. Faults go
// to the Reader, so after one the body may hold defaults and must not be used until ok() has been
// checked.
void ReadBody(Reader& in, const Json& o, CelestialBodyData& body, const std::string& where) {
    body.bodyName = in.String(o, "bodyName", where);
    std::string type = in.String(o, "type", where);
    if (type == "Star")
        body.type = CelestialBodyData::Type::Star;
    else if (type == "Planet")
        body.type = CelestialBodyData::Type::Planet;
    else if (type == "Moon")
        body.type = CelestialBodyData::Type::Moon;
    else
        in.Fail(where, "'type' must be \"Star\", \"Planet\" or \"Moon\"");
    body.diameterKm = in.Number(o, "diameterKm", where, false);
    body.surfaceGravity = in.Number(o, "surfaceGravity", where, true);
    body.mass = in.Number(o, "mass", where, true);
    body.cameraSwitchHeightKm = in.Number(o, "cameraSwitchHeightKm", where, false);
    body.minTimewarpHeightKm = in.Number(o, "minTimewarpHeightKm", where, true);
    body.cameraSwitchHeightM = in.Number(o, "cameraSwitchHeightM", where, false);
    body.radius = in.Number(o, "radius", where, true);

    const Json& a = in.Object(o, "atmosphereData", where);
    std::string aw = where + " atmosphereData";
    auto& atmo = body.atmosphereData;
    atmo.hasAtmosphere = in.Bool(a, "hasAtmosphere", aw);
    atmo.atmosphereHeightKm = in.Number(a, "atmosphereHeightKm", aw, false);
    // The height in metres is required only when there is an atmosphere, so hasAtmosphere has to
    // be read before this line.
    atmo.atmosphereHeightM = in.Number(a, "atmosphereHeightM", aw, atmo.hasAtmosphere);
    atmo.atmoDensity = in.Number(a, "atmoDensity", aw, false);
    atmo.atmoCurvePow = in.Number(a, "atmoCurvePow", aw, false);
    atmo.shadowIntensity = static_cast<float>(in.Number(a, "shadowIntensity", aw, false));
    atmo.maxAtmosphereFade = static_cast<float>(in.Number(a, "maxAtmosphereFade", aw, false));
    atmo.gradientHightMultiplier = in.Number(a, "gradientHightMultiplier", aw, false);
    atmo.closeColor = in.Color(a, "closeColor", aw, atmo.closeColor);
    atmo.farColor = in.Color(a, "farColor", aw, atmo.farColor);
    // A missing gradient leaves the list as it was. Keys are stored in file order, without sorting
    // by time.
    if (auto g = a.find("atmosphereGradient"); g != a.end()) {
        if (!g->is_array()) {
            in.Fail(aw, "'atmosphereGradient' must be a list of {time, color}");
        } else {
            for (const Json& key : *g) {
                if (!key.is_object()) {
                    in.Fail(aw, "'atmosphereGradient' must be a list of {time, color}");
                    break;
                }
                CelestialBodyData::GradientKey k;
                k.time = static_cast<float>(in.Number(key, "time", aw + " gradient", true));
                k.color = in.Color(key, "color", aw + " gradient", k.color);
                atmo.atmosphereGradient.push_back(k);
            }
        }
    }

    const Json& t = in.Object(o, "terrainData", where);
    std::string tw = where + " terrainData";
    body.terrainData.terrainFile = in.String(t, "terrainFile", tw);
    body.terrainData.terrainMaterial = in.String(t, "terrainMaterial", tw);
    body.terrainData.mapMaterial = in.String(t, "mapMaterial", tw);
    body.terrainData.terrainColor = in.Color(t, "terrainColor", tw, body.terrainData.terrainColor);
    body.terrainData.mapColor = in.Color(t, "mapColor", tw, body.terrainData.mapColor);
    if (auto g = t.find("groundColors"); g != t.end()) {
        if (!g->is_object()) {
            in.Fail(tw, "'groundColors' must be {surface, soil, rock}");
        } else {
            auto& ground = body.terrainData;
            const std::string gw = tw + " groundColors";
            // Each missing layer falls back to terrainColor, which is why that colour is read
            // first. With only "rock" given, surface and soil both take the terrain colour.
            ground.surfaceColor = in.Color(*g, "surface", gw, ground.terrainColor);
            ground.soilColor = in.Color(*g, "soil", gw, ground.terrainColor);
            ground.rockColor = in.Color(*g, "rock", gw, ground.terrainColor);
            ground.hasGroundColors = true;
        }
    }

    // The star circles nothing, so its height, velocity and mean motion may be left out. SOI stays
    // required for every body, as the star must state its infinite one.
    bool orbits = body.type != CelestialBodyData::Type::Star;
    const Json& d = in.Object(o, "orbitData", where);
    std::string dw = where + " orbitData";
    auto& orbit = body.orbitData;
    orbit.orbitHeightMm = in.Number(d, "orbitHeightMm", dw, orbits);
    orbit.SOIMultiplier = in.Number(d, "SOIMultiplier", dw, false);
    orbit.orbitalVelocity = in.Number(d, "orbitalVelocity", dw, orbits);
    orbit.SOI = in.Number(d, "SOI", dw, true);
    orbit._meanMotion = in.Number(d, "_meanMotion", dw, orbits);
    orbit._period = in.Number(d, "_period", dw, false);
    orbit.periodString = in.String(d, "periodString", dw);

    const Json& m = in.Object(o, "mapData", where);
    body.mapData.hideNameMultiplier = in.Number(m, "hideNameMultiplier", where + " mapData", false);
    body.mapData.showClosestApproachDistance =
        in.Number(m, "showClosestApproachDistance", where + " mapData", false);
}

}  // namespace

std::unique_ptr<SolarSystem> SolarSystem::FromJson(const json::Json& document, std::string* error) {
    std::string local;
    // A caller may pass a null error; the message then goes to the local string, so the Reader
    // still has somewhere to record faults and ok() still works.
    std::string& message = error ? *error : local;
    message.clear();
    Reader in(&message);
    if (!document.is_object() || !document.contains("root") || !document["root"].is_object()) {
        message = "the document must be an object with a \"root\" body";
        return nullptr;
    }
    auto system = std::unique_ptr<SolarSystem>(new SolarSystem());
    // Depth-first so bodies() comes out in tree order; depth is capped by the body types.
    struct Pending {
        // Points into the caller's document, which must stay alive and unchanged during the walk.
        const Json* json;
        CelestialBodyData* parent;
        int depth;
    };
    std::vector<Pending> stack{{&document["root"], nullptr, 0}};
    while (!stack.empty() && in.ok()) {
        Pending p = stack.back();
        stack.pop_back();
        // Tested before a body is built, so 256 bodies are accepted and the 257th is refused.
        if (system->owned_.size() >= kMaxBodies) {
            message = "more than " + std::to_string(kMaxBodies) + " bodies";
            return nullptr;
        }
        // The root has depth 0, a planet 1 and a moon 2, so a satellite listed under a moon
        // arrives with depth 3 and stops the walk.
        if (p.depth > 2) {
            in.Fail("body below a moon", "the tree is at most star, planet, moon");
            break;
        }
        auto body = std::make_unique<CelestialBodyData>();
        // Until a name is known, the body goes by its place in tree order: with two bodies already
        // stored, this one is "body #3".
        std::string where = "body #" + std::to_string(system->owned_.size() + 1);
        if (p.json->contains("bodyName") && (*p.json)["bodyName"].is_string())
            where = "body '" + (*p.json)["bodyName"].get<std::string>() + "'";
        ReadBody(in, *p.json, *body, where);
        body->parentBody = p.parent;
        if (p.parent) p.parent->satellites.push_back(body.get());
        // The raw pointer stays valid after the move and while owned_ grows, because the vector
        // moves the unique_ptrs and not the bodies they own. The parent and satellite links rely
        // on this.
        CelestialBodyData* raw = body.get();
        system->owned_.push_back(std::move(body));
        system->bodies_.push_back(raw);
        if (auto s = p.json->find("satellites"); s != p.json->end()) {
            if (!s->is_array()) {
                in.Fail(where, "'satellites' must be a list of bodies");
                break;
            }
            // Pushed in reverse because the stack pops the last entry first. For planets A, with
            // moon m, and B, the pushes are B then A; A is popped and pushes m, so the order is A,
            // m, B, as in the file.
            for (auto it = s->rbegin(); it != s->rend(); ++it) {
                if (!it->is_object()) {
                    in.Fail(where, "every satellite must be an object");
                    break;
                }
                stack.push_back({&*it, raw, p.depth + 1});
            }
        }
    }
    // Also catches the breaks above, which leave the loop with a half-built tree; the unique_ptr
    // frees it on return.
    if (!in.ok()) return nullptr;
    std::vector<std::string> problems = ValidateSolarSystem(*system);
    if (!problems.empty()) {
        // Reports one problem and a count: three problems give the first followed by "(and 2
        // more)".
        message = problems.front();
        if (problems.size() > 1)
            message += " (and " + std::to_string(problems.size() - 1) + " more)";
        return nullptr;
    }
    return system;
}

std::unique_ptr<SolarSystem> SolarSystem::FromText(std::string_view text, std::string* error) {
    std::string parseError;
    auto document = json::Parse(text, &parseError, kMaxFileBytes, 16);
    if (!document) {
        if (error) *error = "not valid JSON: " + parseError;
        return nullptr;
    }
    return FromJson(*document, error);
}

// On failure the reason is prefixed with the path. On success *error is left untouched, unlike in
// FromJson, which clears it.
std::unique_ptr<SolarSystem> SolarSystem::LoadFile(const std::string& path, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (error) *error = path + ": cannot be read";
        return nullptr;
    }
    std::ostringstream text;
    text << file.rdbuf();
    std::string reason;
    auto system = FromText(text.str(), &reason);
    if (!system && error) *error = path + ": " + reason;
    return system;
}

std::string SolarSystem::FilePath(const std::string& contentDir) {
    return (contentDir.empty() ? std::string(APOAPSIS_CONTENT_DIR) : contentDir) +
           "/solar_system.json";
}

// The pointer belongs to the SolarSystem and must not outlive it. The scan is linear, and
// validation has already refused duplicate names, so at most one body matches.
CelestialBodyData* SolarSystem::Find(std::string_view name) const {
    for (CelestialBodyData* body : bodies_)
        if (body->bodyName == name) return body;
    return nullptr;
}

// Walks the links from the root instead of bodies_, checking a planet's moons before the next
// planet. Two levels below the star are enough because FromJson refuses anything deeper.
CelestialBodyData* SolarSystem::GetPlanetByName(std::string_view adress) const {
    log::Info("需要的星球是：", adress);
    CelestialBodyData* star = root();
    if (star == nullptr) return nullptr;
    if (star->bodyName == adress) return star;
    log::Info("数组长度：", star->satellites.size());
    for (CelestialBodyData* planet : star->satellites) {
        if (planet->bodyName == adress) return planet;
        for (CelestialBodyData* moon : planet->satellites)
            if (moon->bodyName == adress) return moon;
    }
    log::Info(" Could not find a celestial body with this adress");
    return nullptr;
}

}  // namespace apo::orbits
