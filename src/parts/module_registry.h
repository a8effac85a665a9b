#pragma once
// Module classes by the name template records give them. Each module folder registers its
// classes; a record of a class nobody registered becomes a placeholder that keeps the module's
// place in the save order and does nothing.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "parts/module.h"

namespace apo::parts {

using ModuleFactory = std::function<std::unique_ptr<Module>()>;

void RegisterModuleClass(std::string_view className, ModuleFactory factory);
// A new module of that class, or nullptr when none is registered.
std::unique_ptr<Module> CreateModule(std::string_view className);

class PlaceholderModule : public Module {
  public:
    explicit PlaceholderModule(std::string className) : className_(std::move(className)) {}
    std::string_view ClassName() const override { return className_; }
    bool IsPlaceholder() const override { return true; }
    // The save it was loaded with, written back as it was: this build cannot read it.
    std::optional<Save> keptSave;

  private:
    std::string className_;
};

}  // namespace apo::parts
