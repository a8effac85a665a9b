/*
 * Turns the state of a fleet's parts into sound. Once a frame, FlightSounds passes its mixer the
 * fleet, the pause state and the listener; the mixer walks the parts, keeps one looping voice per
 * engine or thruster module that has fired, and plays a one-shot when a separator or parachute
 * changes state. Explosions arrive through the fleet's callback and wait in a queue until the next
 * update. Voices and remembered states are keyed by module address, and a frame stamp shows which
 * voices have lost their part.
 */
#include "scenes/flight_scene/flight_sounds.h"

#include <algorithm>
#include <cmath>

#include "flight/flight_world.h"
#include "orbits/celestial_body_data.h"
#include "parts/engine_module.h"
#include "parts/fleet.h"
#include "parts/parachute_module.h"
#include "parts/part.h"
#include "parts/rcs_module.h"
#include "parts/separator_module.h"
#include "parts/vessel.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/clip_library.h"
#include "platform/engine/services.h"
#include "scenes/flight_scene/controller.h"

namespace apo::game::flight {

bool FlightMusicWanted(const Controller& c) {
    const parts::VesselFlight* main = c.MainFlight();
    if (!main) return false;
    const orbits::CelestialBodyData* planet = main->GetVesselPlanet();
    // Away from the launch body the height doesn't matter.
    if (!planet || planet->bodyName != c.startAdress) return true;
    const orbits::CelestialBodyData* loaded = c.loadedPlanet;
    // With no atmosphere or no loaded planet the limit is 0, so any height above zero brings the
    // music.
    const double top = loaded && loaded->atmosphereData.hasAtmosphere
                           ? loaded->atmosphereData.atmosphereHeightM
                           : 0.0;
    return c.State().mainVesselHeight > top;
}

FlightMixer::FlightMixer(audio::AudioDevice& device, audio::ClipLibrary& clips)
    : device_(device),
      engineClip_(clips.Get("engine")),
      rcsClip_(clips.Get("rcs")),
      separationClip_(clips.Get("separation")),
      parachuteClip_(clips.Get("parachute")),
      crashClip_(clips.Get("crash")) {}

// Defined here because the header only forward-declares AudioSource, which the owning pointers
// need complete to delete.
FlightMixer::~FlightMixer() = default;

std::size_t FlightMixer::PlayingCount() const {
    std::size_t n = 0;
    for (const auto& [key, loop] : loops_) n += loop.source->IsPlaying() ? 1 : 0;
    for (const auto& s : oneShots_) n += s->IsPlaying() ? 1 : 0;
    return n;
}

std::size_t FlightMixer::OneShotsPlaying() const {
    std::size_t n = 0;
    for (const auto& s : oneShots_) n += s->IsPlaying() ? 1 : 0;
    return n;
}

bool FlightMixer::Voiced(const void* module) const {
    auto it = loops_.find(module);
    return it != loops_.end() && it->second.source->IsPlaying();
}

// Brings one module's looping voice in line with its state. The voice is created the first time
// the module sounds and is then kept through silences, until Update finds its part gone.
bool FlightMixer::SetLoop(const void* key, const audio::ClipPtr& clip, bool playing, float volume,
                          Vec2 position) {
    auto it = loops_.find(key);
    if (it == loops_.end()) {
        if (!playing) return false;  // a silent part needs no voice yet
        Loop loop;
        loop.source = device_.CreateSource();
        loop.source->SetClip(clip);
        loop.source->SetLoop(true);
        it = loops_.emplace(key, std::move(loop)).first;
    }
    Loop& loop = it->second;
    // Stamped even when silent; otherwise the sweep at the end of Update would discard the voice.
    loop.seenFrame = frame_;
    audio::AudioSource& s = *loop.source;
    s.SetVolume(std::isfinite(volume) ? volume : 0.0f);
    // A position that isn't finite is ignored and the voice stays where it was.
    if (std::isfinite(position.x) && std::isfinite(position.y))
        s.SetPosition(position.x, position.y, 0);
    if (playing && !s.IsPlaying()) {
        s.Play();
        return true;
    }
    if (!playing && s.IsPlaying()) s.Stop();
    return false;
}

// Reuses the first idle source and creates another only when all are busy, up to kMaxOneShots;
// past that the sound is dropped.
void FlightMixer::OneShot(const audio::ClipPtr& clip, float volume, Vec2 position) {
    if (!clip) return;
    audio::AudioSource* source = nullptr;
    for (auto& s : oneShots_)
        if (!s->IsPlaying()) {
            source = s.get();
            break;
        }
    if (!source) {
        if (oneShots_.size() >= kMaxOneShots) return;  // a pile-up is heard through the others
        oneShots_.push_back(device_.CreateSource());
        source = oneShots_.back().get();
    }
    source->SetClip(clip);
    source->SetVolume(volume);
    if (std::isfinite(position.x) && std::isfinite(position.y))
        source->SetPosition(position.x, position.y, 0);
    source->Play();
}

// Only queues the crash, since explosions are reported outside Update. The queue has the same cap
// as the one-shot voices, as more could not be heard.
void FlightMixer::Crash(Vec2 worldPoint, float scale) {
    if (crashes_.size() < kMaxOneShots) crashes_.push_back({worldPoint, scale});
}

void FlightMixer::Pause(bool paused) {
    // Acts on changes only, so a steady state doesn't pause or restart sources every frame.
    if (paused == paused_) return;
    paused_ = paused;
    for (auto& [key, loop] : loops_)
        if (paused) loop.source->Pause();
    // Interrupted one-shots go on where they stopped; loops resume by their part's state.
    for (auto& s : oneShots_) {
        if (paused)
            s->Pause();
        else if (s->Time() > 0)
            s->Play();
    }
}

void FlightMixer::Update(const parts::Fleet& fleet, bool mapView, Vec3 listener) {
    // Advanced before the parts are visited, so that a voice not stamped with this number is known
    // to be orphaned.
    ++frame_;
    Pause(mapView);
    // Our camera looks at the scene from -z; OpenAL's listener faces -z, so it listens from +z
    // to keep the left of the screen on the left speaker.
    device_.SetListenerPosition(listener.x, listener.y, std::abs(listener.z));
    if (paused_) {
        // Crashes under the map are dropped, not saved up for the return.
        crashes_.clear();
        // Parts still change under the map: keep their state so nothing fires on return.
        for (parts::Part* part : fleet.AllParts())
            for (const auto& m : part->modules) {
                if (auto* sep = dynamic_cast<const parts::SeparatorModule*>(m.get()))
                    fired_[sep] = sep->separated.boolValue;
                else if (auto* chute = dynamic_cast<const parts::ParachuteModule*>(m.get()))
                    fired_[chute] = chute->GetState() != parts::ParachuteModule::State::Packed;
            }
        // This skips the sweep too: voices whose part vanished meanwhile are removed at the first
        // update after the pause.
        return;
    }
    // An engine of the main vessel that starts puts all of that vessel's engines back to the
    // start of the roar, so they sound as one rather than beating against each other.
    bool mainEngineStarted = false;
    std::vector<const void*> mainEngines;
    const parts::Vessel* mainVessel = fleet.State().mainVessel;
    for (parts::Part* part : fleet.AllParts()) {
        if (!part->active) continue;  // broken off: its sounds end with it
        const Vec2 at = part->WorldPosition();
        for (const auto& m : part->modules) {
            const parts::Module* module = m.get();
            if (auto* engine = dynamic_cast<const parts::EngineModule*>(module)) {
                const bool started =
                    SetLoop(engine, engineClip_, engine->soundPlaying, engine->soundVolume, at);
                if (mainVessel && part->vessel == mainVessel) {
                    mainEngines.push_back(engine);
                    mainEngineStarted = mainEngineStarted || started;
                }
            } else if (auto* rcs = dynamic_cast<const parts::RcsModule*>(module)) {
                SetLoop(rcs, rcsClip_, rcs->firing, kRcsVolume, at);
            } else if (auto* sep = dynamic_cast<const parts::SeparatorModule*>(module)) {
                const bool now = sep->separated.boolValue;
                // A module seen for the first time is only recorded, so a flight loaded with an
                // open parachute stays quiet. From then on, false to true sounds once: the stored
                // value becomes true and later frames find no change.
                auto [it, added] = fired_.try_emplace(sep, now);
                if (!added && now && !it->second) OneShot(separationClip_, kSeparationVolume, at);
                it->second = now;
            } else if (auto* chute = dynamic_cast<const parts::ParachuteModule*>(module)) {
                const bool open = chute->GetState() != parts::ParachuteModule::State::Packed;
                auto [it, added] = fired_.try_emplace(chute, open);
                if (!added && open && !it->second) OneShot(parachuteClip_, kParachuteVolume, at);
                it->second = open;
            }
        }
    }
    // Done after the walk, because engines visited before the one that started must be rewound as
    // well.
    if (mainEngineStarted)
        for (const void* key : mainEngines)
            if (auto it = loops_.find(key); it != loops_.end() && it->second.source->IsPlaying())
                it->second.source->SetTime(0);
    // Louder with scale, within limits: scale 1 gives 0.5, and 6 or more gives full volume.
    for (const PendingCrash& c : crashes_)
        OneShot(crashClip_, std::clamp(0.4f + 0.1f * c.scale, 0.4f, 1.0f), c.point);
    crashes_.clear();
    // A voice whose part is gone stops with it.
    for (auto it = loops_.begin(); it != loops_.end();) {
        // Erasing returns the next entry, so the loop advances by itself only when it keeps one.
        if (it->second.seenFrame != frame_) {
            it->second.source->Stop();
            it = loops_.erase(it);
        } else {
            ++it;
        }
    }
    if (fired_.size() > 4096) fired_.clear();  // bounded: forgotten parts are relearnt silently
}

void FlightSounds::LateUpdate() {
    if (!controller_ || !controller_->World()) return;
    // Created on first use; while either audio service is missing the flight is silent and this is
    // tried again each frame.
    if (!mixer_) {
        auto* device = GetServices().Get<audio::AudioDevice>();
        auto* clips = GetServices().Get<audio::ClipLibrary>();
        if (!device || !clips) return;
        mixer_ = std::make_unique<FlightMixer>(*device, *clips);
    }
    parts::Fleet& fleet = controller_->World()->GetFleet();
    // Hooks each fleet once. When the world brings a different fleet, its callback is wrapped in
    // turn.
    if (hooked_ != &fleet) {
        hooked_ = &fleet;
        // Keep whatever else listens for explosions (the flight's effects).
        earlier_ = fleet.onExplosion;
        // The callback captures copies and not this component, but its mixer pointer is raw, so it
        // must be unhooked before the mixer is destroyed.
        auto earlier = earlier_;
        FlightMixer* mixer = mixer_.get();
        fleet.onExplosion = [earlier, mixer](Vec2 point, float scale) {
            if (earlier) earlier(point, scale);
            mixer->Crash(point, scale);
        };
    }
    // The flight's sounds hold while the map or the paused menu is shown.
    mixer_->Update(fleet, controller_->mapView || controller_->paused, controller_->view.listener);
}

// Puts the earlier callback back before the mixer goes. The hooked fleet is touched only if the
// world still has it; otherwise the pointer is merely compared, as that fleet may no longer exist.
void FlightSounds::OnDestroy() {
    if (controller_ && controller_->World() && &controller_->World()->GetFleet() == hooked_)
        hooked_->onExplosion = earlier_;
    mixer_.reset();
}

}  // namespace apo::game::flight
