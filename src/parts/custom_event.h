#pragma once
// Fires an authored list of callbacks now or after a delay of scene time.

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"

namespace apo::parts {

class CustomEvent : public engine::Behaviour {
  public:
    std::string function;  // authoring label
    std::vector<std::function<void()>> customEvent;

    void InvokeEvenets();
    // Cancelled with this component; a delay that is not a number of at least 0 fires now.
    void InvokeEventsDelayed(float delay);
};

}  // namespace apo::parts
