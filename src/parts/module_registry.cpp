/*
 * Maps the class names found in templates to factories that make a fresh module on each call. The
 * table starts with a built-in set, RegisterModuleClass extends it, and CreateModule looks names
 * up in it.
 */
#include "parts/module_registry.h"

#include <map>

#include "parts/move_module.h"
#include "parts/resource_module.h"
#include "parts/values_module.h"

namespace apo::parts {
namespace {

// The local static is built on the first call, so a registration made during another file's static
// initialisation still finds a ready map.
std::map<std::string, ModuleFactory, std::less<>>& Registry() {
    static std::map<std::string, ModuleFactory, std::less<>> registry = [] {
        std::map<std::string, ModuleFactory, std::less<>> r;
        r["ControlModule"] = [] { return std::make_unique<ControlModule>(); };
        r["ValuesModule"] = [] { return std::make_unique<ValuesModule>(); };
        r["LinkModule"] = [] { return std::make_unique<LinkModule>(); };
        r["ResourceModule"] = [] { return std::make_unique<ResourceModule>(); };
        r["FlowModule"] = [] { return std::make_unique<FlowModule>(); };
        r["MoveModule"] = [] { return std::make_unique<MoveModule>(); };
        return r;
    }();
    return registry;
}

}  // namespace

void RegisterModuleClass(std::string_view className, ModuleFactory factory) {
    // Registering a name again replaces its earlier factory, built-in ones included.
    Registry()[std::string(className)] = std::move(factory);
}

std::unique_ptr<Module> CreateModule(std::string_view className) {
    auto it = Registry().find(className);
    if (it == Registry().end()) return nullptr;
    return it->second();
}

}  // namespace apo::parts
