#pragma once
// An engine's exhaust as drawn: the flame from the nozzle, cut where it meets the ground, and
// there the splash of dust and gas that spreads along the ground, wider and brighter as the
// thrust grows and the nozzle comes closer. The splash moves with the scene's clock alone, so a
// headless run draws the same splash every time. Scene metres, kN, seconds.

#include <limits>

#include "platform/engine/vector.h"
#include "platform/render/draw_list.h"

namespace apo::game::flight {

struct Exhaust {
    engine::Vec2 nozzle;
    engine::Vec2 down;  // unit vector along the exhaust
    float length = 0;   // of the flame in open air
    float width = 1;
    float plume = 0;  // 0..1: the wide plume that thick air makes
    // Where the exhaust meets the ground: the distance from the nozzle along `down` (infinite
    // when it does not) and the ground's normal there.
    float ground = std::numeric_limits<float>::infinity();
    engine::Vec2 groundNormal{0, 1};
    float splashAlpha = 0;  // 0: no splash
    float thrust = 0;       // this engine's thrust now, kN
    double time = 0;        // scene clock, s
    render::Color dust{1, 1, 1, 1};
};

// The splash's strength: the lever's share, fading as the ground falls away out of reach.
float SplashAlpha(float throttleRaw, float groundDistance, float reach);

// The flame on flameLayer, the splash in front of the ground on splashLayer.
void DrawExhaust(render::DrawList& list, const Exhaust& exhaust, int flameLayer, int splashLayer);

}  // namespace apo::game::flight
