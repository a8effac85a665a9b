/*
 * Runs authored callbacks, either straight from a CustomEvent or through a GameEvent that calls
 * its registered listeners. Listeners join in Awake or when enabled, and leave when disabled or
 * destroyed. Both sides hold plain pointers, so an event must outlive the listeners that still
 * point to it.
 */
#include <algorithm>
#include <cmath>

#include "parts/custom_event.h"
#include "parts/game_event.h"

namespace apo::parts {

void CustomEvent::InvokeEvenets() {
    // The size is read again each round, so a callback appended during the run is called too.
    for (std::size_t i = 0; i < customEvent.size(); ++i) customEvent[i]();
}

void CustomEvent::InvokeEventsDelayed(float delay) {
    if (!(delay >= 0) || !std::isfinite(delay)) delay = 0;
    Invoke(delay, [this] { InvokeEvenets(); });
}

void GameEvent::Raise() {
    // From the back, so a listener may unregister itself while answering.
    for (std::size_t i = eventListeners.size(); i-- > 0;) {
        // One answer may remove several listeners. If the last of four removes itself and two
        // others, one is left and indices 2 and 1 are skipped.
        if (i >= eventListeners.size()) continue;
        eventListeners[i]->OnEventRaised();
    }
}

void GameEvent::RegisterListener(GameEventListener* listener) {
    // A listener is listed once at most, so enabling it twice still gives one answer per raise.
    if (listener &&
        std::find(eventListeners.begin(), eventListeners.end(), listener) == eventListeners.end())
        eventListeners.push_back(listener);
}

void GameEvent::UnregisterListener(GameEventListener* listener) {
    // Removing a listener that is not listed changes nothing, so OnDestroy and the destructor can
    // both call this.
    eventListeners.erase(std::remove(eventListeners.begin(), eventListeners.end(), listener),
                         eventListeners.end());
}

GameEventListener::~GameEventListener() {
    if (Event) Event->UnregisterListener(this);
}

void GameEventListener::OnEventRaised() {
    for (std::size_t i = 0; i < Response.size(); ++i) Response[i]();
}

void GameEventListener::SetEnabled(bool enable) {
    enabled = enable;
    if (!Event) return;
    if (enable)
        Event->RegisterListener(this);
    else
        Event->UnregisterListener(this);
}

void GameEventListener::Awake() {
    if (enabled && Event) Event->RegisterListener(this);
}

void GameEventListener::OnDestroy() {
    if (Event) Event->UnregisterListener(this);
}

}  // namespace apo::parts
