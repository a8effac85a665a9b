#pragma once
// A docking port: while enabled it pulls its craft towards a nearby port of another craft and,
// once the two are close enough, the flight joins the two craft into one (see flight/docking).
// Distances in metres, the pull in kN per second of pull.

#include "parts/module.h"

namespace apo::parts {

class DockingPortModule : public Module {
  public:
    float pullDistance = 0;
    float pullForce = 0;
    float dockDistance = 0;

    std::string_view ClassName() const override { return "DockingPortModule"; }
    bool ReadTemplate(const json::Json& record, TemplateReader& reader,
                      std::string& error) override;
    // A port that comes back joined to another port is docked already.
    void OnPartLoaded() override;
    // Targets of authored events (a separator that undocks enables the ports again).
    std::function<void()> EventMethod(std::string_view name, float argument) override;
    void Enable();
    void EnableOther();
    // Switches the port on or off, saying so in the log.
    void SetEnabled(bool on);
};

}  // namespace apo::parts
