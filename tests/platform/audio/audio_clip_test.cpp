/*
 * Feeds AudioClip with WAV files built by hand, with damaged ones and with raw samples, and checks
 * what it reads, refuses and writes back. WavBuilder collects chunks, and Riff puts the outer
 * header in front of them, so it is called once the chunks are complete. Whatever the input depth,
 * samples come out as interleaved 16-bit values. A refusal is a null clip, not an exception.
 */
#include "platform/audio/audio_clip.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace apo::audio {
namespace {

// A WAV file written byte by byte from the format's layout, independent of ToWav.
struct WavBuilder {
    // Holds the chunks so far, without the RIFF header; inside Format it holds the body of a "fmt
    // " chunk.
    std::string bytes;
    void U32(uint32_t v) {
        // Low byte first: 8000 is 0x1F40 and is stored as 40 1F 00 00.
        for (int i = 0; i < 4; ++i) bytes.push_back(char(v >> (8 * i)));
    }
    void U16(uint16_t v) {
        bytes.push_back(char(v));
        bytes.push_back(char(v >> 8));
    }
    void Chunk(const char* id, const std::string& body) {
        bytes += id;
        U32(uint32_t(body.size()));
        bytes += body;
        // The size field keeps the real length and the padding byte is not counted: "odd" has size
        // 3 but takes 4 bytes, so the next chunk starts at an even offset.
        if (body.size() % 2) bytes.push_back('\0');
    }
    static std::string Format(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits) {
        WavBuilder b;
        b.U16(format);
        b.U16(channels);
        b.U32(rate);
        // Bytes per second, then bytes per frame: 8-bit stereo at 8000 Hz gives 16000 and 2.
        b.U32(rate * channels * bits / 8);
        b.U16(uint16_t(channels * bits / 8));
        b.U16(bits);
        return b.bytes;
    }
    std::string Riff() const {
        WavBuilder out;
        out.bytes = "RIFF";
        // Counts the 4 bytes of "WAVE" and the chunks, but not "RIFF" or this field itself.
        out.U32(uint32_t(4 + bytes.size()));
        return out.bytes + "WAVE" + bytes;
    }
};

TEST(AudioClipTest, ReadsPcmWavAsTheFormatLaysItOut) {
    // 8-bit unsigned stereo, after an odd-sized chunk that must be skipped with its padding.
    WavBuilder b;
    b.Chunk("LIST", "odd");
    b.Chunk("fmt ", WavBuilder::Format(1, 2, 8000, 8));
    b.Chunk("data", std::string("\x80\xFF\x00\x40", 4));
    auto clip = AudioClip::ParseWav(b.Riff(), "test");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Channels(), 2);
    EXPECT_EQ(clip->SampleRate(), 8000);
    // 8-bit samples are centred on 128 and scaled by 256: 0x80 becomes 0, 0xFF becomes 127 * 256,
    // 0x00 becomes -128 * 256, and 0x40, which is 64, becomes -64 * 256.
    EXPECT_EQ(clip->Samples(), (std::vector<int16_t>{0, 127 * 256, -128 * 256, -64 * 256}));
    // Four samples in two channels are two frames, and length is counted in frames.
    EXPECT_DOUBLE_EQ(clip->LengthSeconds(), 2.0 / 8000);

    WavBuilder mono;
    mono.Chunk("fmt ", WavBuilder::Format(1, 1, 44100, 16));
    // Signed and low byte first: 01 00 is 1, FF FF is -1 and 00 80 is -32768. The explicit length
    // keeps the zero bytes from ending the string.
    mono.Chunk("data", std::string("\x01\x00\xFF\xFF\x00\x80", 6));
    clip = AudioClip::ParseWav(mono.Riff(), "mono");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Samples(), (std::vector<int16_t>{1, -1, -32768}));
}

TEST(AudioClipTest, DamagedOrForeignFilesAreRefusedNotCrashedOn) {
    WavBuilder goodFormat;
    goodFormat.Chunk("fmt ", WavBuilder::Format(1, 1, 22050, 16));
    struct Case {
        const char* name;
        std::string bytes;
    };
    auto withData = [](std::string format, std::string data) {
        WavBuilder b;
        b.Chunk("fmt ", format);
        b.Chunk("data", data);
        return b.Riff();
    };
    // The data header is added after Riff has fixed the outer size, so the outer size does not
    // cover it either.
    std::string overlong = goodFormat.Riff();
    overlong += "data";
    overlong += std::string("\xFF\xFF\xFF\x7F", 4);  // claims 2 GB that are not there
    // The six-channel row carries one whole frame, 6 * 2 = 12 bytes, so its length gives no other
    // reason to refuse it; the 3 bytes of the 24-bit row do the same.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"not riff", "RIFX0000WAVEfmt "},
        {"header only", "RIFF\x04\0\0\0WAVE"},
        {"no data chunk", goodFormat.Riff()},
        {"data longer than the file", overlong},
        {"compressed", withData(WavBuilder::Format(2, 1, 22050, 16), "ab")},
        {"24-bit", withData(WavBuilder::Format(1, 1, 22050, 24), "abc")},
        {"six channels", withData(WavBuilder::Format(1, 6, 22050, 16), std::string(12, 'a'))},
        {"zero channels", withData(WavBuilder::Format(1, 0, 22050, 16), "ab")},
        {"absurd rate", withData(WavBuilder::Format(1, 1, 4000000000u, 16), "ab")},
        {"short format", withData("abc", "ab")},
    };
    for (const auto& c : cases) EXPECT_EQ(AudioClip::ParseWav(c.bytes, c.name), nullptr) << c.name;
    EXPECT_EQ(AudioClip::LoadWav("/no/such/file.wav"), nullptr);
}

TEST(AudioClipTest, WavFilesRoundTrip) {
    std::vector<int16_t> samples;
    // Steps of 65 run from -32768 up to 32232. The extra 32767 reaches the top of the range and
    // makes 1002 samples, an even count as stereo needs.
    for (int i = 0; i < 1001; ++i) samples.push_back(int16_t(i * 65 - 32768));
    samples.push_back(32767);
    auto clip = AudioClip::FromSamples("ramp", 11025, 2, samples);
    ASSERT_NE(clip, nullptr);
    auto path = std::filesystem::path(::testing::TempDir()) / "apo_audio_roundtrip.wav";
    ASSERT_TRUE(clip->SaveWav(path.string()));
    auto loaded = AudioClip::LoadWav(path.string());
    std::filesystem::remove(path);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Samples(), samples);
    EXPECT_EQ(loaded->Channels(), 2);
    EXPECT_EQ(loaded->SampleRate(), 11025);
    // Comparing the bytes also covers header fields that the getters do not show.
    EXPECT_EQ(loaded->ToWav(), clip->ToWav());
}

TEST(AudioClipTest, ImpossibleSampleSetsAreRefused) {
    // Three samples cannot be split into frames of two.
    EXPECT_EQ(AudioClip::FromSamples("odd stereo", 22050, 2, {1, 2, 3}), nullptr);
    EXPECT_EQ(AudioClip::FromSamples("no channels", 22050, 0, {}), nullptr);
    EXPECT_EQ(AudioClip::FromSamples("slow", 10, 1, {1}), nullptr);
    // A clip without samples is valid as long as its rate and channel count are.
    EXPECT_NE(AudioClip::FromSamples("empty", 22050, 1, {}), nullptr);
}

}  // namespace
}  // namespace apo::audio
