// apoapsis-sim assemble FILE: builds a design's vessels as the launch does and prints them.

#include <ostream>

#include "design/build_save.h"
#include "parts/assembly_report.h"
#include "parts/part_database.h"
#include "sim_command.h"

namespace {

// Reads one design file, loads the part database and prints the assembly report as indented JSON.
// The steps share one error text and the first failure ends the command, so standard output gets
// either a whole report or nothing. A wrong number of arguments returns 2, a failed step 1.
int RunAssemble(const apo::sim::Args& args, std::ostream& out, std::ostream& err) {
    apo::sim::ArgReader reader(args);
    const auto words = reader.Positional({"--content-dir"});
    if (words.size() != 1) {
        err << "apoapsis-sim assemble: usage: assemble FILE [--content-dir DIR]\n";
        return 2;
    }
    const std::string& path = words[0];
    std::string error;
    const auto text = apo::design::BuildSave::ReadFile(path, &error);
    if (!text) {
        err << "apoapsis-sim assemble: " << error << "\n";
        return 1;
    }
    auto database =
        apo::parts::PartDatabase::LoadContent(reader.Value("--content-dir").value_or(""), &error);
    if (!database) {
        err << "apoapsis-sim assemble: " << error << "\n";
        return 1;
    }
    // The text and the database are both loaded by now, so a failure here is reported with the
    // design's path.
    auto report = apo::parts::AssembleDesign(*text, *database, &error);
    if (!report) {
        err << "apoapsis-sim assemble: " << path << ": " << error << "\n";
        return 1;
    }
    out << apo::json::Dump(*report, 2) << "\n";
    return 0;
}

}  // namespace

APO_SIM_COMMAND(
    "assemble",
    "FILE [--content-dir DIR]  the vessels a design launches as: parts, mass, centre of "
    "mass, resource groups",
    RunAssemble);
