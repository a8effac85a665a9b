#pragma once
// The game's sounds made in code, so no recorded asset is needed. Each call builds the same
// samples every time (fixed noise generator), mono at kSynthRate.

#include "platform/audio/audio_clip.h"

namespace apo::audio::synth {

constexpr int kSynthRate = 22050;

// A low rocket roar, 2 s, made to loop without a seam.
ClipPtr EngineRumble();
// A short hiss of a reaction-control thruster, 0.25 s.
ClipPtr RcsPuff();
// An interface click, 30 ms.
ClipPtr Click();
// A stage separating: a thump and a crack, 0.8 s.
ClipPtr SeparationBang();
// A canopy snapping open: a rush of air and a flap, 0.6 s.
ClipPtr ParachuteOpen();
// A part breaking up on impact: a low boom with debris, 1.2 s.
ClipPtr Crash();
// The soundtrack: pieces written here as note lists, each about half a minute, with a
// beginning and an end (the player leaves silence between them).
ClipPtr SoundtrackOrbit();  // "music_orbit": slow pentatonic arpeggios over long bass notes
ClipPtr SoundtrackDrift();  // "music_drift": a minor-key melody at a walking pace
ClipPtr SoundtrackDawn();   // "music_dawn": a brighter major-key theme

// The built-in clip of this name ("engine", "rcs", "click", "separation", "parachute", "crash",
// "music_orbit", "music_drift", "music_dawn"), or nullptr.
ClipPtr ByName(std::string_view name);

}  // namespace apo::audio::synth
