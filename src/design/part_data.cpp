/*
 * Derives what a part definition does not state directly: its reach, its full list of drag
 * surfaces and its description text. The loader calls OnValidate, TransferSurfaces and Reach once
 * the fields are read.
 */
#include "design/part_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "design/module_values.h"
#include "design/part_texts.h"

namespace apo::design {

float PartData::AttachmentSurface::surfaceLenght() const {
    // One component is 0, so the sum is the signed length: (0, -3) gives 3.
    return std::fabs(size.x + size.y);
}

const PartData::ModuleRecord* PartData::Template::FindModule(std::string_view type) const {
    for (const ModuleRecord& m : modules)
        if (m.type == type) return &m;
    return nullptr;
}

float PartData::Reach() const {
    if (reach >= 0) return reach;
    float r = 0;
    for (const Area& a : areas)
        r = std::max({r, a.start.Length(), (a.start + a.size).Length(),
                      Vec2{a.start.x, a.start.y + a.size.y}.Length(),
                      Vec2{a.start.x + a.size.x, a.start.y}.Length()});
    for (const AttachmentSurface& s : attachmentSurfaces)
        r = std::max({r, s.start.Length(), (s.start + s.size).Length()});
    return r;
}

std::string FloatText(float value) {
    // Also catches -0, which would print as "-0".
    if (value == 0) return "0";
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.7g", double(value));
    return buffer;
}

std::string PartData::GetDescriptionRaw(const texts::MessageTable& table) const {
    std::string text = table.Format("part.mass", {FloatText(Mass())}) + "/";
    if (partTemplate)
        for (const ModuleRecord& module : partTemplate->modules)
            for (const std::string& line : ModuleDescriptionLines(*partTemplate, module, table))
                text += line + "/";
    return text + std::string(PartDescription(*this, table));
}

void PartData::TransferSurfaces() {
    constexpr float kPi = std::numbers::pi_v<float>;
    std::vector<DragSurface> list;
    list.reserve(attachmentSurfaces.size() + dragSurfaces.size());
    for (std::size_t i = 0; i < attachmentSurfaces.size(); ++i) {
        const AttachmentSurface& s = attachmentSurfaces[i];
        const float angle = std::atan2(s.size.y, s.size.x);
        // Cross product of pivot-to-start and the surface. Above 0, half a turn is added so the
        // side at angle + 90 degrees faces outward: with the pivot at the origin, start (-1, -2)
        // and size (2, 0) give 4, so the angle becomes pi.
        const float c = (s.start.x - centerOfRotation.x) * s.size.y -
                        (s.start.y - centerOfRotation.y) * s.size.x;
        list.emplace_back(int(i), false, c > 0 ? angle + kPi : angle, s.size.Length());
    }
    // Earlier derived entries are dropped, so a second call does not double them.
    for (const DragSurface& d : dragSurfaces)
        if (d.surfaceId == -1) list.push_back(d);
    dragSurfaces = std::move(list);
}

void PartData::OnValidate() {
    for (DragSurface& d : dragSurfaces)
        if (d.surfaceId == -1) d.angleRad = d.angleDeg * engine::kDegToRad;
}

}  // namespace apo::design
