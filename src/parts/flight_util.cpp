/*
 * Answers small questions for the flight modules by following a part to its vessel and on to the
 * fleet, with a fallback where a link in that chain is missing. The angle and direction helpers
 * work in degrees.
 */
#include "parts/flight_util.h"

#include <cctype>
#include <cmath>

#include "parts/fleet.h"
#include "parts/part.h"
#include "parts/vessel.h"
#include "platform/log/log.h"
#include "platform/physics/body.h"

namespace apo::parts {

bool IsMainVessel(const Vessel* vessel) {
    return vessel && vessel->fleet && vessel->fleet->MainVessel() == vessel;
}

const FlightState* FlightOf(const Part* part) {
    return part && part->vessel && part->vessel->fleet ? &part->vessel->fleet->State() : nullptr;
}

bool TimeWarping(const Part* part) {
    const FlightState* flight = FlightOf(part);
    return flight && flight->timeWarping;
}

void ShowMessage(const Part* part, std::string_view text) {
    if (part && part->vessel && part->vessel->fleet)
        part->vessel->fleet->ShowMessage(text);
    else
        log::Info("message: ", text);
}

const texts::MessageTable& TextsOf(const Part* part) {
    if (part && part->vessel && part->vessel->fleet) return part->vessel->fleet->Texts();
    return texts::MessageTable::Default();
}

std::string LowerResourceName(Resource::Type type, const texts::MessageTable& table) {
    std::string name = Resource::GetResourceName(type, table);
    // Bytes from 0x80 up are left alone, which keeps UTF-8 sequences whole.
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x80)
            c = char(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

float DeltaAngle(float from, float to) {
    // The remainder lies within 360 either way, so one correction is enough: from 350 to 10 gives
    // -340, then 20.
    float d = std::fmod(to - from, 360.0f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

Vec2 BodyFrameCenterOfMass(const Part& part) {
    return part.LocalCenterOfMass();
}

Vec2 WorldDirection(const Part& part, Vec2 partFrameDirection) {
    const Vec2 inBody = Apply(part.orientation, partFrameDirection);
    // A loose part's world rotation already includes its orientation, which was applied above, so
    // it is taken off: 100 with an orientation of 90 leaves 10.
    const float bodyAngle = part.vessel && part.vessel->Body()
                                ? part.vessel->Body()->AngleDeg()
                                : part.looseWorldRotationDeg - float(part.orientation.z);
    return engine::Rotate(inBody, bodyAngle);
}

}  // namespace apo::parts
