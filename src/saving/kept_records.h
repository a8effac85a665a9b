#pragma once
// Carrying what a save held but this build cannot rebuild (see parts/kept_records.h): found while
// a vessel loads, written back while the flight is saved.

#include <map>
#include <string>
#include <vector>
#include "texts/message_table.h"

#include "parts/kept_records.h"
#include "parts/part.h"
#include "saving/game_saving.h"

namespace apo::saving {

// The record of saved part i as it was read (from the vessel's source text when there is one).
json::Json PartRecord(const GameSaving::VesselSave& save, std::size_t i);
// The vessel record as it was read, or as it would be written when it was made in memory.
json::Json VesselRecord(const GameSaving::VesselSave& save);

// After a vessel was made from `loaded` (aligned with save.parts, nullptr where no definition
// exists): the saved parts the vessel did not take and the joints that touch them or name no
// part become one kept group, linked to the vessel's parts. Returns the parts to destroy (made,
// but reached by no joint).
std::vector<parts::Part*> KeepUnloadedParts(const GameSaving::VesselSave& save,
                                            const std::vector<parts::Part*>& loaded,
                                            const parts::Vessel& vessel, parts::KeptRecords& kept);

// Writes kept groups into the vessel saves of one flight save; each group goes once, with the
// first vessel that holds a link to it.
class KeptWriter {
  public:
    void Write(GameSaving::VesselSave& save, std::size_t vesselIndex,
               const std::vector<parts::Part*>& parts);

  private:
    struct Placed {
        std::size_t vessel = 0;
        int base = 0;  // index of the group's first part in the vessel's written part list
    };
    std::map<const parts::KeptParts*, Placed> placed_;
};

// What the player is told once after the load, in the table's words: "Not loaded: 2 parts
// (Name, Other), 1 vessel (Body)" and a second line saying it is kept.
std::string KeptRecordsText(const parts::KeptRecords& kept,
                            const texts::MessageTable& table = texts::MessageTable::Default());

}  // namespace apo::saving
