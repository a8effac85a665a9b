#pragma once
// What a loaded flight could not rebuild from its save is carried along unchanged, so that the
// next save writes it back and a build with the right content loads it again: parts whose
// definition this build lacks or that no joint reaches, joints that name no part, module saves no
// module takes, and whole vessels (at a body this build does not know, or with no part it can
// make). Records are kept as they were read; only joint ends are renumbered on saving.

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/vector.h"
#include "platform/json/json.h"

namespace apo::parts {

// The kept parts of one saved vessel and the joints that touch them.
struct KeptParts {
    // Part records exactly as they were read.
    std::vector<json::Json> parts;

    // One end of a kept joint: a kept part, the flight part that holds the link (see KeptLink),
    // or nothing (an index the save gave that names no part; written back as -1).
    struct End {
        enum class Kind { Kept, Holder, None };
        Kind kind = Kind::None;
        int kept = -1;  // index into `parts` for Kind::Kept
    };
    struct Joint {
        End from, to;
        engine::Vec2 anchor;
        int fromSurfaceIndex = 0;
        int toSurfaceIndex = 0;
        bool fuelFlow = false;
    };
    std::vector<Joint> joints;
};

// Held by a flight part: the kept group travels with the part through splits and docking, so it
// is saved with whichever vessel the part ends up in.
struct KeptLink {
    std::shared_ptr<const KeptParts> group;
    // The joint of the group whose Holder end is this part; -1 when the part only carries it.
    int joint = -1;
};

// What the flight as a whole keeps: vessel records it could not load, and what to tell the player.
struct KeptRecords {
    // Vessel records exactly as they were read, written back after the flight's own vessels.
    std::vector<json::Json> vessels;
    // Index into `vessels` of the saved main vessel when it is one of them, else -1; saved as the
    // main vessel while the flight has none of its own.
    int mainVessel = -1;
    // Counts of the last load, for the one message that tells the player.
    std::size_t partCount = 0;
    std::size_t moduleSaveCount = 0;
    std::size_t jointCount = 0;
    std::set<std::string> missingParts;
    std::set<std::string> missingBodies;

    bool Any() const {
        return !vessels.empty() || partCount > 0 || moduleSaveCount > 0 || jointCount > 0;
    }
    void Clear() { *this = KeptRecords{}; }
};

}  // namespace apo::parts
