/*
 * Turns designs and the quicksave list into JSON and back, and keeps both in a preference store.
 * Text goes through a size check, then json::Parse, then FromJson, which hands each member to a
 * small reader that either fills its output or fails with the path of the bad member. A single
 * design is read all or nothing, whereas the quicksave list leaves out bad entries and counts
 * them. Each change to the quicksave list starts with LoadForChange, which backs up stored text
 * that could not be read in full, and Store then replaces the whole list.
 */
#include "design/build_save.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "design/part_catalogue.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"

namespace apo::design {

namespace {

// Nesting limit handed to json::Parse for single designs and lists alike. The deepest form written
// here needs six levels: list object, buildSaves array, design, parts array, part, position.
constexpr int kMaxDepth = 32;

json::Json Vec2Json(Vec2 v) {
    json::Json j = json::Json::object();
    j["x"] = json::FloatForJson(v.x);
    j["y"] = json::FloatForJson(v.y);
    return j;
}

json::Json Vec3Json(Vec3 v) {
    json::Json j = json::Json::object();
    j["x"] = json::FloatForJson(v.x);
    j["y"] = json::FloatForJson(v.y);
    j["z"] = json::FloatForJson(v.z);
    return j;
}

// A coordinate member: absent keeps fallback; anything but a finite, bounded number fails.
bool ReadCoordinate(const json::Json& o, const char* key, float& out, const std::string& where,
                    std::string* error) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    if (!it->is_number()) {
        if (error) *error = where + "." + key + " is not a number";
        return false;
    }
    const double d = it->get<double>();
    // The range is tested on the double, before narrowing: 1e39 is finite here but does not fit a
    // float. The isfinite test is needed too, because a NaN compares false with the limit and
    // would pass. Exactly 1e6 is accepted.
    if (!std::isfinite(d) || std::fabs(d) > BuildSave::kMaxCoordinate) {
        if (error) *error = where + "." + key + " is not a finite number within +-1e6";
        return false;
    }
    out = float(d);
    return true;
}

// An absent vector, or an absent member of one, leaves the matching part of out as it was. With
// withZ false a z member is ignored, not checked. After a failure out may be half written, with x
// set and y refused, so the caller must drop it.
bool ReadVector(const json::Json& o, const char* key, bool withZ, Vec3& out,
                const std::string& where, std::string* error) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    if (!it->is_object()) {
        if (error) *error = where + "." + key + " is not an object with x and y";
        return false;
    }
    const std::string here = where + "." + key;
    return ReadCoordinate(*it, "x", out.x, here, error) &&
           ReadCoordinate(*it, "y", out.y, here, error) &&
           (!withZ || ReadCoordinate(*it, "z", out.z, here, error));
}

bool ReadOrientation(const json::Json& o, Orientation& out, const std::string& where,
                     std::string* error) {
    auto it = o.find("orientation");
    if (it == o.end()) return true;
    std::string why;
    // FromJson gives only the reason; the path is put in front here so that the message names the
    // part it belongs to.
    auto orientation = Orientation::FromJson(*it, &why);
    if (!orientation) {
        if (error) *error = where + ".orientation " + why;
        return false;
    }
    out = *orientation;
    return true;
}

bool ReadString(const json::Json& o, const char* key, std::string& out, const std::string& where,
                std::string* error) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    if (!it->is_string()) {
        if (error) *error = where + "." + key + " is not a text";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

}  // namespace

// A part without data gets an empty name, so saving it does not go through a null pointer.
BuildSave::PlacedPartSave::PlacedPartSave(const PlacedPart& part)
    : partName(part.partData ? part.partData->name : std::string()),
      position(part.position),
      orientation(part.orientation) {}

// Writes one record for each part in the same order. Every pointer in the list is dereferenced, so
// none may be null.
std::vector<BuildSave::PlacedPartSave> BuildSave::PlacedPartSave::ToSave(const PartList& parts) {
    std::vector<PlacedPartSave> list;
    list.reserve(parts.size());
    for (const auto& p : parts) list.emplace_back(*p);
    return list;
}

// Records whose name the catalogue lacks are dropped silently. The result can thus be shorter than
// the input, and an index into one must not be used on the other.
PartList BuildSave::PlacedPartSave::FromSave(const std::vector<PlacedPartSave>& records,
                                             const PartCatalogue& catalogue) {
    PartList list;
    list.reserve(records.size());
    for (const PlacedPartSave& r : records)
        if (const PartData* data = catalogue.GetPartByName(r.partName))
            list.push_back(std::make_unique<PlacedPart>(nullptr, r.position, r.orientation, data));
    return list;
}

json::Json BuildSave::PlacedPartSave::ToJson() const {
    json::Json j = json::Json::object();
    j["partName"] = partName;
    j["position"] = Vec2Json(position);
    j["orientation"] = orientation.ToJson();
    return j;
}

BuildSave::BuildSave(std::string saveName_, Vec3 cameraPosition_, const PartList& parts_,
                     int rotation_)
    : saveName(std::move(saveName_)),
      cameraPosition(cameraPosition_),
      parts(PlacedPartSave::ToSave(parts_)),
      rotation(rotation_) {}

json::Json BuildSave::ToJson() const {
    json::Json j = json::Json::object();
    j["saveName"] = saveName;
    j["cameraPosition"] = Vec3Json(cameraPosition);
    // Set before the loop so that a design without parts still carries an empty list.
    j["parts"] = json::Json::array();
    for (const PlacedPartSave& p : parts) j["parts"].push_back(p.ToJson());
    j["rotation"] = 0;
    j["formatVersion"] = kFormatVersion;
    return j;
}

std::string BuildSave::ToJsonText() const {
    return json::Dump(ToJson());
}

// Fills a local record and returns it only once every member has passed, so a caller never sees
// half a design. Part names are not looked up here: an unknown or missing name is accepted, and
// FromSave sorts it out later. The error pointer may be null.
std::optional<BuildSave> BuildSave::FromJson(const json::Json& value, std::string* error) {
    if (!value.is_object()) {
        if (error) *error = "a design must be a JSON object";
        return std::nullopt;
    }
    // The version is checked before the other members, so a design in a newer format is reported
    // as such and not as having some malformed member.
    if (auto v = value.find("formatVersion"); v != value.end()) {
        if (!v->is_number_integer()) {
            if (error) *error = "design.formatVersion is not a whole number";
            return std::nullopt;
        }
        if (v->get<long long>() > kFormatVersion) {
            if (error)
                *error = "the design was saved by a newer version of the game (format " +
                         std::to_string(v->get<long long>()) + "; this game reads formats up to " +
                         std::to_string(kFormatVersion) + ")";
            return std::nullopt;
        }
    }
    BuildSave save;
    if (!ReadString(value, "saveName", save.saveName, "design", error) ||
        !ReadVector(value, "cameraPosition", true, save.cameraPosition, "design", error))
        return std::nullopt;
    if (auto it = value.find("parts"); it != value.end()) {
        if (!it->is_array()) {
            if (error) *error = "design.parts is not a list";
            return std::nullopt;
        }
        // Refused before the reserve and the loop, so an oversized list costs no further memory or
        // work. 1000 parts pass, 1001 do not.
        if (it->size() > kMaxParts) {
            if (error)
                *error = "design has " + std::to_string(it->size()) + " parts; at most " +
                         std::to_string(kMaxParts) + " are allowed";
            return std::nullopt;
        }
        save.parts.reserve(it->size());
        for (std::size_t i = 0; i < it->size(); ++i) {
            const json::Json& p = (*it)[i];
            // The path grows on the way down: with i = 3, ReadVector adds ".position" and
            // ReadCoordinate adds ".x", giving "design.parts[3].position.x is not a number".
            const std::string where = "design.parts[" + std::to_string(i) + "]";
            if (!p.is_object()) {
                if (error) *error = where + " is not an object";
                return std::nullopt;
            }
            PlacedPartSave record;
            // ReadVector fills three components, so the position is read into a Vec3 and cut down
            // to x and y afterwards.
            Vec3 position;
            if (!ReadString(p, "partName", record.partName, where, error) ||
                !ReadVector(p, "position", false, position, where, error) ||
                !ReadOrientation(p, record.orientation, where, error))
                return std::nullopt;
            record.position = position.XY();
            save.parts.push_back(std::move(record));
        }
    }
    return save;
}

std::optional<BuildSave> BuildSave::Parse(std::string_view text, std::string* error) {
    if (text.size() > kMaxTextBytes) {
        if (error)
            *error = "design text is " + std::to_string(text.size()) + " bytes; at most " +
                     std::to_string(kMaxTextBytes) + " are allowed";
        return std::nullopt;
    }
    std::string parseError;
    auto value = json::Parse(text, &parseError, kMaxTextBytes, kMaxDepth);
    if (!value) {
        if (error) *error = "design is not valid JSON: " + parseError;
        return std::nullopt;
    }
    return FromJson(*value, error);
}

json::Json BuildQuicksaves::ToJson() const {
    json::Json j = json::Json::object();
    j["buildSaves"] = json::Json::array();
    // Each entry has the same form as a design stored alone, formatVersion included, so
    // BuildSave::FromJson reads both.
    for (const BuildSave& s : buildSaves) j["buildSaves"].push_back(s.ToJson());
    return j;
}

std::optional<std::string> BuildSave::ReadFile(const std::string& path, std::string* error) {
    std::error_code ec;
    // The error_code overload reports a missing path as false instead of throwing. Directories and
    // devices are turned away here, before anything is opened.
    if (!std::filesystem::is_regular_file(path, ec)) {
        if (error) *error = path + ": not a readable file";
        return std::nullopt;
    }
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxTextBytes) {
        if (error)
            *error = path + ": " +
                     (ec ? "cannot be read"
                         : std::to_string(size) + " bytes; a design may have at most " +
                               std::to_string(kMaxTextBytes));
        return std::nullopt;
    }
    // Read in bounded steps: the file may have grown since its size was asked.
    std::ifstream file(path, std::ios::binary);
    std::string text;
    char buffer[4096];
    // The last block is usually short, which makes read fail although it delivered bytes; the
    // gcount test keeps them. A 5000-byte file gives 4096 bytes, then a failed read with 904, then
    // one with 0, which ends the loop.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(file.gcount()));
        if (text.size() > kMaxTextBytes) {
            if (error)
                *error = path + ": over " + std::to_string(kMaxTextBytes) +
                         " bytes; a design may have at most " + std::to_string(kMaxTextBytes);
            return std::nullopt;
        }
    }
    // Reaching the end of the file sets the fail bit as well, so fail() would reject every good
    // file; bad() reports only a real read error. A file that did not open skips the loop and is
    // caught by is_open. An empty file yields an empty text, not an error.
    if (!file.is_open() || file.bad()) {
        if (error) *error = path + ": cannot be read";
        return std::nullopt;
    }
    return text;
}

std::optional<BuildQuicksaves> BuildQuicksaves::Parse(std::string_view text, std::string* error) {
    if (text.size() > kMaxTextBytes) {
        if (error) *error = "the list of designs is larger than 64 MiB";
        return std::nullopt;
    }
    std::string parseError;
    auto value = json::Parse(text, &parseError, kMaxTextBytes, kMaxDepth);
    if (!value || !value->is_object()) {
        if (error)
            *error = value ? "the list of designs is not a JSON object"
                           : "the list of designs is not valid JSON: " + parseError;
        return std::nullopt;
    }
    BuildQuicksaves list;
    auto it = value->find("buildSaves");
    // An object without the member counts as an empty list, not as an error.
    if (it == value->end()) return list;
    if (!it->is_array() || it->size() > kMaxSaves) {
        if (error) *error = "buildSaves is not a list of at most 10000 designs";
        return std::nullopt;
    }
    // One unsound design does not cost the others: with two bad entries out of five, buildSaves
    // holds three and skipped is 2. The logged index is the place in the stored array, which
    // differs from the place in buildSaves once an entry has been left out.
    for (std::size_t i = 0; i < it->size(); ++i) {
        std::string why;
        auto save = BuildSave::FromJson((*it)[i], &why);
        if (!save) {
            log::Warning("BuildQuicksaves: design ", i, " left out: ", why);
            ++list.skipped;
            continue;
        }
        list.buildSaves.push_back(std::move(*save));
    }
    return list;
}

namespace {

// The stored list, or nullopt when the stored text exists but cannot be read.
std::optional<BuildQuicksaves> ReadStored(prefs::PreferenceStore& store, std::string* text) {
    *text = store.GetString(kBuildQuicksavesKey, "");
    // An empty text is a sound, empty list, so LoadForChange makes no backup of it. Otherwise text
    // keeps the raw contents even when parsing fails, since KeepUnreadable needs them.
    if (text->empty()) return BuildQuicksaves{};
    std::string error;
    auto list = BuildQuicksaves::Parse(*text, &error);
    if (!list) log::Warning("BuildQuicksaves: stored list unreadable: ", error);
    return list;
}

// Keeps an unreadable stored list under a backup key that is still free, so that writing a new
// list loses nothing.
void KeepUnreadable(prefs::PreferenceStore& store, const std::string& text) {
    std::string key(kBuildQuicksavesBackupKey);
    // Numbering starts at 2: if the plain backup key and ".2" are taken, the text goes under ".3".
    for (int n = 2; store.HasKey(key) && n < 1000; ++n)
        key = std::string(kBuildQuicksavesBackupKey) + "." + std::to_string(n);
    store.SetString(key, text);
    log::Warning("BuildQuicksaves: unreadable list kept under '", key, "'");
}

// Replaces the whole stored list. LoadForChange must have run first, or entries that could not be
// read would vanish without a backup.
void Store(prefs::PreferenceStore& store, const BuildQuicksaves& list) {
    store.SetString(kBuildQuicksavesKey, json::Dump(list.ToJson()));
    store.Flush();
}

// Reads the stored list for a change; an unreadable one is kept aside first.
BuildQuicksaves LoadForChange(prefs::PreferenceStore& store) {
    std::string text;
    auto list = ReadStored(store, &text);
    if (list && list->skipped == 0) return std::move(*list);
    // The complete original text is kept, sound entries included, even if only one entry was left
    // out.
    KeepUnreadable(store, text);
    if (!list) return {};
    // The left-out entries now live in the backup, and the list written next holds only sound
    // ones, so the following change does not back up again.
    list->skipped = 0;
    return std::move(*list);
}

}  // namespace

// Only reads: an unreadable list stays in place and gets no backup until something is about to
// change it.
BuildQuicksaves BuildQuicksaves::LoadBuildQuicksaves(prefs::PreferenceStore& store) {
    std::string text;
    auto list = ReadStored(store, &text);
    return list ? std::move(*list) : BuildQuicksaves{};
}

// Names are not compared, so two designs may share one; entries are told apart by index alone.
void BuildQuicksaves::AddQuicksave(prefs::PreferenceStore& store, const BuildSave& newSave) {
    BuildQuicksaves list = LoadForChange(store);
    list.buildSaves.push_back(newSave);
    Store(store, list);
}

// The index counts sound entries only. LoadBuildQuicksaves leaves out the same ones, so an index
// into its result fits here as long as the store has not changed in between.
void BuildQuicksaves::RemoveQuicksaveAt(prefs::PreferenceStore& store, int index) {
    BuildQuicksaves list = LoadForChange(store);
    if (index >= 0 && std::size_t(index) < list.buildSaves.size())
        list.buildSaves.erase(list.buildSaves.begin() + index);
    Store(store, list);
}

bool BuildQuicksaves::RenameQuicksaveAt(prefs::PreferenceStore& store, int index,
                                        std::string name) {
    BuildQuicksaves list = LoadForChange(store);
    if (index < 0 || std::size_t(index) >= list.buildSaves.size()) return false;
    list.buildSaves[std::size_t(index)].saveName = std::move(name);
    Store(store, list);
    return true;
}

void BuildQuicksaves::SaveBuildQuicksaves(prefs::PreferenceStore& store,
                                          const BuildQuicksaves& buildQuicksaves) {
    // Called only for its side effect of backing up a list that cannot be read in full; the result
    // is dropped. Sound stored designs missing from buildQuicksaves are gone after the store.
    LoadForChange(store);
    Store(store, buildQuicksaves);
}

// Parses the whole stored list on each call. Left-out entries are not counted, so the valid
// indices for renaming and removing run from 0 to this count minus one.
int BuildQuicksaves::QuicksavesCount(prefs::PreferenceStore& store) {
    return int(LoadBuildQuicksaves(store).buildSaves.size());
}

// There is a single slot, so a new design replaces one still waiting.
void SaveToLaunch(prefs::PreferenceStore& store, const BuildSave& save) {
    store.SetString(kToLaunchKey, save.ToJsonText());
    store.Flush();
}

// Does not clear the slot, so the same design can be loaded again, for instance for a repeated
// launch.
std::optional<BuildSave> LoadToLaunch(prefs::PreferenceStore& store, std::string* error) {
    const std::string text = store.GetString(kToLaunchKey, "");
    if (text.empty()) {
        if (error) *error = "no design waits for launch";
        return std::nullopt;
    }
    return BuildSave::Parse(text, error);
}

}  // namespace apo::design
