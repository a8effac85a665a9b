/*
 * Runs the music as a chain of scheduled picks: a pick starts a clip and books the next pick,
 * while the frame update fades one shared volume and stops or restarts the chain. Start seeds the
 * random numbers for headless runs before applying the setting, because that makes the first pick
 * at once. The index of the last pick joins the two halves: the picker avoids it and the fade
 * takes its target volume from it.
 */
#include "ui/soundtrack.h"

#include <algorithm>
#include <cmath>

#include "game/settings.h"
#include "platform/app/run_options.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/clip_library.h"
#include "platform/engine/services.h"
#include "platform/log/log.h"

namespace apo::game {

std::vector<Soundtrack::SoundtrackPiece> Soundtrack::DefaultPieces() {
    return {{"music_orbit"}, {"music_drift"}, {"music_dawn"}};
}

// Gathers the enabled pieces other than the current one and scales the draw to their count. With
// three enabled pieces, current 1 and draw 0.6, the choice is {0, 2}, 0.6 * 2 = 1.2 is cut to 1,
// and piece 2 is returned.
int Soundtrack::PickPiece(const std::vector<SoundtrackPiece>& pieces, int current, double draw) {
    std::vector<int> choice;
    for (int i = 0; i < static_cast<int>(pieces.size()); ++i)
        if (pieces[static_cast<std::size_t>(i)].enabled && i != current) choice.push_back(i);
    if (choice.empty()) {
        // The current piece is the only enabled one: it plays again. None enabled: nothing.
        const bool currentEnabled = current >= 0 && current < static_cast<int>(pieces.size()) &&
                                    pieces[static_cast<std::size_t>(current)].enabled;
        return currentEnabled ? current : -1;
    }
    // The negated test also catches NaN, whose conversion to an index would be undefined.
    if (!(draw >= 0) || draw >= 1) draw = 0;
    const auto at = static_cast<std::size_t>(draw * static_cast<double>(choice.size()));
    return choice[std::min(at, choice.size() - 1)];
}

void Soundtrack::Awake() {
    main = this;
}

void Soundtrack::Start() {
    // Headless runs hear the same music every time.
    if (auto* options = GetServices().Get<app::RunOptions>(); options && options->headless)
        StartRandomAt(1);
    SetEnableMusic();
}

void Soundtrack::OnDestroy() {
    source_.reset();
    // Another instance may have taken over main in its own Awake; that one must stay reachable.
    if (main == this) main = nullptr;
}

audio::AudioSource* Soundtrack::Source() {
    if (!source_) {
        if (auto* device = GetServices().Get<audio::AudioDevice>())
            source_ = device->CreateSource();
    }
    return source_.get();
}

bool Soundtrack::IsPlaying() const {
    return source_ && source_->IsPlaying();
}

void Soundtrack::ApplyVolume() {
    if (source_) source_->SetVolume(volume_);
}

void Soundtrack::SetActive(bool active) {
    active_ = active;
    // Drops the pick already booked; otherwise switching on again would leave two chains running
    // side by side.
    CancelInvoke();
    if (!active) {
        if (source_) source_->Stop();
        return;
    }
    SelectRandomSoundtrack();
}

void Soundtrack::SetEnableMusic() {
    SetActive(!saving::LoadSetting(saving::SettingKey::disableMusic));
}

void Soundtrack::SelectRandomSoundtrack() {
    if (!active_) return;
    const double draw = std::uniform_real_distribution<double>(0, 1)(random_);
    const int pick = PickPiece(soundtracks, index, draw);
    if (pick < 0) {
        log::Info("music: no enabled piece to play");
        return;
    }
    index = pick;
    const SoundtrackPiece& piece = soundtracks[static_cast<std::size_t>(pick)];
    auto* clips = GetServices().Get<audio::ClipLibrary>();
    audio::AudioSource* source = Source();
    audio::ClipPtr clip = clips ? clips->Get(piece.soundtracks) : nullptr;
    // std::clamp lets NaN through, so a non-finite pitch is replaced by 1 first.
    const float pitch = std::clamp(std::isfinite(piece.pitch) ? piece.pitch : 1.0f,
                                   audio::AudioSource::kMinPitch, audio::AudioSource::kMaxPitch);
    // A piece that cannot be heard still takes its turn, so the player does not spin.
    const double length = clip ? clip->LengthSeconds() : 0;
    if (source && clip) {
        source->SetClip(clip);
        source->SetPitch(pitch);
        ApplyVolume();
        source->Play();
    }
    // A 120 s clip at pitch 1.5 lasts 80 s, so with a delay of 20 the next pick comes after 100 s.
    Invoke(length / pitch + std::max(0.0f, delay), [this] { SelectRandomSoundtrack(); });
}

void Soundtrack::Update() {
    if (!active_) return;
    if (wanted) playingSoundtrack = wanted();
    const float dt = Time().deltaTime;
    const bool playing = IsPlaying();
    if (playingSoundtrack) {
        // Restarts the chain after a fade-out cancelled it; the IsInvoking test keeps later frames
        // from booking more picks during that second.
        if (!playing && !IsInvoking()) Invoke(1, [this] { SelectRandomSoundtrack(); });
        if (index >= 0 && index < static_cast<int>(soundtracks.size())) {
            const float target = soundtracks[static_cast<std::size_t>(index)].volume;
            if (volume_ < target) {
                volume_ = std::min(target, volume_ + dt * kFadeRate * target);
                ApplyVolume();
            }
        }
    } else if (playing) {
        const float pieceVolume = index >= 0 && index < static_cast<int>(soundtracks.size())
                                      ? soundtracks[static_cast<std::size_t>(index)].volume
                                      : volume_;
        volume_ = std::max(0.0f, volume_ - dt * kFadeRate * pieceVolume);
        ApplyVolume();
        if (volume_ <= 0) {
            source_->Stop();
            // The pick booked when this piece started is still pending and would start another one
            // while music is unwanted.
            CancelInvoke();
        }
    } else if (IsInvoking()) {
        // Unwanted during the silence between pieces: the next piece waits until wanted, and
        // then fades in rather than starting loud.
        CancelInvoke();
        volume_ = 0;
    }
}

}  // namespace apo::game
