/*
 * Moves an animation time towards a target time and applies the result to the bound targets
 * through each element's curves. Setters write the shared values and set enabled; FrameStep then
 * advances the time, poses the elements through UpdateAnimation, and clears enabled on arrival so
 * that a resting animation costs nothing. ReadTemplate fills in the elements' curves and paths but
 * not their target pointers, and elements whose pointer is still null are skipped.
 */
#include "parts/move_module.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "parts/part.h"
#include "parts/template_reader.h"
#include "platform/noise/noise_json.h"

namespace apo::parts {

// The callbacks capture this, so they must not be called after the module is gone. An unknown name
// gives an empty callback.
FloatCallback MoveModule::FloatMethod(std::string_view name) {
    if (name == "TargetTime") return [this](float v) { TargetTime(v); };
    if (name == "SetTargetTime") return [this](float v) { SetTargetTime(v); };
    if (name == "AddToTargetTime") return [this](float v) { AddToTargetTime(v); };
    if (name == "SetTime") return [this](float v) { SetTime(v); };
    return {};
}

void MoveModule::SetTargetTime(float newTargetTime) {
    targetTime.SetFloatValue(newTargetTime);
    enabled = true;
}

void MoveModule::AddToTargetTime(float change) {
    targetTime.SetFloatValue(targetTime.FloatValue() + change);
    enabled = true;
}

// All or nothing: the target is written only after the whole text has parsed as three numbers.
// With a target of 1.5, "1,0,2" gives 2.5, which is cut to 2.
void MoveModule::AddToTargetTimeClamped(const std::string& data) {
    std::vector<float> numbers;
    std::stringstream stream(data);
    std::string piece;
    while (std::getline(stream, piece, ',')) {
        float v;
        if (!ParseSaveFloat(piece, v)) return;
        numbers.push_back(v);
    }
    // getline yields no empty last piece, so "1,0,2," would pass as three numbers without the
    // check for a trailing comma.
    if (numbers.size() != 3 || data.empty() || data.back() == ',') return;
    float v = targetTime.FloatValue() + numbers[0];
    if (v < numbers[1])
        v = numbers[1];
    else if (v > numbers[2])
        v = numbers[2];
    targetTime.SetFloatValue(v);
    enabled = true;
}

// Jumps to a time and poses the elements at once, but leaves the target alone. The next FrameStep
// starts moving back towards the old target, so a caller that wants to stay at the new time must
// set both.
void MoveModule::SetTime(float newTime) {
    time.SetFloatValue(newTime);
    UpdateAnimation();
    enabled = true;
}

// Only wakes the module. The argument is not needed because FrameStep reads the target from
// targetTime itself.
void MoveModule::TargetTime(float) {
    enabled = true;
}

void MoveModule::FrameStep(float dt) {
    const float target = targetTime.FloatValue(), now = time.FloatValue();
    // No animation time means the move is instant (rather than a division by zero).
    const float step = animationTime > 0 ? dt / animationTime : INFINITY;
    // Snaps to the target when this step would overshoot it. With animationTime 2 and dt 0.5 the
    // step is 0.25, so a time of 0.9 with target 1 lands on 1 instead of 1.15. A time that is not
    // finite also snaps, since stepping could never bring it back.
    if (step > std::fabs(target - now) || !std::isfinite(now)) {
        time.SetFloatValue(target);
        enabled = false;
    } else {
        const float sign = target > now ? 1.0f : (target < now ? -1.0f : 0.0f);
        time.SetFloatValue(now + step * sign);
    }
    // Runs after arrival too; otherwise the last pose would stay one step short of the target.
    UpdateAnimation();
}

void MoveModule::UpdateAnimation() {
    const float t = time.FloatValue();
    for (const MoveData& e : animationElements) {
        // The offset delays an element: with offset 0.5, its curves are read at 0.2 when the time
        // is 0.7.
        const float u = t - e.offset;
        switch (e.type) {
            case Type::RotationZ:
                if (e.node) e.node->SetLocalRotationZ(e.X.Evaluate(u));
                break;
            case Type::Scale:
                if (e.node) e.node->SetLocalScale({e.X.Evaluate(u), e.Y.Evaluate(u), 0});
                break;
            case Type::Position:
                if (e.node) e.node->SetLocalPosition({e.X.Evaluate(u), e.Y.Evaluate(u), 0});
                break;
            case Type::CenterOfMass:
                if (part) part->centerOfMass = {e.X.Evaluate(u), e.Y.Evaluate(u), 0};
                break;
            case Type::CenterOfDrag:
                if (part) part->centerOfDrag = {e.X.Evaluate(u), e.Y.Evaluate(u)};
                break;
            case Type::SpriteColor:
                if (e.sprite) e.sprite->SetColor(e.gradient.Evaluate(u));
                break;
            case Type::ImageColor:
                if (e.image) e.image->SetColor(e.gradient.Evaluate(u));
                break;
            case Type::Active:
            case Type::Inactive: {
                if (!e.node) break;
                const bool positive = e.X.Evaluate(u) > 0;
                const bool show = e.type == Type::Active ? positive : !positive;
                // Calls SetActive only on a change, not on each frame of the animation.
                if (e.node->Active() != show) e.node->SetActive(show);
                break;
            }
            case Type::SoundVolume:
                if (e.sound) e.sound->SetVolume(e.X.Evaluate(u));
                break;
        }
    }
}

bool MoveModule::ReadTemplate(const json::Json& record, TemplateReader& reader,
                              std::string& error) {
    pourpose = json::GetString(record, "pourpose", "");
    animationTime = json::GetFloat(record, "animationTime", 1);
    // Zero is allowed and means an instant move; a negative value would otherwise be treated the
    // same way in FrameStep.
    if (!std::isfinite(animationTime) || animationTime < 0) {
        error = "animationTime must be a number of at least 0";
        return false;
    }
    if (!reader.ReadHolder(record, "time", time, error) ||
        !reader.ReadHolder(record, "targetTime", targetTime, error))
        return false;
    // The order must match the Type enum, because the position found here is cast straight to
    // Type: "Position" is at index 2, which is Type::Position.
    static const char* const kTypes[] = {
        "RotationZ",   "Scale",      "Position", "CenterOfMass", "CenterOfDrag",
        "SpriteColor", "ImageColor", "Active",   "Inactive",     "SoundVolume"};
    if (auto it = record.find("animationElements"); it != record.end() && it->is_array()) {
        for (const auto& e : *it) {
            MoveData d;
            const std::string type = json::GetString(e, "type", "");
            auto found = std::find(std::begin(kTypes), std::end(kTypes), type);
            if (found == std::end(kTypes)) {
                error = "unknown animation element type '" + type + "'";
                return false;
            }
            d.type = Type(found - std::begin(kTypes));
            d.offset = json::GetFloat(e, "offset", 0);
            // The node, sprite or sound it moves, as child indices into the part's visual.
            for (const char* key : {"node", "path"})
                if (auto p = e.find(key); p != e.end() && p->is_array())
                    for (const auto& i : *p)
                        if (i.is_number_integer()) d.path.push_back(i.get<int>());
            // A missing curve keeps its default, but one that is present and unreadable rejects
            // the whole module.
            for (auto [key, curve] : {std::pair{"X", &d.X}, std::pair{"Y", &d.Y}}) {
                if (!e.contains(key)) continue;
                auto read = noise::CurveFromJson(e[key], &error);
                if (!read) return false;
                *curve = std::move(*read);
            }
            if (e.contains("gradient")) {
                auto read = noise::GradientFromJson(e["gradient"], &error);
                if (!read) return false;
                d.gradient = std::move(*read);
            }
            animationElements.push_back(std::move(d));
        }
    }
    return true;
}

}  // namespace apo::parts
