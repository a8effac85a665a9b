#pragma once
// A shared event asset and the components that answer it.

#include <functional>
#include <vector>

#include "platform/engine/behaviour.h"

namespace apo::parts {

class GameEventListener;

class GameEvent {
  public:
    std::vector<GameEventListener*> eventListeners;

    // Calls the listeners from the last registered to the first.
    void Raise();
    void RegisterListener(GameEventListener* listener);
    void UnregisterListener(GameEventListener* listener);
};

class GameEventListener : public engine::Behaviour {
  public:
    GameEvent* Event = nullptr;
    std::vector<std::function<void()>> Response;

    ~GameEventListener() override;
    void OnEventRaised();
    // A listener is registered exactly while it is enabled.
    void SetEnabled(bool enable);
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace apo::parts
