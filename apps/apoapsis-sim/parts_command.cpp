// apoapsis-sim parts: the part catalogue as loaded and checked by the game.

#include <ostream>

#include "design/part_catalogue.h"
#include "design/part_summary.h"
#include "sim_command.h"

namespace {

int RunParts(const apo::sim::Args& args, std::ostream& out, std::ostream& err) {
    apo::sim::ArgReader reader(args);
    // Only --content-dir is declared as taking a value, so a bare word anywhere else ends the run
    // with status 2 before any content is loaded.
    if (!reader.Positional({"--content-dir"}).empty()) {
        err << "apoapsis-sim parts: unexpected argument (usage: parts [--content-dir DIR])\n";
        return 2;
    }
    std::string error;
    auto catalogue =
        apo::design::PartCatalogue::LoadContent(reader.Value("--content-dir").value_or(""), &error);
    // A failed load prints the loader's message and gives status 1, leaving standard output empty.
    if (!catalogue) {
        err << "apoapsis-sim parts: " << error << "\n";
        return 1;
    }
    apo::json::Json list = apo::json::Json::array();
    // Entries keep the catalogue's own order.
    for (const auto& part : catalogue->parts()) list.push_back(apo::design::PartSummaryJson(*part));
    out << apo::json::Dump(list, 2) << "\n";
    return 0;
}

}  // namespace

APO_SIM_COMMAND("parts", "[--content-dir DIR]  the part catalogue as a JSON array", RunParts);
