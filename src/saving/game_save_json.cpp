/*
 * Turns game saves and their vessels into JSON and back. Writing descends from GameSave to its
 * vessels and on to their parts and joints, and appends the records kept as raw JSON behind the
 * rebuilt ones. Reading checks the whole document first (format version, finite numbers, element
 * counts) and can refuse it there; after that a record is always built, with defaults for members
 * that are absent. Parts and vessels are referred to by their position in the arrays, so array
 * order is part of the format.
 */
#include <cmath>

#include "platform/log/log.h"
#include "saving/game_saving.h"

namespace apo::saving {
namespace {

using orbits::Double3;
using GameSave = GameSaving::GameSave;
using VesselSave = GameSaving::VesselSave;

json::Json Double3Json(const Double3& v) {
    return {{"x", v.x}, {"y", v.y}, {"z", v.z}};
}

// A missing or mistyped vector reads as a default one, and a missing component as 0: {"x": 5}
// gives 5, 0, 0.
Double3 Double3From(const json::Json& object, std::string_view key) {
    if (!object.is_object()) return {};
    auto it = object.find(key);
    if (it == object.end() || !it->is_object()) return {};
    return {json::GetDouble(*it, "x", 0), json::GetDouble(*it, "y", 0),
            json::GetDouble(*it, "z", 0)};
}

// Null stands for both absent and not an array, so callers skip the two alike. The pointer leads
// into object and is valid only while that lives unchanged.
const json::Json* ArrayMember(const json::Json& object, std::string_view key) {
    auto it = object.find(key);
    return it != object.end() && it->is_array() ? &*it : nullptr;
}

// Counts what a hostile document could make us build before anything is built.
bool WithinLimits(const json::Json& j, std::string* why) {
    const json::Json* vessels = ArrayMember(j, "vessels");
    if (!vessels) return true;
    if (vessels->size() > GameSaving::kMaxVessels) {
        *why = "too many vessels (" + std::to_string(vessels->size()) + ")";
        return false;
    }
    // Parts and joints are summed over the vessels and tested after the loop, whereas modules,
    // values and milestones are tested per owner. Two vessels with 12000 parts each are refused,
    // because 24000 exceeds 20000.
    std::size_t parts = 0, joints = 0;
    for (const json::Json& v : *vessels) {
        // An entry that is not an object has no parts or joints to add, but it was counted as a
        // vessel above and later becomes a record with default members.
        if (!v.is_object()) continue;
        if (const json::Json* p = ArrayMember(v, "parts")) {
            parts += p->size();
            for (const json::Json& part : *p) {
                const json::Json* modules =
                    part.is_object() ? ArrayMember(part, "moduleSaves") : nullptr;
                if (!modules) continue;
                if (modules->size() > GameSaving::kMaxModuleSaves) {
                    *why = "a part with too many module saves";
                    return false;
                }
                for (const json::Json& m : *modules) {
                    const json::Json* values =
                        m.is_object() ? ArrayMember(m, "valuesList") : nullptr;
                    if (values && values->size() > GameSaving::kMaxSavedValues) {
                        *why = "a module with too many saved values";
                        return false;
                    }
                }
            }
        }
        if (const json::Json* k = ArrayMember(v, "joints")) joints += k->size();
        if (const json::Json* a = ArrayMember(v, "vesselArchivments");
            a && a->size() > GameSaving::kMaxArchivments) {
            *why = "a vessel with too many milestones";
            return false;
        }
    }
    if (parts > GameSaving::kMaxParts) {
        *why = "too many parts (" + std::to_string(parts) + ")";
        return false;
    }
    if (joints > GameSaving::kMaxJoints) {
        *why = "too many joints (" + std::to_string(joints) + ")";
        return false;
    }
    return true;
}

// A number can be finite as a double yet too large for a float, 1e300 for one, so floats are
// tested again although the document has already passed AllFinite.
float FiniteOr(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

}  // namespace

json::Json VesselSave::ToJson() const {
    json::Json j = json::Json::object();
    j["adress"] = adress;
    j["globalPosition"] = Double3Json(globalPosition);
    j["globalVelocity"] = Double3Json(globalVelocity);
    j["rotation"] = json::FloatForJson(rotation);
    j["angularVelocity"] = json::FloatForJson(angularVelocity);
    // Stored as the enum's number, and FromJson accepts 0 to 4, so reordering the states would
    // change the meaning of existing saves.
    j["state"] = int(state);
    j["throttle"] = throttle.ToJson();
    j["parts"] = json::Json::array();
    for (const auto& p : parts) j["parts"].push_back(p.ToJson());
    // Kept records must follow the rebuilt parts because joints address parts by position: after 5
    // rebuilt parts, the first kept one is number 5.
    for (const auto& p : keptParts) j["parts"].push_back(p);
    j["joints"] = json::Json::array();
    for (const auto& k : joints) j["joints"].push_back(k.ToJson());
    j["vesselArchivments"] = vesselArchivments;
    j["RCS"] = RCS;
    return j;
}

VesselSave VesselSave::FromJson(const json::Json& j) {
    VesselSave s;
    // Copied before the type test, so even an entry that is not an object leaves its original in
    // source.
    s.source = j;
    if (!j.is_object()) return s;
    s.adress = json::GetString(j, "adress", "");
    s.globalPosition = Double3From(j, "globalPosition");
    s.globalVelocity = Double3From(j, "globalVelocity");
    s.rotation = FiniteOr(json::GetFloat(j, "rotation", 0), 0);
    s.angularVelocity = FiniteOr(json::GetFloat(j, "angularVelocity", 0), 0);
    // An absent state reads as 0, which is in range, so it does not take the fallback below; -1 or
    // 5 does.
    const int state = json::GetInt(j, "state", 0);
    // An unknown state reads as the safest one: parked and switched off.
    s.state = state >= 0 && state <= 4 ? parts::VesselFlight::State(state)
                                       : parts::VesselFlight::State::StationaryUnloaded;
    if (auto it = j.find("throttle"); it != j.end() && it->is_object())
        s.throttle = parts::Vessel::Throttle::FromJson(*it);
    // One entry is added for each array element, whatever it holds, which keeps the positions that
    // joints refer to. keptParts stays empty here, so records written from it come back in parts.
    if (const json::Json* p = ArrayMember(j, "parts"))
        for (const json::Json& part : *p) s.parts.push_back(parts::Part::Save::FromJson(part));
    if (const json::Json* k = ArrayMember(j, "joints"))
        for (const json::Json& joint : *k)
            s.joints.push_back(parts::Part::Joint::Save::FromJson(joint));
    if (const json::Json* a = ArrayMember(j, "vesselArchivments"))
        for (const json::Json& text : *a)
            if (text.is_string()) s.vesselArchivments.push_back(text.get<std::string>());
    s.RCS = json::GetBool(j, "RCS", false);
    return s;
}

json::Json GameSave::ToJson() const {
    json::Json j = json::Json::object();
    j["saveName"] = saveName;
    j["globalTime"] = globalTime;
    j["timeWarpPhase"] = timeWarpPhase;
    j["startedTimewapTime"] = startedTimewapTime;
    j["camDistance"] = json::FloatForJson(camDistance);
    j["mapView"] = mapView;
    j["mapPosition"] = Double3Json(mapPosition);
    j["mapFollowingAdress"] = mapFollowingAdress;
    j["mainVesselId"] = mainVesselId;
    j["selectedVesselId"] = selectedVesselId;
    j["vessels"] = json::Json::array();
    for (const auto& v : vessels) j["vessels"].push_back(v.ToJson());
    for (const auto& v : keptVessels) j["vessels"].push_back(v);
    j["positionOffset"] = Double3Json(positionOffset);
    j["velocityOffset"] = Double3Json(velocityOffset);
    j["formatVersion"] = GameSaving::kFormatVersion;
    return j;
}

std::string GameSave::ToJsonString() const {
    return json::Dump(ToJson());
}

std::optional<GameSave> GameSave::FromJson(const json::Json& j, std::string* error) {
    auto refuse = [&](const std::string& why) -> std::optional<GameSave> {
        log::Warning("game save refused: ", why);
        if (error) *error = why;
        return std::nullopt;
    };
    if (!j.is_object()) return refuse("not a JSON object");
    // Tested before the finite and limit checks, so a save in a newer format is refused for that
    // reason even if it also breaks a limit. A record without the member passes.
    if (auto v = j.find("formatVersion"); v != j.end()) {
        if (!v->is_number_integer()) return refuse("formatVersion is not a whole number");
        if (v->get<long long>() > GameSaving::kFormatVersion)
            return refuse("saved by a newer version of the game (format " +
                          std::to_string(v->get<long long>()) + "; this game reads formats up to " +
                          std::to_string(GameSaving::kFormatVersion) + ")");
    }
    if (!json::AllFinite(j)) return refuse("a number that is not finite");
    std::string why;
    if (!WithinLimits(j, &why)) return refuse(why);
    GameSave s;
    s.saveName = json::GetString(j, "saveName", "");
    s.globalTime = json::GetDouble(j, "globalTime", 0);
    s.timeWarpPhase = json::GetInt(j, "timeWarpPhase", 0);
    s.startedTimewapTime = json::GetDouble(j, "startedTimewapTime", 0);
    s.camDistance = FiniteOr(json::GetFloat(j, "camDistance", 23), 23);
    s.mapView = json::GetBool(j, "mapView", false);
    s.mapPosition = Double3From(j, "mapPosition");
    s.mapFollowingAdress = json::GetString(j, "mapFollowingAdress", "");
    s.mainVesselId = json::GetInt(j, "mainVesselId", -1);
    s.selectedVesselId = json::GetInt(j, "selectedVesselId", -1);
    if (const json::Json* v = ArrayMember(j, "vessels"))
        for (const json::Json& vessel : *v) s.vessels.push_back(VesselSave::FromJson(vessel));
    s.positionOffset = Double3From(j, "positionOffset");
    s.velocityOffset = Double3From(j, "velocityOffset");
    // Indices that name no vessel read as none, so no caller indexes past the list.
    const int count = int(s.vessels.size());
    // Records written from keptVessels come back in vessels, so count includes them and an index
    // naming one survives. With 3 vessels and 1 kept one in the text, count is 4: index 3 stays, 4
    // becomes -1.
    if (s.mainVesselId < -1 || s.mainVesselId >= count) s.mainVesselId = -1;
    if (s.selectedVesselId < -1 || s.selectedVesselId >= count) s.selectedVesselId = -1;
    return s;
}

std::optional<GameSave> GameSave::Parse(std::string_view text, std::string* error) {
    std::string why;
    // The kMaxSaveBytes limit belongs to this route; GameQuicksaves::Parse hands its entries
    // straight to FromJson. A syntax error is logged here because FromJson, which logs its own
    // refusals, is not reached.
    auto j = json::Parse(text, &why, GameSaving::kMaxSaveBytes, 32);
    if (!j) {
        log::Warning("game save refused: ", why);
        if (error) *error = why;
        return std::nullopt;
    }
    return FromJson(*j, error);
}

}  // namespace apo::saving
