// apoapsis-sim orbit: builds a chain of conics from a state and moves a craft on rails
// through the sample times, printing the conics built and the state at each sample.

#include <algorithm>
#include <ostream>

#include "orbits/orbit.h"
#include "orbits/orbit_json.h"
#include "orbits/rails_follower.h"
#include "orbits/solar_system.h"
#include "sim_command.h"

namespace {

using apo::json::Json;
using apo::sim::ArgReader;

constexpr const char* kUsage =
    "--body NAME --pos X,Y --vel VX,VY [--time T0] --at T1,T2,... [--content-dir DIR]  "
    "conics and on-rails states (m, m/s, relative to the body in use) as JSON";
constexpr std::size_t kMaxSamples = 100000;

// Returns the bad-argument status, so a check can report and leave in one statement.
int Bad(std::ostream& err, const std::string& text) {
    err << "apoapsis-sim orbit: " << text << " (usage: orbit " << kUsage << ")\n";
    return 2;
}

// Keeps x and y only; the z component is not printed.
Json Pair(const apo::orbits::Double3& v) {
    return Json::array({apo::orbits::JsonNumber(v.x), apo::orbits::JsonNumber(v.y)});
}

int RunOrbit(const apo::sim::Args& args, std::ostream& out, std::ostream& err) {
    ArgReader reader(args);
    const std::vector<std::string> options{"--body", "--pos", "--vel",
                                           "--time", "--at",  "--content-dir"};
    if (!reader.Positional(options).empty()) return Bad(err, "unexpected argument");
    // With bare words ruled out above, this walk over the even positions proves that the arguments
    // are strict name and value pairs. For "--body NAME --pos", i = 2 finds a known name but no
    // fourth argument, so --pos is reported as lacking its value.
    for (std::size_t i = 0; i < args.size(); i += 2) {
        if (std::find(options.begin(), options.end(), args[i]) == options.end())
            return Bad(err, "unknown option '" + args[i] + "'");
        if (i + 1 >= args.size()) return Bad(err, args[i] + " needs a value");
    }
    auto name = reader.Value("--body");
    if (!name) return Bad(err, "--body is required");
    auto pos = reader.Value("--pos") ? ArgReader::NumberList(*reader.Value("--pos")) : std::nullopt;
    auto vel = reader.Value("--vel") ? ArgReader::NumberList(*reader.Value("--vel")) : std::nullopt;
    // A missing option, an unreadable number and a wrong count all end here, so the indexing of
    // [0] and [1] further down stays in range.
    if (!pos || pos->size() != 2) return Bad(err, "--pos must be two finite numbers X,Y");
    if (!vel || vel->size() != 2) return Bad(err, "--vel must be two finite numbers VX,VY");
    double t0 = 0;
    if (auto text = reader.Value("--time")) {
        auto value = ArgReader::Number(*text);
        if (!value) return Bad(err, "--time must be a finite number");
        t0 = *value;
    }
    auto at = reader.Value("--at") ? ArgReader::NumberList(*reader.Value("--at")) : std::nullopt;
    if (!at) return Bad(err, "--at must be a list of finite times T1,T2,...");
    if (at->size() > kMaxSamples) return Bad(err, "at most 100000 sample times");
    // The craft is advanced through the samples in list order, so times may not go back or start
    // before t0. Equal times pass: with --time 10, the list 10,10,20 is accepted and 10,20,15 is
    // refused.
    for (std::size_t i = 0; i < at->size(); ++i) {
        if ((*at)[i] < t0) return Bad(err, "sample times must not be before --time");
        if (i > 0 && (*at)[i] < (*at)[i - 1]) return Bad(err, "sample times must increase");
    }

    std::string error;
    auto system = apo::orbits::SolarSystem::LoadFile(
        apo::orbits::SolarSystem::FilePath(reader.Value("--content-dir").value_or("")), &error);
    // Content that cannot be loaded gives status 1 without the usage text, since the arguments
    // themselves were well formed.
    if (!system) {
        err << "apoapsis-sim orbit: " << error << "\n";
        return 1;
    }
    const apo::orbits::CelestialBodyData* body = system->Find(*name);
    if (body == nullptr) return Bad(err, "no body named '" + *name + "'");

    apo::orbits::Double3 p((*pos)[0], (*pos)[1]), v((*vel)[0], (*vel)[1]);
    apo::orbits::RailsFollower craft(apo::orbits::Orbit::CalculateOrbits(p, v, body, t0), t0);
    // This is a note, not a failure: the loop below stops at once, samples stays an empty array,
    // and the JSON is still printed with status 0.
    if (craft.empty())
        err << "apoapsis-sim orbit: the state has no angular momentum; no conic to follow\n";

    Json samples = Json::array();
    for (double t : *at) {
        if (craft.empty()) break;
        craft.AdvanceTo(t);
        // Fetched again after each advance, because the craft may have moved on to another conic.
        // Position and velocity are relative to that conic's planet, which is why each sample
        // names its planet.
        apo::orbits::Orbit& conic = craft.current();
        Json s;
        s["t"] = t;
        s["planet"] = conic.planet->bodyName;
        s["pos"] = Pair(conic.GetPosOut(t));
        s["vel"] = Pair(conic.GetVelOut(t));
        samples.push_back(std::move(s));
    }
    Json chain = Json::array();
    // Collected after the sampling loop, so the chain is the one the follower holds once it has
    // reached the last sample time.
    for (const apo::orbits::Orbit* conic : craft.AllConics())
        chain.push_back(apo::orbits::ConicJson(*conic));
    Json result;
    result["chain"] = std::move(chain);
    result["samples"] = std::move(samples);
    out << apo::json::Dump(result) << "\n";
    return 0;
}

}  // namespace

APO_SIM_COMMAND("orbit", kUsage, RunOrbit);
