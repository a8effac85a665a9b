/*
 * Computes the built-in sounds from sines and seeded noise, with no sound files involved. The
 * effects fill a buffer of doubles at whatever level is handy, shaping it with envelopes that die
 * away, while the music pieces are scores that RenderScore mixes note by note. Finish then scales
 * the buffer to a chosen peak and makes the clip, so inside a sound the relative weights matter
 * and the absolute ones do not.
 */
#include "platform/audio/clip_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace apo::audio::synth {

namespace {

constexpr double kTau = 2 * std::numbers::pi;

// A small fixed generator, so every build of a sound is identical.
class Noise {
  public:
    // The state must not be zero: shifts and xors would keep it at zero and Next would return -1
    // for ever.
    explicit Noise(uint32_t state) : state_(state) {}
    double Next() {  // uniform in [-1, 1)
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_ / 2147483648.0 - 1.0;
    }

  private:
    uint32_t state_;
};

// Scales to a peak of `peak` of full range and converts.
ClipPtr Finish(const char* name, const std::vector<double>& wave, double peak = 0.8) {
    // The tiny floor avoids a division by zero when the wave is all silence.
    double max = 1e-12;
    for (double v : wave) max = std::max(max, std::abs(v));
    std::vector<int16_t> samples(wave.size());
    for (size_t i = 0; i < wave.size(); ++i) {
        // With a peak of 0.8 the loudest sample lands at 26214. A peak above 1 would not fit in 16
        // bits.
        samples[i] = static_cast<int16_t>(std::lround(wave[i] / max * peak * 32767.0));
    }
    return AudioClip::FromSamples(name, kSynthRate, 1, std::move(samples));
}

size_t Frames(double seconds) {
    return static_cast<size_t>(seconds * kSynthRate);
}

// One-pole low-pass, run over the buffer as if it repeated, so the result loops cleanly.
void LowPassLooped(std::vector<double>& x, double cutoffHz) {
    // The share of the gap to the input that is closed at each sample; a lower cutoff gives a
    // smaller share and a duller sound.
    double a = 1.0 - std::exp(-kTau * cutoffHz / kSynthRate);
    double state = 0;
    // The first pass is there to warm up the state, and its output is dropped. The second then
    // starts from where the filter stood at the end of the buffer, so the first sample follows on
    // from the last. x must stay unchanged until then.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<double> y(x.size());
        for (size_t i = 0; i < x.size(); ++i) {
            state += a * (x[i] - state);
            y[i] = state;
        }
        if (pass == 1) x = std::move(y);
    }
}

}  // namespace

ClipPtr EngineRumble() {
    const size_t n = Frames(2.0);
    Noise noise(0x1234567u);
    std::vector<double> roar(n);
    for (auto& v : roar) v = noise.Next();
    LowPassLooped(roar, 180.0);
    // A second run makes the cut above 180 Hz steeper.
    LowPassLooped(roar, 180.0);
    std::vector<double> wave(n);
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / kSynthRate;
        // Whole numbers of cycles in 2 s keep the tones seamless at the loop point.
        double hum = 0.5 * std::sin(kTau * 45 * t) + 0.25 * std::sin(kTau * 90 * t);
        // The flutter has to close at the loop point as well: 6 Hz makes 12 full cycles in 2 s.
        double flutter = 1.0 + 0.15 * std::sin(kTau * 6 * t);
        wave[i] = roar[i] * 6.0 * flutter + 0.2 * hum;
    }
    return Finish("engine", wave, 0.7);
}

ClipPtr RcsPuff() {
    const size_t n = Frames(0.25);
    Noise noise(0xBADC0DEu);
    std::vector<double> wave(n);
    double previous = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / kSynthRate;
        double white = noise.Next();
        double hiss = white - previous;  // first difference: a high-pass hiss
        previous = white;
        // Rises over 5 ms so the puff does not start with a click, then decays to under 2% by the
        // end at 0.25 s.
        double envelope = std::min(1.0, t / 0.005) * std::exp(-t / 0.06);
        wave[i] = hiss * envelope;
    }
    return Finish("rcs", wave, 0.6);
}

ClipPtr Click() {
    const size_t n = Frames(0.03);
    std::vector<double> wave(n);
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / kSynthRate;
        // The sine starts at zero, so this needs no attack ramp.
        wave[i] = std::sin(kTau * 2000 * t) * std::exp(-t / 0.004);
    }
    return Finish("click", wave, 0.7);
}

ClipPtr SeparationBang() {
    const size_t n = Frames(0.8);
    Noise noise(0xFEEDu);
    std::vector<double> crack(n);
    for (auto& v : crack) v = noise.Next();
    std::vector<double> wave(n);
    double low = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / kSynthRate;
        // A running low-pass over the same noise that makes the snap, so crack and rumble belong
        // to one event.
        low += 0.05 * (crack[i] - low);
        // The pitch falls twice as fast as the factor suggests, since t appears twice: the
        // frequency heard is 60 - 40t, from 60 Hz at the start down to 28 Hz at 0.8 s.
        double thump = std::sin(kTau * (60 - 20 * t) * t) * std::exp(-t / 0.15);
        double snap = crack[i] * std::exp(-t / 0.02);
        double rumble = low * 4 * std::exp(-t / 0.3);
        wave[i] = thump + 0.5 * snap + rumble;
    }
    return Finish("separation", wave, 0.9);
}

ClipPtr ParachuteOpen() {
    const size_t n = Frames(0.6);
    Noise noise(0xC0FFEEu);
    std::vector<double> wave(n);
    double low = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / kSynthRate;
        low += 0.15 * (noise.Next() - low);
        // The rush swells as the canopy fills, then the cloth snaps taut at 0.12 s.
        double rush = low * std::min(1.0, t / 0.1) * std::exp(-t / 0.25);
        double snapT = t - 0.12;
        // Timed from the snap itself, so the sine enters at zero and not in the middle of a cycle.
        double snap = snapT < 0 ? 0 : std::sin(kTau * 140 * snapT) * std::exp(-snapT / 0.03);
        wave[i] = 3 * rush + 0.6 * snap;
    }
    return Finish("parachute", wave, 0.8);
}

ClipPtr Crash() {
    const size_t n = Frames(1.2);
    Noise noise(0xDEAD5u);
    std::vector<double> wave(n);
    double low = 0, mid = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / kSynthRate;
        double white = noise.Next();
        // One noise stream through two low-passes: the small factor leaves a deep rumble, the
        // larger one a brighter rattle for the debris.
        low += 0.03 * (white - low);
        mid += 0.3 * (white - mid);
        // The frequency heard is 50 - 50t, reaching zero at 1 s, when the decay has brought the
        // boom down to about 6%.
        double boom = std::sin(kTau * (50 - 25 * t) * t) * std::exp(-t / 0.35);
        // The 23 Hz term swings the level between half and one and a half times, which breaks the
        // noise up into a clatter.
        double debris = mid * std::exp(-t / 0.12) * (1 + 0.5 * std::sin(kTau * 23 * t));
        wave[i] = boom + 6 * low * std::exp(-t / 0.5) + 0.7 * debris;
    }
    return Finish("crash", wave, 0.95);
}

namespace {

// A piece from a score: notes of the melody and bass in semitones above a root, one per beat
// step (a rest is kRest), rendered with a soft organ-like tone and a closing fade.
constexpr int kRest = -100;
// Neither melody nor bass may be empty, because RenderScore takes step and bar numbers modulo
// their sizes.
struct Score {
    const char* name;
    double rootHz;
    double beat;  // seconds per melody step
    std::vector<int> melody;
    std::vector<int> bass;  // one note per bar of four melody steps
    int repeats;
};

ClipPtr RenderScore(const Score& score) {
    const size_t steps = score.melody.size() * static_cast<size_t>(score.repeats);
    // The 2 extra seconds let the last notes ring out. They also ensure the buffer is at least as
    // long as the closing fade, which is counted back from its end.
    const double length = double(steps) * score.beat + 2.0;
    const size_t n = Frames(length);
    std::vector<double> wave(n, 0.0);
    auto addNote = [&](double start, double noteLength, double hz, double gain) {
        size_t from = Frames(start), to = std::min(n, Frames(start + noteLength));
        for (size_t i = from; i < to; ++i) {
            double t = double(i - from) / kSynthRate;
            // A 30 ms attack and a 100 ms release keep both ends of a note free of clicks, with a
            // slow decay between them.
            double env = std::min(1.0, t / 0.03) * std::min(1.0, (noteLength - t) / 0.1) *
                         std::exp(-t / (noteLength * 0.9));
            double tone = std::sin(kTau * hz * t) + 0.25 * std::sin(kTau * 2 * hz * t) +
                          0.08 * std::sin(kTau * 3 * hz * t);
            // Added, not assigned, since melody notes last 1.5 steps and overlap the next one, and
            // the bass sounds beneath. The sum may pass 1; Finish scales it back.
            wave[i] += gain * std::max(0.0, env) * tone;
        }
    };
    // Twelve semitones double the frequency. From a root of 196 Hz, 7 semitones up is about 293.7
    // Hz.
    auto hz = [&](int semitones) { return score.rootHz * std::pow(2.0, semitones / 12.0); };
    for (size_t k = 0; k < steps; ++k) {
        int note = score.melody[k % score.melody.size()];
        // Each repeat lifts the melody an octave every other time, so the piece develops.
        int lift = (k / score.melody.size()) % 2 == 1 ? 12 : 0;
        if (note != kRest) addNote(double(k) * score.beat, score.beat * 1.5, hz(note + lift), 0.4);
    }
    for (size_t bar = 0; bar * 4 < steps; ++bar) {
        // The bass line repeats on its own count of bars: four bass notes span a melody of 16
        // steps exactly. They are played an octave below the written pitch.
        int note = score.bass[bar % score.bass.size()];
        if (note != kRest)
            addNote(double(bar) * 4 * score.beat, 4 * score.beat, hz(note - 12), 0.5);
    }
    // The last two seconds die away.
    const size_t fadeFrom = n - Frames(2.0);
    // A straight line from full level at fadeFrom to almost nothing at the last sample.
    for (size_t i = fadeFrom; i < n; ++i) wave[i] *= double(n - i) / double(n - fadeFrom);
    return Finish(score.name, wave, 0.6);
}

}  // namespace

// 16 steps played 3 times at 0.6 s make 28.8 s, or 30.8 s with the tail. The second time through
// is the one raised an octave.
ClipPtr SoundtrackOrbit() {
    return RenderScore({"music_orbit",
                        196.0,
                        0.6,
                        {0, 7, 12, 16, 14, 12, 7, 4, 2, 9, 14, 16, 12, 9, 7, 2},
                        {0, -3, -5, -7},
                        3});
}

// 32 steps of 0.75 s and the tail come to 26 s. The rests leave gaps in the melody while the bass
// goes on.
ClipPtr SoundtrackDrift() {
    return RenderScore({"music_drift",
                        220.0,
                        0.75,
                        {0, 3, 7, 3, 5, 8, 7, kRest, 3, 2, 0, 2, 3, 7, 5, kRest},
                        {0, -4, -7, -5},
                        2});
}

// 64 steps of 0.5 s and the tail come to 34 s, with the second and fourth rounds an octave up.
ClipPtr SoundtrackDawn() {
    return RenderScore({"music_dawn",
                        261.63,
                        0.5,
                        {0, 4, 7, 11, 12, 11, 7, 4, 5, 9, 12, 9, 7, 4, 2, kRest},
                        {0, -7, -3, -5},
                        4});
}

// Renders the sound afresh on each call, which is costly for the music; ClipLibrary keeps the
// result. An unknown name gives nullptr without a log line, leaving the warning to the caller.
ClipPtr ByName(std::string_view name) {
    if (name == "engine") return EngineRumble();
    if (name == "rcs") return RcsPuff();
    if (name == "click") return Click();
    if (name == "separation") return SeparationBang();
    if (name == "parachute") return ParachuteOpen();
    if (name == "crash") return Crash();
    if (name == "music_orbit") return SoundtrackOrbit();
    if (name == "music_drift") return SoundtrackDrift();
    if (name == "music_dawn") return SoundtrackDawn();
    return nullptr;
}

}  // namespace apo::audio::synth
