#pragma once
// What the planet manager needs from the flight scene around it: the crafts, the floating
// origin, the camera, the clock and the message line. The flight controller implements it;
// tests and tools use small stand-ins.

#include <string>
#include <vector>

#include "orbits/double3.h"
#include "platform/engine/vector.h"
#include "terrain/chunk_set.h"
#include "texts/message_table.h"

namespace apo::terrain {

class PlanetHost {
  public:
    virtual ~PlanetHost() = default;

    // Crafts of the scene, positions and velocities relative to the loaded body's centre.
    virtual std::vector<ChunkSet::Craft> Crafts() const = 0;
    // Sends craft `index` (into Crafts()) to the unloaded state.
    virtual void UnloadCraft(std::size_t index) = 0;

    // The scene origin relative to the loaded body's centre, m.
    virtual orbits::Double3 PositionOffset() const = 0;
    virtual void SetPositionOffset(const orbits::Double3& offset) = 0;
    // Moves the scene origin by change and every real-time craft with it; calls the
    // manager's UpdatePositionOffset.
    virtual void OffsetScenePosition(engine::Vec2 change) = 0;

    virtual float CameraDistance() const = 0;  // m
    virtual double FrameTime() const = 0;      // s, the frame just run
    virtual double GlobalTime() const = 0;     // s of game time
    virtual void ShowMsg(const std::string& text) = 0;
    // The table the messages are written from (the default one unless the flight says).
    virtual const texts::MessageTable& Texts() const { return texts::MessageTable::Default(); }
};

}  // namespace apo::terrain
