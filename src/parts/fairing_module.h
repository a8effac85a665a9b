#pragma once
// A payload fairing: opening it detaches every connected fairing part from the craft, splits
// each into a left and a right half and pushes the halves outwards. Parts inside its areas feel
// no drag while it is closed.
//
// Template record: "fairingHalfTemplate" (part name; none means the fairing just goes),
// "pushForce" (kN), "leftJoints" and "rightJoints" (surface indices whose joints go to the
// left or right half).

#include <string>
#include <vector>

#include "parts/module.h"

namespace apo::parts {

class PartDatabase;

class FairingModule : public Module {
  public:
    std::string fairingHalfTemplate;
    float pushForce = 0;
    std::vector<int> leftJoints;
    std::vector<int> rightJoints;

    std::string_view ClassName() const override { return "FairingModule"; }
    bool IsSorted() const override { return true; }
    SortKind GetSortKind() const override { return SortKind::Fairing; }
    bool ReadTemplate(const json::Json& record, TemplateReader& reader,
                      std::string& error) override;

    void OnPartUsed() override;
    void SplitFairing(std::vector<Part*>& partsToPush);
    // The halves come from this database (the fairing may already sit on a vessel of its own).
    void SplitFairing(std::vector<Part*>& partsToPush, const PartDatabase* database);
};

}  // namespace apo::parts
