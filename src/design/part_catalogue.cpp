/*
 * Turns authored JSON into checked PartData objects and keeps them for lookup by name. LoadFolder
 * reads and parses the files one by one and hands each to Add, which passes its records to
 * ReadPartDefinition; that runs ReadBody, which fills the part and calls ReadTemplate for its
 * template. The first fault stops the load: the reason goes back through the error pointer and the
 * half-built catalogue is dropped. CheckCrossReferences comes last, when parts_ is complete,
 * because parts may name each other across files.
 */
#include "design/part_catalogue.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "design/definition_reader.h"
#include "design/module_check.h"
#include "platform/log/log.h"

namespace apo::design {

namespace {

// 8 * 1048576 = 8388608 bytes. ReadFileText tests it before reading and LoadFolder passes it to
// the parser too. The error text spells out 8 MiB, so change both together.
constexpr std::size_t kMaxFileBytes = 8u << 20;
// Add tests the count before it stores a part, so exactly 2000 fit. Its message repeats the
// number.
constexpr std::size_t kMaxParts = 2000;

// The accepted values of a definition's "kind". The list is built on the first call and shared
// afterwards; the views point at string literals, so they stay valid. The comment on
// PartData::kind lists the same words and has to follow a change here.
const std::vector<std::string_view>& Kinds() {
    static const std::vector<std::string_view> kinds = {
        "pod",       "probe",          "tank",      "engine",         "booster",
        "separator", "side-separator", "fairing",   "parachute",      "docking-port",
        "leg",       "wheel",          "rcs",       "reaction-wheel", "battery",
        "generator", "nose-cone",      "structural"};
    return kinds;
}

// Compares against plain ASCII ranges, so the answer does not depend on the locale and accented
// letters fail. The length is counted in bytes.
bool ValidName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    });
}

// Builds the template in a local and gives it to the part only after the last check. Expects
// part.areas and part.breakVelocity to be read already, since colliders may be made from them.
bool ReadTemplate(detail::Reader& in, const json::Json& v, PartData& part) {
    const std::string where = "template";
    if (!v.is_object()) return in.Fail(where, "must be an object");
    PartData::Template t;
    engine::Vec2 com;
    if (!in.Number(v, "mass", t.mass, where) || !in.Vector(v, "centerOfMass", com, where) ||
        !in.Vector(v, "centerOfDrag", t.centerOfDrag, where) ||
        !in.Vector(v, "scale", t.scale, where))
        return false;
    // The file gives the centre of mass in the plane; the template stores three components, so z
    // is filled with 0.
    t.centerOfMass = {com.x, com.y, 0};
    // The form !(x > 0) refuses NaN as well as 0 and negative numbers. t.mass starts at 0, so a
    // mass that was not set ends here too.
    if (!(t.mass > 0)) return in.Fail("template.mass", "must be above 0 (tonnes)");
    if (auto it = v.find("visual"); it != v.end()) {
        if (!in.Node(*it, t.visual, "template.visual", 0)) return false;
    }
    const json::Json* modules = nullptr;
    if (!in.List(v, "modules", modules, where)) return false;
    if (modules)
        for (std::size_t i = 0; i < modules->size(); ++i) {
            const json::Json& m = (*modules)[i];
            // The key is tested before it is read, as operator[] on a const object must not be
            // used for a missing key. Apart from "type" the record is stored unexamined;
            // CheckModules gets the finished part at the end of ReadBody.
            if (!m.is_object() || !m.contains("type") || !m["type"].is_string())
                return in.Fail(detail::Index("template.modules", i), "needs a \"type\"");
            t.modules.push_back({m["type"].get<std::string>(), m});
        }
    const json::Json* colliders = nullptr;
    if (!in.List(v, "colliders", colliders, where)) return false;
    // A non-null list settles the shapes by itself, even when it is empty; the areas stand in only
    // when the pointer is null.
    if (colliders) {
        for (std::size_t i = 0; i < colliders->size(); ++i) {
            const std::string w = detail::Index("template.colliders", i);
            const json::Json& c = (*colliders)[i];
            PartData::Collider col;
            std::string type;
            if (!in.String(c, "type", type, w) ||
                !in.Number(c, "breakVelocity", col.breakVelocity, w))
                return false;
            // 0 passes, as it has a meaning of its own in PartData::Collider: the part's own
            // shape, not a child that breaks.
            if (col.breakVelocity < 0) return in.Fail(w + ".breakVelocity", "must not be negative");
            if (type == "box") {
                engine::Vec2 start, size;
                if (!in.Vector(c, "start", start, w) || !in.Vector(c, "size", size, w))
                    return false;
                if (size.x == 0 || size.y == 0) return in.Fail(w + ".size", "must not be 0");
                col.kind = PartData::Collider::Kind::Box;
                // The size may be negative, so the corners are sorted into counter-clockwise order
                // from the lower left. Start (1, 2) with size (-1, -2) gives e = (0, 0) and the
                // corners (0, 0), (1, 0), (1, 2), (0, 2).
                const Vec2 e = start + size;
                col.points = {{std::min(start.x, e.x), std::min(start.y, e.y)},
                              {std::max(start.x, e.x), std::min(start.y, e.y)},
                              {std::max(start.x, e.x), std::max(start.y, e.y)},
                              {std::min(start.x, e.x), std::max(start.y, e.y)}};
            } else if (type == "polygon") {
                col.kind = PartData::Collider::Kind::Polygon;
                const json::Json* points = nullptr;
                if (!in.List(c, "points", points, w)) return false;
                // The null test comes first, so an absent list gets the same message as one that
                // is too short or too long.
                if (!points || points->size() < 3 || points->size() > 8)
                    return in.Fail(w + ".points", "needs 3 to 8 points");
                for (std::size_t j = 0; j < points->size(); ++j) {
                    Vec2 p;
                    if (!in.VectorValue((*points)[j], p, detail::Index(w + ".points", j)))
                        return false;
                    col.points.push_back(p);
                }
            } else if (type == "circle") {
                col.kind = PartData::Collider::Kind::Circle;
                if (!in.Vector(c, "center", col.center, w) ||
                    !in.Number(c, "radius", col.radius, w))
                    return false;
                if (!(col.radius > 0)) return in.Fail(w + ".radius", "must be above 0");
            } else {
                return in.Fail(w + ".type", "must be box, polygon or circle");
            }
            t.colliders.push_back(std::move(col));
        }
    } else {
        // Without authored shapes the solid areas collide and break at the part's own speed.
        for (const PartData::Area& a : part.areas) {
            if (a.hitboxOnly) continue;
            PartData::Collider col;
            // Same corner order as for an authored box. col.kind is left at its default, which is
            // Box.
            const Vec2 e = a.start + a.size;
            col.points = {{std::min(a.start.x, e.x), std::min(a.start.y, e.y)},
                          {std::max(a.start.x, e.x), std::min(a.start.y, e.y)},
                          {std::max(a.start.x, e.x), std::max(a.start.y, e.y)},
                          {std::min(a.start.x, e.x), std::max(a.start.y, e.y)}};
            col.breakVelocity = part.breakVelocity;
            t.colliders.push_back(std::move(col));
        }
    }
    // From here on the template is const, and copies of the part share this one object.
    part.partTemplate = std::make_shared<const PartData::Template>(std::move(t));
    return true;
}

// The order of reading matters: breakVelocity and areas come before the template, attachment
// surfaces before the sprites that index them, and the template before the sprite paths that lead
// into its picture. A fault returns at once with the part half filled; ReadPartDefinition then
// discards it.
bool ReadBody(detail::Reader& in, const json::Json& v, PartData& part) {
    const std::string w;
    if (!in.String(v, "name", part.name, w) || !in.String(v, "kind", part.kind, w) ||
        !in.Bool(v, "hidden", part.hidden, w) ||
        !in.String(v, "displayName", part.displayName, w) ||
        !in.String(v, "description", part.description, w) ||
        !in.Number(v, "breakVelocity", part.breakVelocity, w) ||
        !in.Number(v, "dragMultiplier", part.dragMultiplier, w) ||
        !in.Vector(v, "centerOfRotation", part.centerOfRotation, w) ||
        !in.Number(v, "depth", part.depth, w) ||
        !in.Number(v, "pickGridScale", part.pickGridScale, w) ||
        !in.Bool(v, "flip2stickX", part.flip2stickX, w) || !in.Bool(v, "simX", part.simX, w))
        return false;
    if (!ValidName(part.name))
        return in.Fail("name", "must be 1 to 64 letters, digits, '_' or '-'");
    const auto& kinds = Kinds();
    if (std::find(kinds.begin(), kinds.end(), part.kind) == kinds.end())
        return in.Fail("kind", "'" + part.kind + "' is not a part kind");
    // Must be positive here because ReadTemplate copies it into the colliders it makes from areas,
    // where 0 would mark the part's own shape.
    if (!(part.breakVelocity > 0)) return in.Fail("breakVelocity", "must be above 0");
    if (!(part.pickGridScale > 0)) return in.Fail("pickGridScale", "must be above 0");
    if (part.dragMultiplier < 0) return in.Fail("dragMultiplier", "must not be negative");

    const json::Json* list = nullptr;
    if (!in.List(v, "areas", list, w)) return false;
    if (list)
        for (std::size_t i = 0; i < list->size(); ++i) {
            const std::string at = detail::Index("areas", i);
            PartData::Area a;
            if (!in.Vector((*list)[i], "start", a.start, at) ||
                !in.Vector((*list)[i], "size", a.size, at) ||
                !in.Bool((*list)[i], "hitboxOnly", a.hitboxOnly, at))
                return false;
            // A negative size is accepted and makes the area extend left or down from start, which
            // is why code using areas sorts the corners.
            if (a.size.x == 0 || a.size.y == 0) return in.Fail(at + ".size", "must not be 0");
            part.areas.push_back(a);
        }
    if (!in.List(v, "attachmentSurfaces", list, w)) return false;
    if (list)
        for (std::size_t i = 0; i < list->size(); ++i) {
            const std::string at = detail::Index("attachmentSurfaces", i);
            PartData::AttachmentSurface s;
            if (!in.Vector((*list)[i], "start", s.start, at) ||
                !in.Vector((*list)[i], "size", s.size, at) ||
                !in.Bool((*list)[i], "fuelFlow", s.fuelFlow, at))
                return false;
            // Exactly one component may be non-zero. (2, 0) and (0, -3) pass; (0, 0) makes both
            // sides false and (2, 2) makes both true, so the comparison refuses them.
            // AttachmentSurface::surfaceLenght relies on this.
            if ((s.size.x != 0) == (s.size.y != 0))
                return in.Fail(at + ".size", "must be horizontal or vertical and not empty");
            part.attachmentSurfaces.push_back(s);
        }
    if (!in.List(v, "attachmentSprites", list, w)) return false;
    if (list)
        for (std::size_t i = 0; i < list->size(); ++i) {
            const std::string at = detail::Index("attachmentSprites", i);
            PartData::AttachmentSprite s;
            if (!in.Int((*list)[i], "surfaceId", s.surfaceId, at) ||
                !in.Bool((*list)[i], "showInPick", s.showInPick, at) ||
                !in.Bool((*list)[i], "inverse", s.inverse, at) ||
                !in.IntList((*list)[i], "path", s.path, at))
                return false;
            // -1 is the field's default and is allowed. With two surfaces the valid ids are -1, 0
            // and 1, and 2 is refused.
            if (s.surfaceId < -1 || s.surfaceId >= int(part.attachmentSurfaces.size()))
                return in.Fail(at + ".surfaceId", "names a surface this part does not have");
            part.attachmentSprites.push_back(std::move(s));
        }
    if (!in.List(v, "dragSurfaces", list, w)) return false;
    if (list)
        for (std::size_t i = 0; i < list->size(); ++i) {
            const std::string at = detail::Index("dragSurfaces", i);
            PartData::DragSurface d;
            if (!in.Bool((*list)[i], "point", d.point, at) ||
                !in.Number((*list)[i], "angleDeg", d.angleDeg, at) ||
                !in.Number((*list)[i], "size", d.size, at))
                return false;
            if (d.size < 0) return in.Fail(at + ".size", "must not be negative");
            part.dragSurfaces.push_back(d);  // free-standing: surfaceId -1
        }
    if (!in.List(v, "snapPoints", list, w)) return false;
    if (list)
        for (std::size_t i = 0; i < list->size(); ++i) {
            const std::string at = detail::Index("snapPoints", i);
            PartData::SnapPoint p;
            // Starts as the text for SnapPoint's own default type, so an untouched value maps to
            // FuelTank below.
            std::string type = "FuelTank";
            if (!in.String((*list)[i], "type", type, at) ||
                !in.Vector((*list)[i], "position", p.position, at) ||
                !in.Bool((*list)[i], "snapX", p.snapX, at) ||
                !in.Bool((*list)[i], "snapY", p.snapY, at))
                return false;
            if (type == "FuelTank")
                p.type = PartData::SnapPoint::Type::FuelTank;
            else if (type == "Separator")
                p.type = PartData::SnapPoint::Type::Separator;
            else if (type == "Fairing")
                p.type = PartData::SnapPoint::Type::Fairing;
            else
                return in.Fail(at + ".type", "must be FuelTank, Separator or Fairing");
            part.snapPoints.push_back(p);
        }
    // A null "template" counts as none: partTemplate stays empty and the part is still accepted.
    if (auto it = v.find("template"); it != v.end() && !it->is_null()) {
        if (!ReadTemplate(in, *it, part)) return false;
    }
    // Done after the template is read because the paths lead into its picture. A part with
    // attachment sprites but no template therefore fails here.
    for (std::size_t i = 0; i < part.attachmentSprites.size(); ++i)
        if (!part.partTemplate || !part.partTemplate->visual.ByPath(part.attachmentSprites[i].path))
            return in.Fail(detail::Index("attachmentSprites", i) + ".path",
                           "leads to no node of the picture");
    // OnValidate fills in the radians of the free-standing drag surfaces, then TransferSurfaces
    // puts those made from attachment surfaces in front of them. Reach() computes while reach is
    // still -1, so storing its result turns later calls into a plain read; areas and attachment
    // surfaces must not change after this.
    part.OnValidate();
    part.TransferSurfaces();
    part.reach = part.Reach();
    return detail::CheckModules(part, in.error());
}

// Reads a whole file into text. Failures are reported through error, which may be null, with the
// path in front.
bool ReadFileText(const std::string& path, std::string& text, std::string* error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        if (error) *error = path + ": cannot be read (" + ec.message() + ")";
        return false;
    }
    // Tested on the size from the file system, so a file that is too large is refused before any
    // of it is loaded.
    if (size > kMaxFileBytes) {
        if (error) *error = path + ": larger than 8 MiB";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (error) *error = path + ": cannot be opened";
        return false;
    }
    // Copies the bytes unchanged, as the stream is binary. An empty file yields an empty text and
    // still returns true, which leaves the verdict to the JSON parser.
    std::ostringstream buffer;
    buffer << file.rdbuf();
    text = buffer.str();
    return true;
}

}  // namespace

// Works on a local part, so a failure at any depth returns nullopt and nothing half read. The
// reason names the field but not the file or part; Add puts those in front.
std::optional<PartData> ReadPartDefinition(const json::Json& record, std::string* error) {
    if (!record.is_object()) {
        if (error) *error = "a part definition must be an object";
        return std::nullopt;
    }
    PartData part;
    detail::Reader in(error);
    if (!ReadBody(in, record, part)) return std::nullopt;
    return part;
}

// "data" gives "data/parts".
std::string PartCatalogue::FolderPath(std::string_view contentDir) {
    const std::string base =
        contentDir.empty() ? std::string(APOAPSIS_CONTENT_DIR) : std::string(contentDir);
    return base + "/parts";
}

// Appends the definitions of one parsed file to parts_. On a fault the parts added before it stay
// in the list, so a caller has to drop the whole catalogue, as FromJson and LoadFolder do.
bool PartCatalogue::Add(const json::Json& file, std::string_view source, std::string* error) {
    const json::Json* list = file.is_object() && file.contains("parts") ? &file["parts"] : nullptr;
    if (!list || !list->is_array()) {
        if (error) *error = std::string(source) + ": must be {\"parts\": [definition, ...]}";
        return false;
    }
    for (std::size_t i = 0; i < list->size(); ++i) {
        std::string why;
        auto part = ReadPartDefinition((*list)[i], &why);
        if (!part) {
            // The name is fetched from the raw record because no PartData exists after a failure.
            // Without one the message uses the index from 0, so the third record is "#2".
            const std::string name = json::GetString((*list)[i], "name", "");
            if (error)
                *error = std::string(source) + ": part " +
                         (name.empty() ? "#" + std::to_string(i) : "'" + name + "'") + ": " + why;
            return false;
        }
        // Looks through everything loaded so far, so the same name in two different files is
        // caught as well.
        if (Find(part->name)) {
            if (error)
                *error = std::string(source) + ": part '" + part->name + "' is defined twice";
            return false;
        }
        if (parts_.size() >= kMaxParts) {
            if (error) *error = std::string(source) + ": more than 2000 parts";
            return false;
        }
        // Each part has its own allocation, so pointers handed out by Find keep pointing at the
        // same part when the vector grows.
        parts_.push_back(std::make_unique<PartData>(std::move(*part)));
    }
    return true;
}

// Checks that the half templates named in module records exist as parts. An absent key is fine,
// but one that is present must hold a string that Find knows. Needs the complete catalogue, since
// a name may refer to a part that was loaded later.
bool PartCatalogue::CheckCrossReferences(std::string* error) const {
    for (const auto& part : parts_) {
        if (!part->partTemplate) continue;
        for (std::size_t i = 0; i < part->partTemplate->modules.size(); ++i) {
            const auto& m = part->partTemplate->modules[i];
            for (const char* key :
                 {"leftHalfTemplate", "rightHalfTemplate", "fairingHalfTemplate"}) {
                auto it = m.record.find(key);
                if (it == m.record.end()) continue;
                if (!it->is_string() || !Find(it->get<std::string>())) {
                    if (error)
                        *error = "part '" + part->name + "': template.modules[" +
                                 std::to_string(i) + "]." + key + " names no part of the catalogue";
                    return false;
                }
            }
        }
    }
    return true;
}

// With a single file as the source, every cross reference has to resolve within that file.
std::unique_ptr<PartCatalogue> PartCatalogue::FromJson(const json::Json& file,
                                                       std::string_view source,
                                                       std::string* error) {
    auto catalogue = std::unique_ptr<PartCatalogue>(new PartCatalogue());
    if (!catalogue->Add(file, source, error) || !catalogue->CheckCrossReferences(error))
        return nullptr;
    return catalogue;
}

std::unique_ptr<PartCatalogue> PartCatalogue::LoadFolder(const std::string& folder,
                                                         std::string* error) {
    std::error_code ec;
    std::vector<std::string> files;
    // The error_code forms do not throw when the folder cannot be opened or advanced; they set ec,
    // which ends the loop and is reported below. Subfolders are not entered, and the extension
    // must match exactly, so "a.JSON" is passed over.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".json")
            files.push_back(it->path().string());
    if (ec) {
        if (error) *error = folder + ": cannot be listed (" + ec.message() + ")";
        return nullptr;
    }
    if (files.empty()) {
        if (error) *error = folder + ": holds no part files (*.json)";
        return nullptr;
    }
    // Directory iteration has no defined order. Sorting fixes the order of parts() and decides
    // which fault is reported first.
    std::sort(files.begin(), files.end());
    auto catalogue = std::unique_ptr<PartCatalogue>(new PartCatalogue());
    for (const std::string& path : files) {
        std::string text, why;
        if (!ReadFileText(path, text, error)) return nullptr;
        auto value = json::Parse(text, &why, kMaxFileBytes, 64);
        if (!value) {
            if (error) *error = path + ": not valid JSON: " + why;
            return nullptr;
        }
        if (!catalogue->Add(*value, path, error)) return nullptr;
    }
    // By now the parts of all files are in, so one in the first file may name one in the last.
    if (!catalogue->CheckCrossReferences(error)) return nullptr;
    return catalogue;
}

std::unique_ptr<PartCatalogue> PartCatalogue::LoadContent(std::string_view contentDir,
                                                          std::string* error) {
    return LoadFolder(FolderPath(contentDir), error);
}

// A linear search with an exact, case-sensitive match. The pointer belongs to the catalogue and is
// valid only as long as it lives.
const PartData* PartCatalogue::Find(std::string_view partName) const {
    for (const auto& p : parts_)
        if (p->name == partName) return p.get();
    return nullptr;
}

const PartData* PartCatalogue::GetPartByName(std::string_view partName) const {
    const PartData* p = Find(partName);
    if (!p) log::Info("Could not find: ", partName);
    return p;
}

}  // namespace apo::design
