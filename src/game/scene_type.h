/*
 * Names the scenes and converts between the enumerators and the strings handed to the scene
 * loader.
 */
#pragma once

#include <optional>
#include <string_view>

namespace apo::game {

enum class SceneType { MainMenu = 0, Build = 1, Game = 2 };

constexpr std::string_view SceneName(SceneType scene) {
    switch (scene) {
        case SceneType::MainMenu:
            return "MainMenu";
        case SceneType::Build:
            return "Build";
        case SceneType::Game:
            return "Game";
    }
    // Reached by a value outside the enumerators, such as a cast 7.
    return "MainMenu";
}

inline std::optional<SceneType> SceneFromName(std::string_view name) {
    // Comparing against SceneName keeps the spelling in one place, but a new scene must join this
    // list too. The match is exact, so "build" gives nullopt.
    for (SceneType s : {SceneType::MainMenu, SceneType::Build, SceneType::Game})
        if (SceneName(s) == name) return s;
    return std::nullopt;
}

}  // namespace apo::game
