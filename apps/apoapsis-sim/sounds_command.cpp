// apoapsis-sim sounds: the game's sounds with their lengths and peaks, optionally as WAV files.

#include <cmath>
#include <filesystem>
#include <ostream>

#include "platform/audio/clip_library.h"
#include "platform/json/json.h"
#include "sim_command.h"

namespace {

int RunSounds(const apo::sim::Args& args, std::ostream& out, std::ostream& err) {
    apo::sim::ArgReader reader(args);
    if (!reader.Positional({"--content-dir", "--out"}).empty()) {
        err << "apoapsis-sim sounds: unexpected argument (usage: sounds [--content-dir DIR] "
               "[--out DIR])\n";
        return 2;
    }
    auto outDir = reader.Value("--out");
    // The directory is made before any clip is fetched, so a bad path fails early. With the
    // error_code overload a directory that already exists is no error, and failures are reported
    // here instead of thrown.
    if (outDir) {
        std::error_code ec;
        std::filesystem::create_directories(*outDir, ec);
        if (ec) {
            err << "apoapsis-sim sounds: cannot create " << *outDir << ": " << ec.message() << "\n";
            return 1;
        }
    }
    apo::audio::ClipLibrary library(reader.Value("--content-dir").value_or(""));
    apo::json::Json list = apo::json::Json::array();
    for (const auto& name : apo::audio::ClipLibrary::BuiltInNames()) {
        auto clip = library.Get(name);
        // A name without a clip is left out, so the array can be shorter than the list of names.
        if (!clip) continue;
        double peak = 0;
        // Dividing by 32768 maps 16-bit samples to at most 1: -32768 gives 1.0 and 16384 gives
        // 0.5. Samples of all channels count towards the one peak.
        for (int16_t s : clip->Samples()) peak = std::max(peak, std::abs(s / 32768.0));
        apo::json::Json entry = apo::json::Json::object();
        entry["name"] = name;
        entry["seconds"] = clip->LengthSeconds();
        entry["sampleRate"] = clip->SampleRate();
        entry["channels"] = clip->Channels();
        // Keeps three decimals, so 0.70711 is printed as 0.707.
        entry["peak"] = std::round(peak * 1000) / 1000;
        if (outDir) {
            auto file = (std::filesystem::path(*outDir) / (name + ".wav")).string();
            // The first failed write ends the run before the JSON is printed; files written
            // earlier stay on disk.
            if (!clip->SaveWav(file)) {
                err << "apoapsis-sim sounds: cannot write " << file << "\n";
                return 1;
            }
            entry["file"] = file;
        }
        list.push_back(entry);
    }
    out << apo::json::Dump(list, 2) << "\n";
    return 0;
}

}  // namespace

APO_SIM_COMMAND("sounds",
                "[--content-dir DIR] [--out DIR]  the game's sounds (lengths, peaks); "
                "--out writes them as WAV files",
                RunSounds);
