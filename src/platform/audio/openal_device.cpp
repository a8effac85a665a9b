// Sound through OpenAL. One context is current for the whole process, so the game opens one
// real device at a time.
#include "platform/audio/openal_device.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <vector>

#include "platform/audio/silent_device.h"
#include "platform/log/log.h"

namespace apo::audio::detail {

namespace {

// Sources are heard at full volume within this distance of the listener (metres).
constexpr float kReferenceDistance = 100.0f;

// Device, context and the buffers made from clips; shared by the device and its sources so
// that the context outlives every source that uses it.
struct Context {
    // Both handles start null, so a factory that gives up half way just drops its Context and the
    // destructor releases whatever had been opened.
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    struct Buffer {
        // Weak, so this cache does not keep a clip alive once the game has let go of it.
        std::weak_ptr<const AudioClip> clip;
        ALuint id = 0;
    };
    std::map<const AudioClip*, Buffer> buffers;

    // The order matters: buffers are deleted while their context is still current, the context
    // must not be current when it is destroyed, and a device cannot be closed while it still has a
    // context.
    ~Context() {
        for (auto& [clip, buffer] : buffers) alDeleteBuffers(1, &buffer.id);
        alcMakeContextCurrent(nullptr);
        if (context) alcDestroyContext(context);
        if (device) alcCloseDevice(device);
    }

    // The buffer holding this clip's samples, made on first use; 0 if OpenAL refused.
    ALuint BufferFor(const ClipPtr& clip) {
        auto it = buffers.find(clip.get());
        if (it != buffers.end()) {
            // The address alone does not prove it is the same clip. lock() gives null once the old
            // clip has died, so a new clip at a reused address fails this comparison and gets its
            // own buffer.
            if (it->second.clip.lock() == clip) return it->second.id;
            alDeleteBuffers(1, &it->second.id);  // an old clip that lived at the same address
            buffers.erase(it);
        }
        // Reading the error also clears it, so the check below reports these calls and not an
        // earlier one.
        alGetError();
        ALuint id = 0;
        alGenBuffers(1, &id);
        // Channels decide more than layout: OpenAL places mono sounds in space but plays stereo
        // ones without distance or direction.
        ALenum format = clip->Channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        alBufferData(id, format, clip->Samples().data(),
                     static_cast<ALsizei>(clip->Samples().size() * sizeof(int16_t)),
                     clip->SampleRate());
        // A refusal is not remembered, so the next request for this clip tries again.
        if (alGetError() != AL_NO_ERROR) {
            log::Warning("Sound '", clip->Name(), "' could not be handed to the sound device");
            alDeleteBuffers(1, &id);
            return 0;
        }
        buffers[clip.get()] = {clip, id};
        return id;
    }

    // Frees buffers whose clips are gone; no source can still hold them.
    void ForgetDeadClips() {
        for (auto it = buffers.begin(); it != buffers.end();) {
            if (it->second.clip.expired()) {
                alDeleteBuffers(1, &it->second.id);
                it = buffers.erase(it);
            } else {
                ++it;
            }
        }
    }
};

// One OpenAL voice. The play state is read from OpenAL each time, so a clip that runs out is
// noticed without any update call; only a start time chosen while not playing is kept here, in
// startAt_.
class OpenAlSource final : public AudioSource {
  public:
    OpenAlSource(std::shared_ptr<Context> context, ALuint id)
        : context_(std::move(context)), id_(id) {
        // Relative to the listener with no offset: the sound is heard without fading by distance
        // until ApplyPosition places it in the world.
        alSourcei(id_, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(id_, AL_POSITION, 0, 0, 0);
        // With the clamped inverse model and OpenAL's default rolloff of 1, the gain at 200 m is
        // 100 / (100 + (200 - 100)) = 0.5.
        alSourcef(id_, AL_REFERENCE_DISTANCE, kReferenceDistance);
    }
    ~OpenAlSource() override {
        alSourceStop(id_);
        // OpenAL refuses to delete a buffer that is still attached to a source, so it is detached
        // here for the Context to free later.
        alSourcei(id_, AL_BUFFER, 0);
        alDeleteSources(1, &id_);
    }

    void Play() override {
        if (!clip_ || buffer_ == 0) return;
        alSourcePlay(id_);
        // Applied after the start, as a jump. With startAt_ at 0 a paused source resumes at its
        // place and a playing one restarts. The value serves one Play and is then cleared.
        if (startAt_ > 0) alSourcef(id_, AL_SEC_OFFSET, static_cast<float>(startAt_));
        startAt_ = 0;
    }
    void Stop() override {
        alSourceStop(id_);
        alSourceRewind(id_);
        startAt_ = 0;
    }
    void Pause() override {
        if (IsPlaying()) alSourcePause(id_);
    }
    bool IsPlaying() const override {
        ALint state = 0;
        alGetSourcei(id_, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }
    double Time() const override {
        ALint state = 0;
        alGetSourcei(id_, AL_SOURCE_STATE, &state);
        // A paused source keeps its place; a stopped one starts where SetTime put it.
        if (state != AL_PLAYING && state != AL_PAUSED) return startAt_;
        ALfloat seconds = 0;
        alGetSourcef(id_, AL_SEC_OFFSET, &seconds);
        return seconds;
    }
    void SetTime(double seconds) override {
        // A NaN would pass through clamp unchanged, so it is turned away first.
        if (!clip_ || !std::isfinite(seconds)) return;
        seconds = std::clamp(seconds, 0.0, clip_->LengthSeconds());
        // A playing source jumps at once; otherwise the time waits in startAt_ for the next Play.
        if (IsPlaying()) {
            alSourcef(id_, AL_SEC_OFFSET, static_cast<float>(seconds));
        } else {
            startAt_ = seconds;
        }
    }

  protected:
    void ApplyClip() override {
        // Buffer 0 detaches the old sound and makes Play do nothing. OpenAL accepts a change of
        // buffer only while the source is neither playing nor paused.
        buffer_ = clip_ ? context_->BufferFor(clip_) : 0;
        alSourcei(id_, AL_BUFFER, static_cast<ALint>(buffer_));
    }
    void ApplyVolume() override { alSourcef(id_, AL_GAIN, volume_); }
    void ApplyPitch() override { alSourcef(id_, AL_PITCH, pitch_); }
    void ApplyLoop() override { alSourcei(id_, AL_LOOPING, loop_ ? AL_TRUE : AL_FALSE); }
    void ApplyPosition(bool positioned, float x, float y, float z) override {
        alSourcei(id_, AL_SOURCE_RELATIVE, positioned ? AL_FALSE : AL_TRUE);
        alSource3f(id_, AL_POSITION, x, y, z);
    }

  private:
    std::shared_ptr<Context> context_;
    ALuint id_;
    ALuint buffer_ = 0;
    double startAt_ = 0;
};

// Hands out voices that share its Context, so they may outlive the device. When OpenAL has no
// voice left, the source comes from spare_, a silent device that needs Update to keep its time
// running.
class OpenAlDevice : public AudioDevice {
  public:
    OpenAlDevice(std::shared_ptr<Context> context, std::string name)
        : context_(std::move(context)), name_(std::move(name)) {}

    bool IsSilent() const override { return false; }
    std::string Name() const override { return name_; }

    std::unique_ptr<AudioSource> CreateSource() override {
        alGetError();
        ALuint id = 0;
        alGenSources(1, &id);
        if (alGetError() != AL_NO_ERROR) {
            // The device has run out of voices: this one stays quiet rather than failing.
            if (!warnedNoVoices_) log::Warning("Sound device has no free voices; a sound is mute");
            warnedNoVoices_ = true;
            // This source stays mute for its whole life, even if a voice is freed later, but its
            // clip still advances and ends.
            return spare_->CreateSource();
        }
        return std::make_unique<OpenAlSource>(context_, id);
    }
    void SetListenerPosition(float x, float y, float z) override {
        // A position with a NaN or infinity is dropped and the listener stays where it was.
        if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z)) {
            alListener3f(AL_POSITION, x, y, z);
        }
    }
    void Update(double frameSeconds) override {
        spare_->Update(frameSeconds);
        // The sweep walks the whole map, so it runs once in 600 updates, about every ten seconds
        // at 60 frames a second.
        if (++frames_ % 600 == 0) context_->ForgetDeadClips();
    }

  protected:
    void ApplyListenerVolume() override { alListenerf(AL_GAIN, listenerVolume_); }

    std::shared_ptr<Context> context_;
    std::string name_;
    std::unique_ptr<AudioDevice> spare_ = MakeSilentDevice();
    bool warnedNoVoices_ = false;
    long frames_ = 0;
};

// Renders the mix on the game's clock instead of a sound card's: Update(frameSeconds) asks the
// mixer for exactly that much sound, so frame n of a run is heard at n frame times.
class CaptureDevice final : public OpenAlDevice {
  public:
    using RenderFn = void(ALC_APIENTRY*)(ALCdevice*, ALCvoid*, ALCsizei);
    CaptureDevice(std::shared_ptr<Context> context, RenderFn render, std::string path)
        : OpenAlDevice(std::move(context), "capture:" + path),
          render_(render),
          path_(std::move(path)) {}
    // The file is written only here, so the recording does not exist on disk until the device is
    // destroyed.
    ~CaptureDevice() override { Write(); }

    void Update(double frameSeconds) override {
        OpenAlDevice::Update(frameSeconds);
        if (!std::isfinite(frameSeconds) || frameSeconds <= 0) return;
        seconds_ += frameSeconds;
        // Rounded, so frame times that are not whole samples neither drift nor drop one.
        const long long due = std::llround(seconds_ * kCaptureRate);
        // The difference of two running totals, so rounding errors do not add up. At 44100 Hz,
        // frames of 0.0001 s (4.41 samples) would give totals of 4, 9 and 13, and so renders of 4,
        // 5 and 4.
        const long long frames = due - rendered_;
        // A frame too short to fill a sample renders nothing; its time stays in seconds_ and
        // counts later.
        if (frames <= 0) return;
        const size_t at = samples_.size();
        // Two values per stereo frame: 800 frames add 1600. The resize may move the storage, so
        // the write pointer is taken after it.
        samples_.resize(at + static_cast<size_t>(frames) * 2);
        render_(context_->device, samples_.data() + at, static_cast<ALCsizei>(frames));
        rendered_ = due;
    }

  private:
    void Write() {
        auto clip = AudioClip::FromSamples("capture", kCaptureRate, 2, std::move(samples_));
        // Called from the destructor, so there is no caller to report to and a failure is only
        // logged.
        if (!clip || !clip->SaveWav(path_))
            log::Error("The recorded sound cannot be written to ", path_);
    }

    RenderFn render_;
    std::string path_;
    double seconds_ = 0;
    long long rendered_ = 0;
    // The whole recording is held in memory, left and right interleaved, until Write moves it out.
    std::vector<int16_t> samples_;
};

}  // namespace

std::unique_ptr<AudioDevice> MakeOpenAlCaptureDevice(const std::string& path, std::string& reason) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        reason = "the OpenAL library has no loopback rendering";
        return nullptr;
    }
    // Loopback is an extension, so its functions are looked up at run time and may be null.
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
        alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !render) {
        reason = "the OpenAL library has no loopback rendering";
        return nullptr;
    }
    auto context = std::make_shared<Context>();
    context->device = open(nullptr);
    if (!context->device) {
        reason = "no loopback device could be opened";
        return nullptr;
    }
    // Name and value pairs ended by 0. They fix the output as 16-bit stereo at kCaptureRate, which
    // the buffer sizes in Update and the header values in Write rely on.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_SHORT_SOFT,
                                 ALC_FREQUENCY,
                                 AudioDevice::kCaptureRate,
                                 0};
    context->context = alcCreateContext(context->device, attributes);
    // The al calls act on the current context, so this must succeed before the distance model is
    // set or a source is made.
    if (!context->context || !alcMakeContextCurrent(context->context)) {
        reason = "the loopback device refused a context";
        return nullptr;
    }
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    return std::make_unique<CaptureDevice>(context, render, path);
}

std::unique_ptr<AudioDevice> MakeOpenAlDevice(std::string& reason) {
    auto context = std::make_shared<Context>();
    context->device = alcOpenDevice(nullptr);
    if (!context->device) {
        reason = "no sound device could be opened";
        return nullptr;
    }
    context->context = alcCreateContext(context->device, nullptr);
    if (!context->context || !alcMakeContextCurrent(context->context)) {
        reason = "the sound device refused a context";
        return nullptr;
    }
    // The name may be null, and a std::string cannot be built from null, hence the fallback below.
    const ALCchar* name = alcGetString(context->device, ALC_DEVICE_SPECIFIER);
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    return std::make_unique<OpenAlDevice>(context, name ? name : "OpenAL");
}

}  // namespace apo::audio::detail
