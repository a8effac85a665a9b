#pragma once
// A component with per-step and per-frame callbacks. The scene calls them in creation order:
// Start once before the behaviour's first other callback (deferred while its node is inactive or
// it is disabled), FixedUpdate once per physics step (0.02 s), Update once per frame, LateUpdate
// after every Update of the frame, OnDestroy when it or its node is destroyed. Awake runs as soon
// as the behaviour is added, once its node is set.

#include <functional>

#include "platform/engine/component.h"
#include "platform/engine/frame_time.h"

namespace apo::engine {

class Services;

class Behaviour : public Component {
  public:
    // A disabled behaviour gets no Start and no updates; its timers still run.
    bool enabled = true;

    bool IsActiveAndEnabled() const;
    bool Started() const { return started_; }

    virtual void Awake() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDestroy() {}

    // Delayed calls on scene time, cancelled when this behaviour or its node is destroyed.
    void Invoke(double delay, std::function<void()> fn);
    // First call after delay, then every period (a period of 0 or less runs once per frame).
    void InvokeRepeating(double delay, double period, std::function<void()> fn);
    void CancelInvoke();
    bool IsInvoking() const;

    const FrameTime& Time() const;
    Services& GetServices() const;

  private:
    friend class Scene;
    bool started_ = false;
};

}  // namespace apo::engine
