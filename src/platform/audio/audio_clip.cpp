/*
 * Turns WAV bytes or raw samples into an unchanging clip and back again. LoadWav reads a file into
 * memory and hands it to ParseWav, which converts the sound to 16-bit samples and passes them on
 * to FromSamples. The constructor is called there alone, so the limits on rate, channels and
 * length hold for loaded and generated sounds alike. A refusal at any stage is logged under the
 * sound's name and comes back as nullptr.
 */
#include "platform/audio/audio_clip.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/log/log.h"

namespace apo::audio {

namespace {

// WAV numbers are little-endian. Each byte goes through uint8_t first, otherwise a negative char
// would sign-extend over the higher bits. The caller must have checked that four bytes exist at
// this offset.
uint32_t ReadU32(std::string_view b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
           uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t ReadU16(std::string_view b, size_t at) {
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
}
void PutU16(std::string& out, uint16_t v) {
    out.push_back(char(v & 0xff));
    out.push_back(char(v >> 8));
}

ClipPtr Refuse(const std::string& name, const std::string& why) {
    log::Warning("Sound '", name, "' not loaded: ", why);
    return nullptr;
}

}  // namespace

ClipPtr AudioClip::FromSamples(std::string name, int sampleRate, int channels,
                               std::vector<int16_t> samples) {
    if (channels != 1 && channels != 2) return Refuse(name, "only mono and stereo are played");
    if (sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate) {
        return Refuse(name, "sample rate " + std::to_string(sampleRate) + " Hz is out of range");
    }
    // Comes after the channel check, which keeps the divisor from being zero. An odd count in
    // stereo would leave the last frame without its right channel.
    if (samples.size() % size_t(channels) != 0) return Refuse(name, "samples do not fill frames");
    if (samples.size() / size_t(channels) > kMaxFrames) return Refuse(name, "too long");
    return ClipPtr(new AudioClip(std::move(name), sampleRate, channels, std::move(samples)));
}

ClipPtr AudioClip::LoadWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Refuse(path, "cannot open the file");
    in.seekg(0, std::ios::end);
    auto size = in.tellg();
    // A 16-bit stereo frame takes 4 bytes, so this allows the longest clip plus 4096 bytes for
    // headers and other chunks. tellg gives -1 on failure, which the first test catches before the
    // cast.
    if (size < 0 || size_t(size) > kMaxFrames * 4 + 4096) return Refuse(path, "file too large");
    in.seekg(0);
    std::string bytes(static_cast<size_t>(size), '\0');
    in.read(bytes.data(), size);
    if (!in) return Refuse(path, "cannot read the file");
    return ParseWav(bytes, path);
}

ClipPtr AudioClip::ParseWav(std::string_view b, std::string name) {
    if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") {
        return Refuse(name, "not a WAV file");
    }
    int channels = 0, sampleRate = 0, bits = 0;
    bool haveFormat = false;
    size_t at = 12;
    // Chunks in any order; each is padded to an even length.
    while (at + 8 <= b.size()) {
        std::string_view id = b.substr(at, 4);
        uint64_t size = ReadU32(b, at + 4);
        size_t body = at + 8;
        // Compared with the bytes that remain instead of adding size to body, so a huge size
        // cannot wrap round. The loop condition keeps body within the buffer, so the subtraction
        // cannot go below zero.
        if (size > b.size() - body) return Refuse(name, "chunk runs past the end of the file");
        if (id == "fmt ") {
            if (size < 16) return Refuse(name, "format chunk too short");
            uint16_t format = ReadU16(b, body);
            channels = ReadU16(b, body + 2);
            // A rate too large for int turns negative here and is then refused by the range check
            // in FromSamples.
            sampleRate = static_cast<int>(ReadU32(b, body + 4));
            bits = ReadU16(b, body + 14);
            // Extensible format carries the real one in its sub-format.
            if (format == 0xFFFE && size >= 40) format = ReadU16(b, body + 24);
            if (format != 1) return Refuse(name, "only PCM sound is read");
            if (bits != 8 && bits != 16) {
                return Refuse(name, std::to_string(bits) + "-bit samples are not read");
            }
            haveFormat = true;
        } else if (id == "data") {
            // The conversion below needs the bit depth and channel count, so the format chunk has
            // to have been read by now.
            if (!haveFormat) return Refuse(name, "sound data before its format");
            if (channels != 1 && channels != 2) {
                return Refuse(name, std::to_string(channels) + " channels are not played");
            }
            size_t bytesPerSample = size_t(bits / 8);
            size_t count = size_t(size) / bytesPerSample;
            // Drops an incomplete last frame: 7 stereo samples become 6. FromSamples would
            // otherwise refuse the whole sound.
            count -= count % size_t(channels);
            std::vector<int16_t> samples(count);
            for (size_t i = 0; i < count; ++i) {
                // 8-bit WAV samples are unsigned with silence at 128, so 0 becomes -32768, 128
                // becomes 0 and 255 becomes 32512.
                samples[i] = bits == 16 ? int16_t(ReadU16(b, body + 2 * i))
                                        : int16_t((int(uint8_t(b[body + i])) - 128) << 8);
            }
            return FromSamples(std::move(name), sampleRate, channels, std::move(samples));
        }
        // The size field leaves out the padding byte: a 5-byte chunk takes up 6 bytes, and without
        // the extra step the next id would be read one byte early.
        at = body + size_t(size) + (size & 1);
    }
    return Refuse(name, "no sound data");
}

std::string AudioClip::ToWav() const {
    std::string out;
    uint32_t dataBytes = static_cast<uint32_t>(samples_.size() * 2);
    out.reserve(44 + dataBytes);
    out += "RIFF";
    // Counts what follows this field: 4 bytes of "WAVE", 24 of format chunk and 8 of data header
    // make 36, plus the samples. The kMaxFrames limit keeps the sum well inside 32 bits.
    PutU32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    PutU32(out, 16);
    PutU16(out, 1);
    PutU16(out, static_cast<uint16_t>(channels_));
    PutU32(out, static_cast<uint32_t>(sampleRate_));
    // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
    PutU32(out, static_cast<uint32_t>(sampleRate_ * channels_ * 2));
    PutU16(out, static_cast<uint16_t>(channels_ * 2));
    PutU16(out, 16);
    out += "data";
    PutU32(out, dataBytes);
    for (int16_t s : samples_) PutU16(out, static_cast<uint16_t>(s));
    return out;
}

bool AudioClip::SaveWav(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string bytes = ToWav();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open is caught here too, since the stream stays in its failed state through the
    // write.
    if (!out) log::Warning("Cannot write sound file ", path);
    return static_cast<bool>(out);
}

}  // namespace apo::audio
