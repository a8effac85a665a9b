/*
 * Opens a fairing and throws its halves aside. OnPartUsed collects the fairings joined to the used
 * one, breaks their joints to the rest of the craft, splits each into halves and then pushes them.
 * SplitFairing creates the halves, hands the old part's joints over to them and only then destroys
 * the old part. Halves from the whole group gather in one list, matched by index with their push
 * forces.
 */
#include "parts/fairing_module.h"

#include <algorithm>
#include <cmath>

#include "parts/create_rocket.h"
#include "parts/fleet.h"
#include "parts/flight_util.h"
#include "parts/joint.h"
#include "parts/part.h"
#include "parts/part_database.h"
#include "parts/separator_module.h"
#include "parts/vessel.h"
#include "platform/log/log.h"
#include "platform/physics/body.h"

namespace apo::parts {
namespace {

// Accepts null, so the far end of a joint can be passed in unchecked.
FairingModule* FairingOf(const Part* p) {
    return p ? p->GetModule<FairingModule>() : nullptr;
}

bool ReadIntList(const json::Json& record, const char* key, std::vector<int>& out,
                 std::string& error) {
    auto it = record.find(key);
    // The key is optional, and without it the list is left as it was. Entries are appended, so
    // ones read before a bad entry remain in the output.
    if (it == record.end()) return true;
    if (!it->is_array()) {
        error = std::string(key) + " must be a list of surface indices";
        return false;
    }
    for (const auto& i : *it) {
        if (!i.is_number_integer()) {
            error = std::string(key) + " must be a list of surface indices";
            return false;
        }
        out.push_back(i.get<int>());
    }
    return true;
}

}  // namespace

bool FairingModule::ReadTemplate(const json::Json& record, TemplateReader&, std::string& error) {
    fairingHalfTemplate = json::GetString(record, "fairingHalfTemplate", "");
    pushForce = json::GetFloat(record, "pushForce", 0);
    // Zero and negative forces are accepted; a negative one reverses the push. An empty half
    // template is accepted too, and then the fairing vanishes without halves.
    if (!std::isfinite(pushForce)) {
        error = "pushForce must be a number";
        return false;
    }
    return ReadIntList(record, "leftJoints", leftJoints, error) &&
           ReadIntList(record, "rightJoints", rightJoints, error);
}

void FairingModule::OnPartUsed() {
    if (!part || !part->vessel) return;
    Vessel* holder = part->vessel;
    // Read once before joints break and parts are destroyed, then used for the whole group.
    const PartDatabase* database = holder->fleet ? holder->fleet->database : nullptr;

    // The fairing group: this fairing and every fairing joined to it, breadth first.
    std::vector<FairingModule*> group{this};
    // Raising the shared counter gives this walk a fresh mark, so old marks need no clearing: if
    // it was 7, parts marked 8 have been visited. Nothing else may raise it during the walk.
    int& counter = holder->ConnectionCounter();
    part->connectionCheckId = ++counter;
    // The group doubles as the queue, and an index is used because push_back may move the storage.
    // The walk passes through fairings only, so two fairings with a tank between them are not
    // grouped.
    for (std::size_t front = 0; front < group.size(); ++front) {
        Part* h = group[front]->part;
        for (const auto& j : h->joints) {
            Part* q = j->Other(h);
            FairingModule* f = FairingOf(q);
            if (!f || q->connectionCheckId == counter) continue;
            q->connectionCheckId = counter;
            group.push_back(f);
        }
    }
    // Detach the group from the craft.
    for (FairingModule* f : group) {
        for (std::size_t i = 0; i < f->part->joints.size();) {
            // A copy of the shared pointer keeps the joint alive while it is taken off its parts.
            // The next joint then moves into slot i, so only the kept fairing-to-fairing joints
            // advance it.
            std::shared_ptr<Part::Joint> j = f->part->joints[i];
            if (FairingOf(j->Other(f->part))) {
                ++i;
                continue;
            }
            Part::DestroyJoint(j, false);
        }
    }
    std::vector<Part*> halves;
    std::vector<float> pushes;
    for (FairingModule* f : group) {
        const std::size_t before = halves.size();
        const float push = f->pushForce;
        f->SplitFairing(halves, database);
        // A fairing can yield zero, one or two halves, so its force is repeated for each one
        // added. Two halves at force 5 followed by a fairing with none give {5, 5}.
        for (std::size_t k = before; k < halves.size(); ++k) pushes.push_back(push);
    }
    for (std::size_t j = 0; j < halves.size(); ++j) {
        Part* h = halves[j];
        // Tested for each half at the moment of pushing, as a half without a live body cannot take
        // a force.
        if (!h->active || !h->vessel || !h->vessel->Body()) continue;
        physics::Body* body = h->vessel->Body();
        // The direction is local to the half, so the mirrored one goes to the other side. It is
        // not unit length: a force of 10 gives (-10, 2.5) before turning.
        const Vec2 direction = WorldDirection(*h, {-1, 0.25f});
        body->ApplyForce(direction * pushes[j], body->LocalToWorld(h->LocalCenterOfMass()));
    }
    if (!halves.empty() && halves.front()->active) halves.front()->UsePart();
    // Drag surfaces follow coverage each step, so shielded parts feel the air from now on.
}

void FairingModule::SplitFairing(std::vector<Part*>& partsToPush) {
    const Vessel* vessel = part ? part->vessel : nullptr;
    SplitFairing(partsToPush, vessel && vessel->fleet ? vessel->fleet->database : nullptr);
}

void FairingModule::SplitFairing(std::vector<Part*>& partsToPush, const PartDatabase* database) {
    Vessel* vessel = part ? part->vessel : nullptr;
    if (!vessel) return;
    const PartData* halfData = (database && !fairingHalfTemplate.empty())
                                   ? database->GetPartByName(fairingHalfTemplate)
                                   : nullptr;
    // Without a half definition no halves are made, but the old part is still destroyed below.
    if (halfData && vessel->fleet) {
        const Orientation o = part->orientation;
        // Only x is negated; the second half keeps the same y and angle.
        const Orientation mirrored(-o.x, o.y, o.z);
        Part* left = CreateRocket::CreatePart(*halfData, o, *vessel->fleet, *database,
                                              part->WorldPosition());
        Part* right = CreateRocket::CreatePart(*halfData, mirrored, *vessel->fleet, *database,
                                               part->WorldPosition());
        Part* made[2] = {left, right};
        for (Part* h : made) {
            if (!h) continue;
            // Taking the part's own angle off its world rotation leaves the craft's, to which the
            // half's angle is added. A part at 100 with its own angle 90 leaves 10, and a half at
            // 90 comes out at 100.
            h->looseWorldRotationDeg =
                part->WorldRotationDeg() - float(part->orientation.z) + float(h->orientation.z);
        }
        // The listed surfaces' joints move to surface 0 of the half. This has to happen while the
        // old part still exists.
        if (left)
            for (int s : leftJoints) SeparatorModule::TransferJoints(part, s, left, 0);
        if (right)
            for (int s : rightJoints) SeparatorModule::TransferJoints(part, s, right, 0);
        for (Part* h : made) {
            if (!h) continue;
            h->vessel = vessel;
            h->localPosition = part->localPosition;
            // The halves join the vessel before the old part leaves it. The fleet has owned them
            // since CreatePart; this list and partsToPush hold plain pointers.
            vessel->partsManager.parts.push_back(h);
            partsToPush.push_back(h);
        }
    }
    part->DestroyPart(false, true);
    for (Part* h : partsToPush) h->Start();
}

}  // namespace apo::parts
