#pragma once
// Base of every behaviour on a part (tank, engine, animator, ...). A module saves and restores
// its state as a list of strings, in the order of its saved values.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "parts/component.h"
#include "parts/value_holder.h"
#include "platform/json/json.h"

namespace apo::parts {

class Part;
class TemplateReader;

class Module : public Component {
  public:
    // Which list of the parts manager a sorted module is filed into.
    enum class SortKind { None, Resource, Flow, Torque, Engine, Control, Rcs, Fairing };

    struct Save {
        std::string moduleName;
        std::vector<std::string> valuesList;

        Save() = default;
        Save(std::string moduleName, const SaveVariables& variablesToSave);
        json::Json ToJson() const;
        // Members by name; absent or mistyped ones keep their defaults.
        static Save FromJson(const json::Json& j);
    };

    Part* part = nullptr;
    // A disabled module skips its per-step and per-frame work.
    bool enabled = true;

    virtual SaveVariables GetSaveVariables() { return {}; }
    virtual std::vector<std::string> DescriptionVariables() const { return {}; }
    virtual bool IsSorted() const { return false; }
    virtual void OnPartUsed() {}
    virtual void OnPartLoaded() {}

    // Restores saved values by position; unparsable or missing strings keep the current value.
    void Load(const Save& loadedSave);

    virtual SortKind GetSortKind() const { return SortKind::None; }
    // The value a torque module adds to its vessel's torque; other modules have none.
    virtual const FloatValueHolder* TorqueHolder() const { return nullptr; }

    // Value fields that calling this one-float method writes at once (for the loop check).
    virtual std::vector<const FloatValueHolder*> HoldersWrittenBy(std::string_view /*method*/) {
        return {};
    }

    // Value fields by name, for wiring subscribers to the methods of the same name.
    virtual std::vector<std::pair<std::string_view, FloatValueHolder*>> FloatFields() { return {}; }

    // Fills the module from its template record; false with a reason in *error when unusable.
    virtual bool ReadTemplate(const json::Json& record, TemplateReader& reader, std::string& error);

    // Called once when the part object starts (after subscribers are bound).
    virtual void Start() {}
    // Once per physics step, while enabled.
    virtual void FixedStep(float /*dt*/) {}
    // Once per rendered frame, while enabled.
    virtual void FrameStep(float /*dt*/) {}
};

}  // namespace apo::parts
