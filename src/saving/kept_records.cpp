/*
 * Carries the parts and joints of a saved vessel that did not become part of the flying vessel
 * through the flight and back into the next save. KeepUnloadedParts gathers them into one shared
 * group and hangs links to it on the vessel's flight parts. While the flight is saved, KeptWriter
 * follows those links, appends the group's records behind the vessel's own parts and renumbers the
 * joint ends to match. KeptRecordsText turns the counts collected during the load into one
 * message.
 */
#include "saving/kept_records.h"

#include <algorithm>

#include "parts/joint.h"
#include "parts/vessel.h"

namespace apo::saving {
namespace {

using parts::KeptLink;
using parts::KeptParts;
using parts::Part;
using End = KeptParts::End;

}  // namespace

json::Json PartRecord(const GameSaving::VesselSave& save, std::size_t i) {
    // The source list is used only when its length equals parts plus keptParts, because only then
    // does index i name the same part in both.
    if (save.source.is_object()) {
        auto it = save.source.find("parts");
        if (it != save.source.end() && it->is_array() && i < it->size() &&
            it->size() == save.parts.size() + save.keptParts.size())
            return (*it)[i];
    }
    if (i < save.parts.size()) return save.parts[i].ToJson();
    // Indices past save.parts run on into keptParts: with 3 parts and 2 kept records, i = 4 gives
    // keptParts[1] and i = 5 an empty object.
    const std::size_t k = i - save.parts.size();
    return k < save.keptParts.size() ? save.keptParts[k] : json::Json::object();
}

json::Json VesselRecord(const GameSaving::VesselSave& save) {
    return save.source.is_null() ? save.ToJson() : save.source;
}

std::vector<Part*> KeepUnloadedParts(const GameSaving::VesselSave& save,
                                     const std::vector<Part*>& loaded, const parts::Vessel& vessel,
                                     parts::KeptRecords& kept) {
    const int n = int(loaded.size());
    auto group = std::make_shared<KeptParts>();
    // Maps a saved part's index to its place in the group, or -1 if it flies: flying, missing,
    // flying, missing becomes -1, 0, -1, 1.
    std::vector<int> keptIndex(loaded.size(), -1);
    std::vector<Part*> cutOff;
    for (int i = 0; i < n; ++i) {
        Part* p = loaded[std::size_t(i)];
        if (p && p->vessel == &vessel) continue;
        keptIndex[std::size_t(i)] = int(group->parts.size());
        group->parts.push_back(PartRecord(save, std::size_t(i)));
        // A part that was made but lies outside the vessel is handed back for destruction; its
        // record is already in the group, so nothing is lost.
        if (p)
            cutOff.push_back(p);
        else if (std::size_t(i) < save.parts.size())
            kept.missingParts.insert(save.parts[std::size_t(i)].partName);
    }

    // Holder ends by part, so each joint links to the part it hangs on.
    std::vector<std::pair<Part*, int>> links;
    // An id outside the loaded range yields a default End and leaves the holder null.
    auto endOf = [&](int id, Part** holder) {
        End e;
        if (id < 0 || id >= n) return e;
        if (keptIndex[std::size_t(id)] >= 0) {
            e.kind = End::Kind::Kept;
            e.kept = keptIndex[std::size_t(id)];
        } else {
            e.kind = End::Kind::Holder;
            *holder = loaded[std::size_t(id)];
        }
        return e;
    };
    for (const Part::Joint::Save& j : save.joints) {
        const bool valid =
            j.fromPartId >= 0 && j.toPartId >= 0 && j.fromPartId < n && j.toPartId < n;
        // Only a joint between two different flying parts is skipped; self joints and joints with
        // an invalid id go on to be kept.
        if (valid && j.fromPartId != j.toPartId && keptIndex[std::size_t(j.fromPartId)] < 0 &&
            keptIndex[std::size_t(j.toPartId)] < 0)
            continue;  // made as a flight joint
        KeptParts::Joint k;
        Part* fromHolder = nullptr;
        Part* toHolder = nullptr;
        k.from = endOf(j.fromPartId, &fromHolder);
        k.to = endOf(j.toPartId, &toHolder);
        // A self joint of a flight part, or a joint to nothing from a flight part, hangs on it.
        if (fromHolder && toHolder && fromHolder != toHolder) continue;  // cannot happen
        k.anchor = j.anchor;
        k.fromSurfaceIndex = j.fromSurfaceIndex;
        k.toSurfaceIndex = j.toSurfaceIndex;
        k.fuelFlow = j.fuelFlow;
        const int index = int(group->joints.size());
        group->joints.push_back(k);
        // A joint with no flying end gets no link of its own; KeptWriter writes it together with
        // the group.
        if (Part* holder = fromHolder ? fromHolder : toHolder) links.emplace_back(holder, index);
        // Joints that merely touch a kept part are not counted, since the part count already
        // reports that part.
        if (!valid || j.fromPartId == j.toPartId) ++kept.jointCount;
    }
    // Each cut-off part also adds a record to the group, so cutOff is empty here.
    if (group->parts.empty() && group->joints.empty()) return cutOff;

    kept.partCount += group->parts.size();
    std::shared_ptr<const KeptParts> shared = group;
    // The vessel's root carries the group even when no joint holds it to the vessel.
    Part* root = vessel.partsManager.parts.empty() ? nullptr : vessel.partsManager.parts.front();
    // Joint -1 marks a link that brings the group along without naming a joint.
    if (root) root->keptLinks.push_back(KeptLink{shared, -1});
    for (const auto& [holder, joint] : links) holder->keptLinks.push_back(KeptLink{shared, joint});
    return cutOff;
}

// The save's own parts must be complete before this call, and `parts` must follow their order,
// because index i is written as a part id. One writer has to serve all vessels of a flight save,
// since placed_ remembers between calls which groups are already written.
void KeptWriter::Write(GameSaving::VesselSave& save, std::size_t vesselIndex,
                       const std::vector<Part*>& parts) {
    auto indexOf = [&](const KeptParts& group, const Placed& at, const End& end, int holder) {
        switch (end.kind) {
            case End::Kind::Kept:
                // With base 5, kept part 2 gets id 7; an index outside the group becomes -1.
                return end.kept >= 0 && std::size_t(end.kept) < group.parts.size()
                           ? at.base + end.kept
                           : -1;
            case End::Kind::Holder:
                return holder;
            case End::Kind::None:
                break;
        }
        return -1;
    };
    auto write = [&](const KeptParts& group, const Placed& at, const KeptParts::Joint& k,
                     int holder) {
        save.joints.emplace_back(indexOf(group, at, k.from, holder),
                                 indexOf(group, at, k.to, holder), k.anchor, k.fromSurfaceIndex,
                                 k.toSurfaceIndex, k.fuelFlow);
    };
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!parts[i]) continue;
        for (const KeptLink& link : parts[i]->keptLinks) {
            if (!link.group) continue;
            const KeptParts& group = *link.group;
            auto found = placed_.find(&group);
            if (found == placed_.end()) {
                // The base is taken before the records are appended: 4 parts and 1 earlier kept
                // record put this group's first part at index 5.
                Placed at{vesselIndex, int(save.parts.size() + save.keptParts.size())};
                found = placed_.emplace(&group, at).first;
                save.keptParts.insert(save.keptParts.end(), group.parts.begin(), group.parts.end());
                // Joints without a holder end have no link pointing at them, so they are written
                // here, once, along with the group.
                for (const KeptParts::Joint& k : group.joints)
                    if (k.from.kind != End::Kind::Holder && k.to.kind != End::Kind::Holder)
                        write(group, at, k, -1);
            }
            // A holder split off into another vessel than the group's: that joint is gone.
            if (found->second.vessel != vesselIndex || link.joint < 0 ||
                std::size_t(link.joint) >= group.joints.size())
                continue;
            write(group, found->second, group.joints[std::size_t(link.joint)], int(i));
        }
    }
}

std::string KeptRecordsText(const parts::KeptRecords& kept, const texts::MessageTable& table) {
    std::string text;
    auto add = [&](std::size_t count, const char* one, const char* many,
                   const std::set<std::string>& names) {
        if (count == 0) return;
        if (!text.empty()) text += ", ";
        text += table.Format(count == 1 ? one : many, {std::to_string(count)});
        if (names.empty()) return;
        text += " (";
        std::size_t shown = 0;
        for (const std::string& name : names) {
            // The set is sorted, so the two names shown are the first in order: A, B and C read as
            // (A, B, ...).
            if (shown == 2) {
                text += ", ...";
                break;
            }
            text += (shown++ ? ", " : "") + (name.empty() ? std::string("?") : name);
        }
        text += ")";
    };
    add(kept.partCount, "kept.part", "kept.parts", kept.missingParts);
    add(kept.vessels.size(), "kept.vessel", "kept.vessels", kept.missingBodies);
    add(kept.moduleSaveCount, "kept.moduleSave", "kept.moduleSaves", {});
    add(kept.jointCount, "kept.joint", "kept.joints", {});
    // Nothing was kept, so the caller gets an empty text instead of a sentence without content.
    if (text.empty()) return text;
    return table.Format("kept.notLoaded", {text});
}

}  // namespace apo::saving
