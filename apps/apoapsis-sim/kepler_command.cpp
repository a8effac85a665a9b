// apoapsis-sim kepler: solves Kepler's equation for the anomaly with the game's solver.

#include <cmath>
#include <iostream>
#include <sstream>
#include <string>

#include "orbits/kepler.h"
#include "orbits/orbit_json.h"
#include "sim_command.h"

namespace {

using apo::json::Json;
using apo::sim::ArgReader;

// Feeds an eccentricity and a mean anomaly to the game's Kepler solver and prints the anomaly with
// its residual, the amount by which the answer misses the equation. RunKepler takes one pair from
// --e and --M or, when neither is given, a pair per line from standard input. Both ways check the
// numbers and then go through Solve.
constexpr const char* kUsage =
    "[--e E --M M]  {\"e\",\"M\",\"E\",\"residual\"} as JSON (E the eccentric or hyperbolic "
    "anomaly); without --e/--M reads lines \"e M\" (eccentricity, mean anomaly) from standard "
    "input and prints one object per line; a bad line is reported on stderr and skipped, and "
    "the exit status is then 2 at the end";

Json Solve(double e, double M) {
    double E = apo::orbits::Kepler::GetEccentricAnomaly(M, e);
    double residual = 0;
    // The equation depends on the conic: an ellipse below 1, a hyperbola above, a parabola at
    // exactly 1. For the parabola E = 1 solves M = 4/3, since 1 + 1/3 - 4/3 = 0.
    if (e < 1)
        residual = E - e * std::sin(E) - M;
    else if (e > 1)
        residual = e * std::sinh(E) - E - M;
    else
        residual = E + E * E * E / 3 - M;
    Json o;
    o["e"] = e;
    o["M"] = M;
    o["E"] = apo::orbits::JsonNumber(E);
    o["residual"] = apo::orbits::JsonNumber(residual);
    return o;
}

// Eccentricities the solver is meant for: finite and not negative.
bool UsableE(double e) {
    return std::isfinite(e) && e >= 0;
}

int RunKepler(const apo::sim::Args& args, std::ostream& out, std::ostream& err) {
    ArgReader reader(args);
    if (!reader.Positional({"--e", "--M"}).empty()) {
        err << "apoapsis-sim kepler: unexpected argument (usage: kepler " << kUsage << ")\n";
        return 2;
    }
    auto eText = reader.Value("--e"), mText = reader.Value("--M");
    // One option without the other is an error, not a switch to standard input.
    if (eText || mText) {
        auto e = eText ? ArgReader::Number(*eText) : std::nullopt;
        auto M = mText ? ArgReader::Number(*mText) : std::nullopt;
        if (!e || !M || !UsableE(*e)) {
            err << "apoapsis-sim kepler: --e (finite, >= 0) and --M (finite) are both needed\n";
            return 2;
        }
        out << apo::json::Dump(Solve(*e, *M)) << "\n";
        return 0;
    }
    int status = 0;
    std::string line;
    // Blank lines are skipped but still counted, so the number in a message matches the line of
    // the input.
    for (long number = 1; std::getline(std::cin, line); ++number) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        std::istringstream words(line);
        std::string a, b, extra;
        words >> a >> b;
        auto e = ArgReader::Number(a);
        auto M = ArgReader::Number(b);
        // The try for a third word comes last: "0.5 1 x" is refused although its first two words
        // are fine.
        if (!e || !M || !UsableE(*e) || (words >> extra)) {
            err << "apoapsis-sim kepler: line " << number << ": expected \"e M\" (two finite "
                << "numbers, e >= 0)\n";
            status = 2;
            continue;
        }
        out << apo::json::Dump(Solve(*e, *M)) << "\n";
    }
    return status;
}

}  // namespace

APO_SIM_COMMAND("kepler", kUsage, RunKepler);
