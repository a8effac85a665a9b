// The flight controller's framing of the craft between the on-screen controls: the free band
// around the main vessel and the craft's turn on the screen.

#include <algorithm>

#include "parts/vessel.h"
#include "platform/physics/body.h"
#include "scenes/flight_scene/controller.h"
#include "scenes/flight_scene/flight_camera.h"

namespace apo::game {

flight::FreeView Controller::FreeViewFor(Vec2 screen) {
    return FreeViewAt(screen, cameraDistanceGame);
}

float Controller::LaunchFramingDistance(Vec2 screen) {
    const float fov = view.fieldOfView;
    // Fits when the distance the band at d asks for is no more than d; the farther the camera,
    // the smaller the craft and the wider the band, so the nearest fit is found by halving.
    auto fits = [&](float d) {
        return flight::FramingDistance(reach_, FreeViewAt(screen, d), screen, fov,
                                       flight::kMinCameraDistance) <= d * 1.0001f;
    };
    float near =
        std::clamp(cameraDistanceGame, flight::kMinCameraDistance, flight::kMaxCameraDistance);
    if (fits(near)) return near;
    float far = flight::kMaxCameraDistance;
    if (!fits(far)) return far;
    for (int i = 0; i < 40 && far - near > 0.001f * far; ++i) {
        const float mid = (near + far) / 2;
        (fits(mid) ? far : near) = mid;
    }
    return far;
}

flight::FreeView Controller::FreeViewAt(Vec2 screen, float cameraDistance) {
    const parts::Vessel* main = State().mainVessel;
    const std::size_t count = main ? main->partsManager.parts.size() : 0;
    if (main != reachVessel_ || count != reachParts_) {
        reach_ = main ? flight::ReachOf(*main) : flight::CraftReach{};
        reachVessel_ = main;
        reachParts_ = count;
    }
    // The column the craft takes at the current distance; at least a finger wide, so that a
    // thin craft keeps clear of controls just beside it too.
    const float perPixel = flight::MetresPerPixel(cameraDistance, screen, view.fieldOfView);
    const float craftHalfWidth =
        perPixel > 0 ? reach_.HalfExtentTurned(CraftAngleOnScreen()).x / perPixel : 0.0f;
    const float halfWidth = std::max(craftHalfWidth, std::min(screen.x, screen.y) * 0.06f);
    return flight::FreeViewBand(controlRects, screen, halfWidth + controlMargin, controlMargin);
}

float Controller::CraftAngleOnScreen() const {
    const parts::Vessel* main = State().mainVessel;
    const physics::Body* body = main ? main->Body() : nullptr;
    return body ? body->AngleDeg() - cameraRoll : 0.0f;
}

}  // namespace apo::game
