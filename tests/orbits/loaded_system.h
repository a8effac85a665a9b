#pragma once
// The game's own solar system, read once per test program and shared by its tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "orbits/solar_system.h"

namespace apo::orbits::testing {

inline const SolarSystem& System() {
    static std::unique_ptr<SolarSystem> system = [] {
        std::string error;
        auto s = SolarSystem::LoadFile(SolarSystem::FilePath(), &error);
        if (!s) ADD_FAILURE() << error;
        return s;
    }();
    return *system;
}

}  // namespace apo::orbits::testing
