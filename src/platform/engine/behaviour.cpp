/*
 * Passes a behaviour's timer, time and service calls on to its scene, and falls back to fixed
 * defaults when it has none: timer requests are dropped and time reads as zero.
 */
#include "platform/engine/behaviour.h"

#include "platform/engine/node.h"
#include "platform/engine/scene.h"

namespace apo::engine {

namespace {
const FrameTime kNoTime{};
// One instance shared by every behaviour without a scene, so the returned reference stays valid.
Services& NoServices() {
    static Services none;
    return none;
}
}  // namespace

bool Behaviour::IsActiveAndEnabled() const {
    return enabled && Alive() && GetNode() != nullptr && GetNode()->ActiveInHierarchy();
}

void Behaviour::Invoke(double delay, std::function<void()> fn) {
    Scene* scene = GetScene();
    if (scene == nullptr || !Alive()) return;
    // The behaviour is the timer's owner, the key by which CancelInvoke and IsInvoking find it;
    // the delay counts from the current scene time.
    scene->Timers().Add(this, scene->Time().time, delay, std::move(fn));
}

void Behaviour::InvokeRepeating(double delay, double period, std::function<void()> fn) {
    Scene* scene = GetScene();
    if (scene == nullptr || !Alive()) return;
    scene->Timers().AddRepeating(this, scene->Time().time, delay, period, std::move(fn));
}

void Behaviour::CancelInvoke() {
    if (Scene* scene = GetScene()) scene->Timers().CancelOwner(this);
}

bool Behaviour::IsInvoking() const {
    Scene* scene = GetScene();
    return scene != nullptr && scene->Timers().HasOwner(this);
}

const FrameTime& Behaviour::Time() const {
    Scene* scene = GetScene();
    return scene ? scene->Time() : kNoTime;
}

Services& Behaviour::GetServices() const {
    Scene* scene = GetScene();
    return scene ? scene->GetServices() : NoServices();
}

}  // namespace apo::engine
