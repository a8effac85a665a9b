/*
 * Looks sounds up by name and remembers the outcome. Get tries the cache, then a WAV file in the
 * sounds folder, then the synthesiser, so a file overrides the built-in sound of the same name.
 */
#include "platform/audio/clip_library.h"

#include <filesystem>

#include "platform/audio/clip_synth.h"
#include "platform/log/log.h"

namespace apo::audio {

ClipLibrary::ClipLibrary(std::string contentDir) {
    if (contentDir.empty()) contentDir = APOAPSIS_CONTENT_DIR;
    soundsDir_ = (std::filesystem::path(contentDir) / "sounds").string();
}

// Keep in step with synth::ByName, which has its own list of the same names.
const std::vector<std::string>& ClipLibrary::BuiltInNames() {
    static const std::vector<std::string> names = {"engine",      "rcs",         "click",
                                                   "separation",  "parachute",   "crash",
                                                   "music_orbit", "music_drift", "music_dawn"};
    return names;
}

bool ClipLibrary::IsValidName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

ClipPtr ClipLibrary::Get(std::string_view name) {
    auto it = cache_.find(name);
    if (it != cache_.end()) return it->second;
    ClipPtr clip;
    if (!IsValidName(name)) {
        log::Warning("Sound name '", name, "' refused: only letters, digits, '-' and '_'");
    } else {
        auto file = std::filesystem::path(soundsDir_) / (std::string(name) + ".wav");
        // With an error code, a missing folder counts as "no file" instead of throwing.
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) clip = AudioClip::LoadWav(file.string());
        // Also reached when a file exists but could not be loaded, so a damaged replacement falls
        // back to the built-in sound.
        if (!clip) clip = synth::ByName(name);
        if (!clip) log::Warning("No sound named '", name, "'");
    }
    // Failures are cached as nullptr too. That keeps the warning to one per name, but a file added
    // later is not noticed by this library.
    cache_.emplace(std::string(name), clip);
    return clip;
}

}  // namespace apo::audio
