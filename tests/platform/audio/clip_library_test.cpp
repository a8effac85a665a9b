/*
 * Checks how a clip library resolves a name. A readable WAV in the content folder's sounds
 * directory wins over the built-in clip, a damaged one gives way to it, and a malformed or unknown
 * name yields null.
 */
#include "platform/audio/clip_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/audio/clip_synth.h"

namespace apo::audio {
namespace {

namespace fs = std::filesystem;

TEST(ClipLibraryTest, AFileReplacesTheBuiltInAndBadNamesGetNothing) {
    fs::path content = fs::path(::testing::TempDir()) / "apo_clip_library";
    fs::create_directories(content / "sounds");
    // Eighty samples of a constant 7 resemble no synthesized sound, so a match below can only have
    // come from the file.
    auto custom = AudioClip::FromSamples("x", 8000, 1, std::vector<int16_t>(80, 7));
    ASSERT_TRUE(custom->SaveWav((content / "sounds" / "click.wav").string()));
    // A damaged file falls back to the built-in sound.
    { std::ofstream((content / "sounds" / "rcs.wav").string()) << "not a wav"; }
    // A sound outside the folder must not be reachable by name.
    ASSERT_TRUE(custom->SaveWav((content / "secret.wav").string()));

    ClipLibrary library(content.string());
    auto click = library.Get("click");
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click->Samples(), custom->Samples());
    EXPECT_EQ(library.Get("click"), click);  // loaded once
    EXPECT_EQ(library.Get("rcs")->Samples(), synth::RcsPuff()->Samples());
    EXPECT_EQ(library.Get("engine")->Samples(), synth::EngineRumble()->Samples());
    // "../secret" joined to the sounds folder would name the secret.wav saved above, so null means
    // the name itself was refused. "none" is well formed but has neither a file nor a built-in.
    for (const char* bad : {"../secret", "sounds/../../secret", "", "a b", "/etc/passwd", "none"}) {
        EXPECT_EQ(library.Get(bad), nullptr) << bad;
    }
    for (const auto& name : ClipLibrary::BuiltInNames()) EXPECT_NE(library.Get(name), nullptr);
    fs::remove_all(content);
}

}  // namespace
}  // namespace apo::audio
