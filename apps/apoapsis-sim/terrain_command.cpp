// apoapsis-sim terrain: surface heights of a body as JSON, or a picture of it.

#include <fstream>
#include <ostream>

#include "orbits/solar_system.h"
#include "platform/image/png_writer.h"
#include "platform/json/json.h"
#include "sim_command.h"
#include "terrain/terrain_catalogue.h"
#include "terrain_picture.h"

namespace {

constexpr const char* kUsage =
    "--body NAME (--angles A1,A2,... | --png FILE) [--content-dir DIR]  surface heights (m above "
    "the radius) at angles in degrees as JSON, or a picture of the planet and a close-up";

int RunTerrain(const apo::sim::Args& args, std::ostream& out, std::ostream& err) {
    apo::sim::ArgReader reader(args);
    const auto extra = reader.Positional({"--body", "--angles", "--png", "--content-dir"});
    const auto bodyName = reader.Value("--body");
    const auto angles = reader.Value("--angles");
    const auto png = reader.Value("--png");
    // At least one of --angles and --png must be given, and both together are allowed.
    if (!extra.empty() || !bodyName || (!angles && !png)) {
        err << "apoapsis-sim terrain: usage: terrain " << kUsage << "\n";
        return 2;
    }
    std::optional<std::vector<double>> list;
    if (angles) {
        // The list is parsed and limited before any content is loaded, so bad arguments cost no
        // work. Later code tests list, not angles, to tell whether heights were asked for.
        list = apo::sim::ArgReader::NumberList(*angles);
        if (!list || list->empty()) {
            err << "apoapsis-sim terrain: --angles must be finite numbers separated by commas\n";
            return 2;
        }
        if (list->size() > 100000) {
            err << "apoapsis-sim terrain: at most 100000 angles at a time\n";
            return 2;
        }
    }
    if (png && png->empty()) {
        err << "apoapsis-sim terrain: --png needs a file name\n";
        return 2;
    }

    const std::string contentDir = reader.Value("--content-dir").value_or("");
    std::string error;
    auto system =
        apo::orbits::SolarSystem::LoadFile(apo::orbits::SolarSystem::FilePath(contentDir), &error);
    if (!system) {
        err << "apoapsis-sim terrain: " << error << "\n";
        return 1;
    }
    const apo::orbits::CelestialBodyData* body = system->Find(*bodyName);
    // An unknown body gives status 1 here, as input that could not be used, and no usage text.
    if (!body) {
        err << "apoapsis-sim terrain: no body named \"" << *bodyName << "\"\n";
        return 1;
    }
    auto catalogue = apo::terrain::TerrainCatalogue::Load(*system, contentDir, body->bodyName);
    const apo::terrain::BodyTerrain* terrain = catalogue->Find(body);
    // Only problems recorded for the chosen body stop the run; those of other bodies are passed
    // over. This has to come before the terrain is sampled or drawn.
    for (const auto& p : catalogue->Problems()) {
        if (p.bodyName == body->bodyName) {
            err << "apoapsis-sim terrain: " << p.text << "\n";
            return 1;
        }
    }

    if (list) {
        apo::json::Json heights = apo::json::Json::array();
        // One entry per requested angle, in the order given and with repeats kept. The angle is
        // echoed as typed, without being wrapped into one turn.
        for (double a : *list) {
            apo::json::Json entry = apo::json::Json::object();
            entry["angle"] = a;
            entry["height"] = terrain->GetTerrainSampleAtAngle(a);
            heights.push_back(entry);
        }
        apo::json::Json doc = apo::json::Json::object();
        doc["body"] = body->bodyName;
        doc["radius"] = body->radius;
        doc["heights"] = heights;
        out << apo::json::Dump(doc, 2) << "\n";
    }
    // When both options are given, the heights have already been printed by now, so a failure
    // below still leaves them on the output along with status 1.
    if (png) {
        // Find out at once if the file cannot be written, before drawing.
        if (!std::ofstream(*png, std::ios::binary)) {
            err << "apoapsis-sim terrain: cannot write " << *png << "\n";
            return 1;
        }
        apo::terrain::PictureInfo info;
        const auto picture = apo::terrain::DrawTerrainPicture(*body, *terrain, {}, &info);
        if (!apo::image::WritePng(*png, picture, &error)) {
            err << "apoapsis-sim terrain: " << error << "\n";
            return 1;
        }
        // The picture's details are printed only when no heights were, which keeps the output a
        // single JSON document.
        if (!list) {
            apo::json::Json doc = apo::json::Json::object();
            doc["body"] = body->bodyName;
            doc["png"] = *png;
            doc["closeUpAngle"] = info.closeUpAngleDeg;
            doc["colliderChunks"] = info.colliderChunks;
            out << apo::json::Dump(doc, 2) << "\n";
        }
    }
    return 0;
}

}  // namespace

APO_SIM_COMMAND("terrain", kUsage, RunTerrain);
