// apoapsis-sim design check FILE: reads a design as the build scene does and sums it up.

#include <ostream>

#include "design/design_check.h"
#include "design/part_catalogue.h"
#include "sim_command.h"

namespace {

// Loads the part catalogue, checks one design file against it and prints the findings as indented
// JSON. Bad usage returns 2; a failed load or check returns 1, with the reason on the error
// stream.
int RunDesign(const apo::sim::Args& args, std::ostream& out, std::ostream& err) {
    apo::sim::ArgReader reader(args);
    const auto words = reader.Positional({"--content-dir"});
    // The subcommand is itself a positional word, so "check ship.json" counts as two. Testing the
    // size first keeps words[0] from being read when the list is empty.
    if (words.size() != 2 || words[0] != "check") {
        err << "apoapsis-sim design: usage: design check FILE [--content-dir DIR]\n";
        return 2;
    }
    std::string error;
    auto catalogue =
        apo::design::PartCatalogue::LoadContent(reader.Value("--content-dir").value_or(""), &error);
    if (!catalogue) {
        err << "apoapsis-sim design: " << error << "\n";
        return 1;
    }
    auto check = apo::design::CheckDesignFile(words[1], *catalogue, &error);
    if (!check) {
        err << "apoapsis-sim design: " << error << "\n";
        return 1;
    }
    out << apo::json::Dump(check->ToJson(), 2) << "\n";
    return 0;
}

}  // namespace

APO_SIM_COMMAND("design",
                "check FILE [--content-dir DIR]  a design's parts, mass, overlaps and bounds",
                RunDesign);
