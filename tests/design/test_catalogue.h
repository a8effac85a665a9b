/*
 * Gives design tests two sources of parts. One is a JSON literal that is parsed again on each
 * call, so the caller owns a catalogue that shares nothing with other tests. The other is the real
 * content, loaded on first use and then shared by reference for the rest of the program. Tests
 * that check exact numbers belong with the literal, since its values change only when this header
 * does.
 */
#pragma once
// A small catalogue written for the tests, so grid cases do not move when the game's parts are
// retuned. Block: 1 x 1 at [0, 1]^2 with four surfaces; Wide: 2 x 1; Pod: control, 1 t;
// Chute: parachute; Engine: 100 kN with a cover shown when its bottom is attached.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "design/part_catalogue.h"

namespace apo::design::test {

// Numbers inside the text are positions, so the order of entries matters. In Engine, slot 0 is
// throttle, slot 1 is c and slot 2 is flow, while resourceSources [1] points at the FlowModule,
// second in the modules list. Its surfaceId 1 is likewise the second surface, the bottom edge.
// Inserting a value, module or surface ahead of these silently redirects the references.
inline const char* kTestCatalogue = R"({"parts": [
 {"name": "Block", "kind": "structural",
  "areas": [{"start": [0, 0], "size": [1, 1]}],
  "attachmentSurfaces": [{"start": [0, 1], "size": [1, 0]}, {"start": [0, 0], "size": [1, 0]},
                         {"start": [0, 0], "size": [0, 1]}, {"start": [1, 0], "size": [0, 1]}],
  "attachmentSprites": [{"surfaceId": 0, "inverse": true, "path": [0]},
                        {"surfaceId": 1, "inverse": false, "path": [1]}],
  "template": {"mass": 0.5, "visual": {"children": [{"name": "topCap"}, {"name": "bottomRing", "active": false}]}}},
 {"name": "Wide", "kind": "structural", "centerOfRotation": [1, 0.5],
  "areas": [{"start": [0, 0], "size": [2, 1]}],
  "attachmentSurfaces": [{"start": [0, 1], "size": [2, 0]}, {"start": [0, 0], "size": [2, 0]}],
  "template": {"mass": 1}},
 {"name": "Deep", "kind": "structural", "depth": 2,
  "areas": [{"start": [0, 0], "size": [1, 1]}], "template": {"mass": 1}},
 {"name": "Pod", "kind": "pod",
  "areas": [{"start": [0, 0], "size": [1, 1]}],
  "attachmentSurfaces": [{"start": [0, 0], "size": [1, 0]}, {"start": [0, 1], "size": [1, 0]}],
  "template": {"mass": 1, "modules": [{"type": "ControlModule"}]}},
 {"name": "Chute", "kind": "parachute",
  "areas": [{"start": [0, 0], "size": [1, 0.5]}],
  "attachmentSurfaces": [{"start": [0, 0], "size": [1, 0]}],
  "template": {"mass": 0.1, "visual": {"children": [{"name": "canopy"}]},
               "modules": [{"type": "ValuesModule", "values": [{"name": "t"}, {"name": "target"}]},
                           {"type": "MoveModule", "time": {"slot": 0}, "targetTime": {"slot": 1}, "animationTime": 1},
                           {"type": "ParachuteModule", "maxDeployVelocity": 200, "minDeployHeight": 2000,
                            "drag": 10, "dragCurve": [[0, 0], [2, 1]], "moveModule": 1, "parachute": [0]}]}},
 {"name": "Engine", "kind": "engine",
  "areas": [{"start": [0, 0], "size": [1, 1]}],
  "attachmentSurfaces": [{"start": [0, 1], "size": [1, 0]}, {"start": [0, 0], "size": [1, 0]}],
  "attachmentSprites": [{"surfaceId": 1, "inverse": false, "path": [0]}],
  "template": {"mass": 1, "visual": {"children": [{"name": "cover", "active": false}]},
               "modules": [{"type": "ValuesModule", "values": [{"name": "throttle"}, {"name": "c", "floatValue": 0.034}, {"name": "flow"}]},
                           {"type": "FlowModule", "resourceType": "Fuel", "flowType": "Negative",
                            "flowPerSecond": {"slot": 2}, "maxFlow": {"slot": 1}},
                           {"type": "EngineModule", "thrust": 100, "resourceSources": [1],
                            "consumption": {"slot": 1}, "throttle": {"slot": 0}, "interstagePath": [0]}]}},
 {"name": "Hollow", "kind": "structural", "template": {"mass": 0.2}}
]})";

inline std::unique_ptr<PartCatalogue> TestCatalogue() {
    std::string error;
    auto catalogue = PartCatalogue::FromJson(json::Json::parse(kTestCatalogue), "test", &error);
    // A null result becomes an exception that carries the loader's reason, so the running test
    // fails with that text and callers need no null check.
    if (!catalogue) throw std::runtime_error("test catalogue: " + error);
    return catalogue;
}

// The game's own parts, read once per test program.
inline const PartCatalogue& StockContent() {
    // The lambda runs on the first call only. Because the function is inline, all test sources
    // linked into one program share this single object, and references to it stay valid until
    // exit.
    static const std::unique_ptr<PartCatalogue> catalogue = [] {
        std::string error;
        auto c = PartCatalogue::LoadContent("", &error);
        if (!c) ADD_FAILURE() << error;
        return c;
    }();
    return *catalogue;
}

}  // namespace apo::design::test
