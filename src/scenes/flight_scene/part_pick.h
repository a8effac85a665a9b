#pragma once
// Which part lies under a point of the scene plane: the hit boxes are the parts' collision
// shapes on their vessel bodies. Scene metres.

#include "platform/engine/vector.h"

namespace apo::parts {
class Fleet;
class Part;
}  // namespace apo::parts

namespace apo::game::flight {

// The part under the point, the last drawn (front-most) one when shapes overlap; nullptr for
// empty space.
parts::Part* PartAt(const parts::Fleet& fleet, engine::Vec2 scenePoint);

}  // namespace apo::game::flight
