#pragma once
// A landing leg: opens and closes by its animation when used, never during time warp.

#include <string>

#include "parts/module.h"

namespace apo::parts {

class MoveModule;

class LandingLegModule : public Module {
  public:
    MoveModule* moveModule = nullptr;
    std::string onTimeWarpWarningOpen;
    std::string onTimeWarpWarningClose;
    float closed = 0;  // target time of the closed leg
    float open = 1;    // target time of the open leg

    std::string_view ClassName() const override { return "LandingLegModule"; }
    bool ReadTemplate(const json::Json& record, TemplateReader& reader,
                      std::string& error) override;
    void OnPartUsed() override;
};

}  // namespace apo::parts
