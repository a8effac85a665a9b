// apoapsis-sim fly FILE: launches a design in the real flight scene ("Game") without a window
// (or, with --save, resumes a saved flight), flies it with an optional scripted pilot (times and
// headings, a gravity turn to orbit, or a powered landing) and a script of the touches and keys
// the game takes, and prints one JSON line of telemetry at the start, once per second of play
// and at the end.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>

#include "design/build_save.h"
#include "flight/ascent_pilot.h"
#include "flight/flight_pilot.h"
#include "flight/flight_readout.h"
#include "flight/flight_world.h"
#include "flight/heading_hold.h"
#include "flight/landing_pilot.h"
#include "flight/vessel_lifecycle.h"
#include "game/ref.h"
#include "game/save_key.h"
#include "game/settings.h"
#include "orbits/orbit.h"
#include "platform/app/run_options.h"
#include "platform/engine/engine.h"
#include "platform/engine/node.h"
#include "platform/engine/scene.h"
#include "platform/input/input.h"
#include "platform/input/scripted_input.h"
#include "platform/json/json.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/render/draw_list.h"
#include "platform/render/renderer.h"
#include "saving/game_saving.h"
#include "scenes/flight_scene/controller.h"
#include "scenes/flight_scene/flight_scene.h"
#include "scenes/register_scenes.h"
#include "sim_command.h"

namespace {

using apo::sim::ArgReader;

// Plays a flight without a window and reports it as lines of JSON. RunFly checks its options,
// hands the design or saved flight over through an in-memory preference store, loads the flight
// scene and steps the engine frame by frame on a virtual clock. Two hooks tie in the automation:
// frameStart feeds scripted input and clears the draw list, and beforeStep lets the chosen pilot
// act. Telemetry reads the same controller and world that the pilots work on.
constexpr double kMaxSeconds = 86400;

struct Shot {
    double seconds = 0;
    std::string path;
};

// Switches on each named cheat as soon as it is read, so "nodrag,foo" has set noDrag by the time
// it fails with bad = "foo". Empty words are passed over, which lets "nodrag,,unbreakable"
// through.
bool ReadCheats(const std::string& list, std::string& bad) {
    std::stringstream in(list);
    std::string word;
    using apo::saving::SettingKey;
    while (std::getline(in, word, ',')) {
        SettingKey key;
        if (word == "nogravity")
            key = SettingKey::noGravity;
        else if (word == "nodrag")
            key = SettingKey::noDrag;
        else if (word == "infinitefuel")
            key = SettingKey::infiniteFuel;
        else if (word == "unbreakable")
            key = SettingKey::unbreakableParts;
        else if (word == "orbitinfo")
            key = SettingKey::orbitInfo;
        else if (word.empty())
            continue;
        else {
            bad = word;
            return false;
        }
        apo::saving::SaveSetting(key, true);
    }
    return true;
}

// Shared by --steer (seconds) and --ascent (heights): "5:10,20:45" gives (5, 10) and (20, 45). The
// first number may not be negative, the angle must lie within 360 degrees either way, and an empty
// text fails. Order is not checked, and pairs read before a bad one stay in out.
bool ReadSteer(const std::string& text, std::vector<std::pair<double, float>>& out) {
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        const auto colon = item.find(':');
        if (colon == std::string::npos) return false;
        auto t = ArgReader::Number(item.substr(0, colon));
        auto deg = ArgReader::Number(item.substr(colon + 1));
        if (!t || !deg || *t < 0 || std::fabs(*deg) > 360) return false;
        out.emplace_back(*t, float(*deg));
    }
    return !out.empty();
}

// Splits at the first colon, so the path may hold more of them: "12.5:out/a:b.png" gives 12.5 and
// "out/a:b.png". A missing path or a negative time fails.
bool ReadShot(const std::string& text, Shot& shot) {
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon + 1 >= text.size()) return false;
    auto t = ArgReader::Number(text.substr(0, colon));
    if (!t || *t < 0) return false;
    shot.seconds = *t;
    shot.path = text.substr(colon + 1);
    return true;
}

// Without a world the object holds only the state, and the orbit fields need a main craft with a
// body, so readers must treat them as optional.
apo::json::Json Telemetry(apo::game::Controller& controller) {
    apo::parts::FlightWorld* world = controller.World();
    apo::json::Json j;
    if (!world) {
        j["state"] = "None";
        return j;
    }
    j = apo::parts::FlightReadout::Of(*world).ToJson();
    j["gameTime"] = apo::json::FloatForJson(std::round(world->globalTime * 1000) / 1000);
    // A negative phase counts as index 0, and an empty table gives a warp of 1.
    j["warp"] = controller.warpSpeeds.empty()
                    ? 1
                    : controller.warpSpeeds[std::size_t(std::max(0, controller.timewarpPhase))];
    if (apo::parts::VesselFlight* main = controller.MainFlight()) {
        const auto* body = main->GetVesselPlanet();
        if (body) {
            apo::orbits::Orbit shape(main->GetGlobalPosition(), main->GetGlobalVelocity(), body);
            // Turns a distance from the body's centre into a height above its radius, to 0.1: with
            // a radius of 600000, 670012.34 becomes 70012.3. An escape orbit has no finite
            // apoapsis and gives null.
            auto height = [&](double r) {
                return std::isfinite(r) ? apo::json::Json(apo::json::FloatForJson(
                                              std::round((r - body->radius) * 10) / 10))
                                        : apo::json::Json(nullptr);
            };
            j["body"] = body->bodyName;
            j["periapsis"] = height(shape.periapsis);
            j["apoapsis"] = height(shape.apoapsis);
            j["eccentricity"] = apo::json::FloatForJson(std::round(shape.eccentricity * 1e4) / 1e4);
        }
    }
    return j;
}

// Returns 2 for arguments it cannot use and 1 when a file, the start of the scene or a picture
// fails. Messages go to err, so out carries telemetry and nothing else.
int RunFly(const apo::sim::Args& args, std::ostream& out, std::ostream& err) {
    const char* usage =
        "apoapsis-sim fly: usage: fly FILE [--seconds S] [--throttle X] [--cheats LIST] "
        "[--stage-at T1,...] [--steer T:DEG,...] [--ascent H:DEG,... [--orbit APO:PERI]] "
        "[--land] [--save GAME.json instead of FILE] [--script FILE] [--screenshot T:PNG]... "
        "[--screen WxH] [--content-dir DIR]\n";
    ArgReader reader(args);
    // Names the options that take a value, so that their values are not counted as files; --land
    // takes none and is left out.
    const auto words = reader.Positional({"--seconds", "--throttle", "--cheats", "--stage-at",
                                          "--steer", "--ascent", "--orbit", "--save", "--script",
                                          "--screenshot", "--screen", "--content-dir"});
    // A saved flight to resume instead of a design to launch.
    const auto savePath = reader.Value("--save");
    // With --save no design file may be named; without it exactly one must be.
    if (words.size() != (savePath ? 0u : 1u)) {
        err << usage;
        return 2;
    }
    double seconds = 30;
    if (auto v = reader.Value("--seconds")) {
        auto n = ArgReader::Number(*v);
        if (!n || *n <= 0 || *n > kMaxSeconds) {
            err << "apoapsis-sim fly: --seconds must be a number above 0 and at most "
                << kMaxSeconds << "\n";
            return 2;
        }
        seconds = *n;
    }
    apo::parts::FlightPilot::Plan plan;
    if (auto v = reader.Value("--throttle")) {
        auto n = ArgReader::Number(*v);
        if (!n || *n < 0 || *n > 1) {
            err << "apoapsis-sim fly: --throttle must be a number from 0 to 1\n";
            return 2;
        }
        plan.throttle = float(*n);
    }
    if (auto v = reader.Value("--stage-at")) {
        auto list = ArgReader::NumberList(*v);
        if (!list || list->empty() ||
            std::any_of(list->begin(), list->end(), [](double t) { return t < 0; })) {
            err << "apoapsis-sim fly: --stage-at must be times in seconds, e.g. 20,45\n";
            return 2;
        }
        plan.stageAt = *list;
    }
    if (auto v = reader.Value("--steer")) {
        if (!ReadSteer(*v, plan.steer)) {
            err << "apoapsis-sim fly: --steer must be TIME:DEGREES pairs, e.g. 5:10,20:45\n";
            return 2;
        }
    }
    // The gravity-turn pilot: headings by height, staging at burn-out, then a circle.
    std::optional<apo::parts::AscentPilot::Plan> ascent;
    if (auto v = reader.Value("--ascent")) {
        // The plan is created first so that ReadSteer can fill its turn list in place. From here
        // on, ascent holding a value is what selects the ascent pilot.
        ascent.emplace();
        if (!ReadSteer(*v, ascent->turn)) {
            err << "apoapsis-sim fly: --ascent must be HEIGHT:DEGREES pairs, e.g. "
                   "1000:5,30000:75\n";
            return 2;
        }
    }
    // Comes after --ascent because it writes into that plan. "70000:60000" passes, while
    // "60000:70000" fails for an apoapsis below the periapsis.
    if (auto v = reader.Value("--orbit")) {
        const auto colon = v->find(':');
        auto apo =
            colon == std::string::npos ? std::nullopt : ArgReader::Number(v->substr(0, colon));
        auto peri =
            colon == std::string::npos ? std::nullopt : ArgReader::Number(v->substr(colon + 1));
        if (!ascent || !apo || !peri || *peri <= 0 || *apo < *peri || *apo > 1e9) {
            err << "apoapsis-sim fly: --orbit must be APOAPSIS:PERIAPSIS heights with --ascent, "
                   "e.g. 70000:60000\n";
            return 2;
        }
        ascent->apoapsis = *apo;
        ascent->periapsis = *peri;
    }
    const bool land = reader.Flag("--land");
    // The beforeStep hook lets just one pilot act, so a second set of headings would go unused.
    if (land && (ascent || !plan.steer.empty())) {
        err << "apoapsis-sim fly: --land flies alone (not with --ascent or --steer)\n";
        return 2;
    }
    std::vector<Shot> shots;
    // The option may be given several times, so the raw arguments are searched; stopping one short
    // keeps args[i + 1] in range.
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] != "--screenshot") continue;
        Shot shot;
        if (!ReadShot(args[i + 1], shot)) {
            err << "apoapsis-sim fly: --screenshot must be SECONDS:FILE.png\n";
            return 2;
        }
        shots.push_back(shot);
    }
    int width = 720, height = 1280;
    if (auto v = reader.Value("--screen")) {
        const auto x = v->find('x');
        auto w = x == std::string::npos ? std::nullopt : ArgReader::Number(v->substr(0, x));
        auto h = x == std::string::npos ? std::nullopt : ArgReader::Number(v->substr(x + 1));
        // The range is checked before the cast to int, which cuts off a fraction: 720.9 becomes
        // 720.
        if (!w || !h || *w < 64 || *h < 64 || *w > 4096 || *h > 4096) {
            err << "apoapsis-sim fly: --screen must be WIDTHxHEIGHT, 64 to 4096 each\n";
            return 2;
        }
        width = int(*w);
        height = int(*h);
    }
    std::optional<apo::input::ScriptedInput> script;
    if (auto v = reader.Value("--script")) {
        std::vector<std::string> errors;
        script = apo::input::ScriptedInput::Load(*v, &errors);
        if (!script) {
            for (const auto& e : errors) err << "apoapsis-sim fly: " << e << "\n";
            if (errors.empty()) err << "apoapsis-sim fly: cannot read " << *v << "\n";
            return 2;
        }
    }

    const std::string path = savePath ? *savePath : words[0];
    std::error_code ec;
    // The error_code forms report trouble through ec and do not throw. A folder is refused here as
    // well as a missing file.
    if (!std::filesystem::is_regular_file(path, ec)) {
        err << "apoapsis-sim fly: " << path << " is not a readable file\n";
        return 1;
    }
    const auto size = std::filesystem::file_size(path, ec);
    // The size is compared before reading, so an oversized file is not pulled into memory; saves
    // and designs have limits of their own.
    const auto limit =
        savePath ? apo::saving::GameSaving::kMaxSaveBytes : apo::design::BuildSave::kMaxTextBytes;
    if (ec || size > limit) {
        err << "apoapsis-sim fly: " << path << " is larger than "
            << (savePath ? "a saved flight" : "a design") << " can be\n";
        return 1;
    }
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::string error;
    std::optional<apo::design::BuildSave> design;
    std::optional<apo::saving::GameSaving::GameSave> save;
    // Just one of the two is filled. From here on, design being set means a launch, and unset
    // means a resumed save.
    if (savePath)
        save = apo::saving::GameSaving::GameSave::Parse(text.str(), &error);
    else
        design = apo::design::BuildSave::Parse(text.str(), &error);
    if (!design && !save) {
        err << "apoapsis-sim fly: " << path << ": " << error << "\n";
        return 1;
    }

    // A fresh store: the run leaves nothing behind.
    apo::prefs::SetGlobal(apo::prefs::PreferenceStore::InMemory());
    if (auto v = reader.Value("--cheats")) {
        std::string bad;
        if (!ReadCheats(*v, bad)) {
            err << "apoapsis-sim fly: unknown cheat '" << bad
                << "' (nogravity, nodrag, infinitefuel, unbreakable, orbitinfo)\n";
            return 2;
        }
    }
    // LoadNow is given nothing but the scene's name; the flight itself travels through the
    // preferences, so it has to be stored before the scene loads.
    if (design)
        apo::design::SaveToLaunch(apo::prefs::Global(), *design);
    else
        apo::prefs::Global().SetString(
            apo::saving::SaveKeyName(apo::saving::SaveKey::PersistantGameSave),
            save->ToJsonString());

    apo::engine::Engine engine(std::make_unique<apo::engine::VirtualClock>());
    auto& services = engine.GetServices();
    apo::input::Input input;
    apo::app::RunOptions runOptions{true, "", reader.Value("--content-dir").value_or("")};
    if (runOptions.contentDir.empty()) runOptions.contentDir = APOAPSIS_CONTENT_DIR;
    apo::render::Camera camera;
    camera.viewport = {float(width), float(height)};
    apo::render::DrawList drawList;
    std::unique_ptr<apo::render::Renderer> renderer;
    // The services are given plain pointers to locals of this function, which must stay alive for
    // as long as the scene runs.
    services.Set(&input);
    services.Set(&runOptions);
    services.Set(&camera);
    // Without pictures to take, no renderer is made, so a machine that cannot draw offscreen can
    // still fly.
    if (!shots.empty()) {
        renderer = apo::render::Renderer::Offscreen(width, height, {});
        if (!renderer) {
            err << "apoapsis-sim fly: cannot draw offscreen\n";
            return 1;
        }
        services.Set(renderer.get());
        services.Set(&drawList);
    }
    apo::game::RegisterScenes(engine);
    engine.GetHooks().frameStart = [&] {
        // The script's events for this frame go in before BeginFrame. The draw list is emptied so
        // that a picture shows one frame's drawing and not a pile of them.
        if (script) script->Feed(engine.Time().frameCount, input);
        input.BeginFrame();
        drawList.Clear();
    };
    // From the Build scene the design is launched; from the main menu the save is resumed.
    apo::game::Ref::lastScene =
        design ? apo::game::SceneType::Build : apo::game::SceneType::MainMenu;
    if (!engine.LoadNow("Game")) {
        err << "apoapsis-sim fly: the flight scene is not registered\n";
        return 1;
    }
    // The first frame starts the scene.
    engine.RunFrame();
    // The controller is looked up only after that first frame, and its world is checked because
    // the pilots below take a reference to it.
    auto* controller = apo::game::FindFlightController(engine);
    if (!controller || !controller->World()) {
        err << "apoapsis-sim fly: the flight scene did not start\n";
        return 1;
    }
    // The pilot opens the throttle and lights the engines at the start, stages on time and,
    // when given headings, steers; otherwise the turn input stays the player's (the script's).
    auto pilot = std::make_unique<apo::parts::FlightPilot>(*controller->World(), plan);
    // The ascent and landing pilots exist only when asked for; the plain pilot is built regardless
    // but is not started beside them.
    std::unique_ptr<apo::parts::AscentPilot> ascentPilot;
    if (ascent)
        ascentPilot = std::make_unique<apo::parts::AscentPilot>(*controller->World(), *ascent);
    std::unique_ptr<apo::parts::LandingPilot> landingPilot;
    if (land)
        landingPilot = std::make_unique<apo::parts::LandingPilot>(*controller->World(),
                                                                  apo::parts::LandingPilot::Plan{});
    bool pilotStarted = false;
    const bool pilotSteers = !plan.steer.empty();
    // Start waits for the first step. The ascent pilot comes before the landing pilot, and the
    // plain one acts when neither exists.
    controller->beforeStep = [&] {
        if (!pilotStarted) {
            if (ascentPilot)
                ascentPilot->Start();
            else if (landingPilot)
                landingPilot->Start();
            else
                pilot->Start();
            pilotStarted = true;
        }
        if (ascentPilot) return ascentPilot->BeforeStep();
        if (landingPilot) return landingPilot->BeforeStep();
        // Without --steer, the value from before the pilot's call is put back after it, so 0.5
        // from the script stays 0.5 whatever the pilot writes.
        const float turn = controller->World()->input.turnAxis;
        pilot->BeforeStep();
        if (!pilotSteers) controller->World()->input.turnAxis = turn;
    };
    // Asked before the first telemetry line, so a flight with no craft leaves standard output
    // empty.
    if (!controller->HasMainVessel()) {
        err << "apoapsis-sim fly: " << path << ": "
            << (design ? "the design has no part that can fly" : "the save has no craft to fly")
            << "\n";
        engine.Unload();
        return 1;
    }
    // Telemetry with what the pilot is doing.
    auto line = [&] {
        apo::json::Json j = Telemetry(*controller);
        if (ascentPilot) j["pilot"] = apo::parts::AscentPhaseName(ascentPilot->GetPhase());
        // Any phase other than Landed is reported as "Descend".
        if (landingPilot)
            j["pilot"] = landingPilot->GetPhase() == apo::parts::LandingPilot::Phase::Landed
                             ? "Landed"
                             : "Descend";
        if (apo::parts::VesselFlight* main = controller->MainFlight()) {
            j["heading"] = apo::json::FloatForJson(
                std::round(apo::parts::MainHeading(*controller->World()) * 100) / 100);
            j["onSurface"] = main->OnSurface();
            j["aboveGround"] = apo::json::FloatForJson(
                std::round(controller->World()->State().mainVesselTerrainHeight * 10) / 10);
            j["parts"] = main->GetVessel().partsManager.parts.size();
        }
        return apo::json::Dump(j);
    };
    out << line() << "\n";
    const auto frameTime = apo::engine::VirtualClock::kFrameTime;
    // A part frame is rounded up, while the 1e-6 absorbs floating-point noise: 2.5 frames become
    // 3, but 1500.0000001 stays 1500.
    const long long frames = std::llround(std::ceil(seconds / frameTime - 1e-6));
    const long long perSecond = std::llround(1.0 / frameTime);
    bool shotFailed = false;
    for (long long i = 1; i <= frames; ++i) {
        engine.RunFrame();
        // A different or missing controller means the old pointer, and the world the pilots hold
        // with it, can no longer be relied on, so the loop stops at once.
        if (apo::game::FindFlightController(engine) != controller) {
            err << "apoapsis-sim fly: the flight scene was left\n";
            break;
        }
        // Only the frames that are photographed are drawn: a long flight stays quick.
        for (const Shot& s : shots) {
            // A time goes to the nearest frame: if a frame lasted 0.02 s, 1.5 s would be frame 75.
            if (!renderer || std::llround(s.seconds / frameTime) != i) continue;
            // The list still holds the frame just run, since it is cleared at the start of the
            // next one.
            renderer->Draw(drawList, camera);
            if (!renderer->SavePng(s.path)) {
                err << "apoapsis-sim fly: cannot save " << s.path << "\n";
                // A picture that cannot be saved does not end the flight; it only turns the exit
                // status into 1.
                shotFailed = true;
            }
        }
        // The last frame is left to the line after the loop. With 50 frames to a second, a full 30
        // seconds print 31 lines: the start, seconds 1 to 29 and the end.
        if (i % perSecond == 0 && i != frames) out << line() << "\n";
    }
    if (apo::game::FindFlightController(engine) == controller) out << line() << "\n";
    // Unloads while the input, camera, renderer and pilots still exist; they are declared after
    // the engine and so are destroyed before it.
    engine.Unload();
    return shotFailed ? 1 : 0;
}

}  // namespace

APO_SIM_COMMAND("fly",
                "FILE [--seconds S] [--script FILE] [--steer T:DEG,...] [--stage-at T,...] "
                "[--ascent H:DEG,... [--orbit APO:PERI]] [--land] [--save GAME.json] "
                "[--screenshot T:PNG]  flies a design (or resumes a saved flight) in the real "
                "flight scene and prints telemetry once a second",
                RunFly);
