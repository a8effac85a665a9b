/*
 * Keeps one factory per scene name in an ordered map, for callers to look up and run.
 */
#include "platform/engine/scene_registry.h"

#include "platform/log/log.h"

namespace apo::engine {

void SceneRegistry::Register(std::string name, Factory factory) {
    // Returning here leaves an earlier factory of that name in place.
    if (!factory) {
        log::Warning("scene '", name, "' registered without a factory; ignored");
        return;
    }
    auto [it, added] = factories_.insert_or_assign(std::move(name), std::move(factory));
    // Logs it->first because name may have been moved from.
    if (!added) log::Debug("scene '", it->first, "' registered again; the new factory replaces it");
}

bool SceneRegistry::Has(std::string_view name) const {
    return factories_.find(name) != factories_.end();
}

const SceneRegistry::Factory* SceneRegistry::Find(std::string_view name) const {
    auto it = factories_.find(name);
    // Points into the map, so it survives registrations under other names; registering this name
    // again changes the factory behind it.
    return it == factories_.end() ? nullptr : &it->second;
}

std::vector<std::string> SceneRegistry::Names() const {
    std::vector<std::string> names;
    // Map order, so the names come out sorted.
    for (const auto& [name, factory] : factories_) names.push_back(name);
    return names;
}

}  // namespace apo::engine
