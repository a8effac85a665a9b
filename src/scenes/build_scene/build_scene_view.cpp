/*
 * Runs the Build scene: Start loads the part data, creates the Build and ties it to the touch
 * router, the save menu and the shared pointers. In each frame Update fits the scene to the
 * screen, advances the Build and places the message line; LateUpdate then handles touches and
 * keys, refreshes the stage readout and draws. The view owns the Build while callbacks and shared
 * pointers refer to it, so OnDestroy clears the shared camera, menu list and router pointers
 * before letting it go.
 */
#include "scenes/build_scene/build_scene_view.h"

#include <algorithm>

#include "design/build_save.h"
#include "game/language.h"
#include "game/ref.h"
#include "game/settings.h"
#include "parts/flight_modules.h"
#include "platform/app/application.h"
#include "platform/app/run_options.h"
#include "platform/engine/node.h"
#include "platform/engine/scene.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/render/draw_list.h"
#include "platform/render/renderer.h"
#include "scenes/build_scene/build_saves.h"
#include "scenes/build_scene/build_scene.h"
#include "scenes/build_scene/build_scene_draw.h"
#include "scenes/build_scene/message_line_place.h"
#include "scenes/build_scene/sharing_browser.h"
#include "ui/msg_controller.h"
#include "ui/text_wrap.h"
#include "ui/touch_keyboard.h"
#include "ui/warning.h"

namespace apo::design {
namespace {

using Box = game::InputController::BoxCollider;

constexpr const char* kZoomHolder = "Zoom Buttons";

// Without a renderer, or while its output has no size, a portrait screen of 720 by 1280 stands in.
// Callers divide by the size or scale with it, and this one gives an interface scale of 1.
engine::Vec2 ScreenOf(engine::Services& services) {
    if (auto* renderer = services.Get<render::Renderer>()) {
        const engine::Vec2 size = renderer->OutputSize();
        if (size.x > 0 && size.y > 0) return size;
    }
    return {720, 1280};
}

std::string ContentDir(engine::Services& services) {
    auto* options = services.Get<app::RunOptions>();
    return options ? options->contentDir : std::string();
}

std::unique_ptr<PartCatalogue> LoadCatalogue(const std::string& contentDir) {
    std::string error;
    auto catalogue = PartCatalogue::LoadContent(contentDir, &error);
    if (catalogue) return catalogue;
    log::Error("build: the part catalogue cannot be used: ", error);
    game::MsgController::ShowMsg(game::Caption("build.catalogueUnreadable"));
    // The scene goes on with a catalogue that has no parts, after telling the player, because
    // Start needs a catalogue to build the database and the Build.
    return PartCatalogue::FromJson(json::Json{{"parts", json::Json::array()}}, "empty", &error);
}

// Where the scene's own controls begin on this screen: the top of the row along the bottom and
// the left edge of the zoom buttons on the right.
struct ControlEdges {
    float bottomTop = 0, rightLeft = 0;
};
// Starts from no row at the bottom and the full width, then lets each box narrow the room. Only
// the "Build" group counts, since the save buttons in the top corner would lift the bottom edge to
// the top of the screen. Zoom buttons count even while hidden, so toggling them does not refit the
// scene.
ControlEdges EdgesOf(const game::InputController& input, engine::Vec2 screen) {
    const float uiScale = std::min(screen.x, screen.y) / 720.0f;
    ControlEdges edges{0, screen.x};
    for (const auto& group : input.uIColliders) {
        if (group.grupName != "Build") continue;
        for (const Box& box : group.colliders) {
            Vec2 min, size;
            game::InputController::ColliderRect(box, screen, uiScale, min, size);
            if (box.holder == kZoomHolder)
                edges.rightLeft = std::min(edges.rightLeft, min.x);
            else
                edges.bottomTop = std::max(edges.bottomTop, min.y + size.y);
        }
    }
    return edges;
}

// The message line at its usual height, or moved clear of the scene's panels (a hint, the
// description, the stage readout) when one of them is in its way, and then clear of the
// controls and the picker too.
void PlaceMessageLine(const Build& b, const game::InputController& input,
                      render::Renderer* renderer) {
    game::MsgController* line = game::MsgController::main;
    if (!line) return;
    // -1 stands for the usual place. It is set again on each call and replaced only when the line
    // has to move, so the line returns once the way is free.
    line->lineY = -1;
    if (!line->Visible()) return;
    const Vec2 screen = b.screenSize;
    const float scale = std::min(screen.x, screen.y) / 720.0f;
    const game::TextWidth width =
        game::TextWidthAt(renderer, game::MsgController::TextSize(screen.x));
    const auto lines = game::WrapLines(line->Text(), screen.x - 24, width);
    // The room the line needs is worked out from its wrapped text: half of the widest line across,
    // and half a line's height times the number of lines. An empty result still counts as one
    // line.
    float widest = 0;
    for (const std::string& l : lines) widest = std::max(widest, width(l));
    MessageLineRoom room;
    room.screen = screen;
    room.usualY = screen.y * 0.78f;  // the line's usual place (msg_controller.h)
    room.centerX = screen.x / 2;
    room.halfSize = {widest / 2, game::MsgController::HalfHeight(screen.x) *
                                     static_cast<float>(std::max<std::size_t>(lines.size(), 1))};
    room.gap = 8 * scale;
    // Obstacles go in two lists: the scene's panels, and here the picker with every control that
    // shows. Inactive boxes and those of a hidden holder take no room.
    std::vector<ScreenPanel> others{PickerOnScreen(b)};
    const auto& hidden = input.HiddenHolders();
    for (const auto& group : input.uIColliders)
        for (const Box& box : group.colliders) {
            // The keyboard's touch area is the keyboard's own business.
            if (!box.active || box.name == game::TouchKeyboard::kKeyboardButton ||
                std::find(hidden.begin(), hidden.end(), box.holder) != hidden.end())
                continue;
            ScreenPanel rect;
            game::InputController::ColliderRect(box, screen, scale, rect.min, rect.size);
            others.push_back(rect);
        }
    const float y = MessageLineY(room, ShownPanels(b, scale, renderer), others);
    if (y != room.usualY) line->lineY = y;
}

}  // namespace

std::vector<Box> BuildSceneView::Controls(Build& build) {
    Build* b = &build;
    std::vector<Box> boxes;
    // A row of controls along the bottom edge, the same in portrait and landscape.
    struct Row {
        const char* name;
        std::string caption;
        std::function<void()> action;
    };
    const Row row[] = {
        {"Exit Button", build.exitButton, [b] { b->ExitBuildScene(); }},
        {"Undo Button", game::Caption("build.undo"), [b] { b->Undo(); }},
        {"Rotate Button", game::Caption("build.rotate"), [b] { b->Rotate90(); }},
        {"Flip X Button", game::Caption("build.flipX"), [b] { b->FlipX(); }},
        {"Flip Y Button", game::Caption("build.flipY"), [b] { b->FlipY(); }},
        {"Launch Button", game::Caption("build.launch"), [b] { b->Launch(); }},
    };
    const int count = static_cast<int>(std::size(row));
    for (int i = 0; i < count; ++i) {
        Box box;
        box.name = row[i].name;
        box.caption = row[i].caption;
        // The six boxes stand at the middle of equal shares of the width: 0.5/6 for the first,
        // 5.5/6 for the last. On a screen 720 wide the shares are 120, so boxes of 114 leave 6
        // between them.
        box.anchor = {(static_cast<float>(i) + 0.5f) / static_cast<float>(count), 0};
        box.offset = {0, 62};
        box.size = {114, 100};
        box.onClick = row[i].action;
        boxes.push_back(std::move(box));
    }
    // Zoom buttons on the right edge: held, they zoom in (+) and out (-).
    Box zoomIn;
    // The zoom buttons have no click action here. Update passes the router's horizontalAxis to the
    // Build instead, and the shared holder lets both be hidden at once.
    zoomIn.name = "Left Arrow Button";
    zoomIn.caption = "+";
    zoomIn.anchor = {1, 0.5f};
    zoomIn.offset = {-64, 60};
    zoomIn.size = {96, 96};
    zoomIn.holder = kZoomHolder;
    // Copied before zoomIn is moved into the list, so the anchor, size and holder stay the same
    // for both. Only the name, caption and offset differ.
    Box zoomOut = zoomIn;
    zoomOut.name = "Right Arrow Button";
    zoomOut.caption = "-";
    zoomOut.offset = {-64, -60};
    boxes.push_back(std::move(zoomIn));
    boxes.push_back(std::move(zoomOut));
    return boxes;
}

void BuildSceneView::Start() {
    engine::Services& services = GetServices();
    const std::string contentDir = ContentDir(services);
    parts::RegisterFlightModules();
    database_ = std::make_unique<parts::PartDatabase>(LoadCatalogue(contentDir));
    // This refers into the catalogue owned by the database, so the database must stay alive while
    // the reference is in use.
    const PartCatalogue& catalogue = *database_->Catalogue();
    std::string error;
    // Only the stage readout needs the solar system. If it cannot be loaded the scene still
    // starts, with `readout_` left null, which LateUpdate checks.
    system_ = orbits::SolarSystem::LoadFile(orbits::SolarSystem::FilePath(contentDir), &error);
    if (system_)
        readout_ = std::make_unique<StageReadout>(*database_, *system_, orbits::kHomeBodyName);
    else
        log::Warning("build: no stage readout without the solar system: ", error);
    build_ = std::make_unique<Build>(catalogue);
    Build& b = *build_;
    b.screenSize = ScreenOf(services);
    b.camera.viewport = b.screenSize;
    b.touch = &input_;
    b.warning = game::Ref::warning;
    b.invoke = [this](double delay, std::function<void()> fn) { Invoke(delay, std::move(fn)); };

    // Clicks of the grid and the picker sound through the router (silent until it has a source).
    b.buildGrid.onClickSound = [this](float volume) { input_.PlayClickSound(volume); };
    b.pickGrid.clickSound = [this](float volume) { input_.PlayClickSound(volume); };
    b.pickGrid.pickList = PickPartGrid::DefaultLists(catalogue);
    b.pickGrid.MakeTabButtons();

    input_.thisScene = game::SceneType::Build;
    input_.build = &b;
    input_.camera = &b.camera;
    // The pointers are read at each call, so a dialog or menu that appears after Start blocks the
    // router too.
    input_.blocked = [] {
        return (game::Ref::warning && game::Ref::warning->Visible()) ||
               (game::SaveMenu::main && game::SaveMenu::main->Open());
    };
    game::Ref::cam = &b.camera;
    game::Ref::inputController = &input_;

    if (auto* application = services.Get<app::Application>()) {
        application->LockPortrait(true);
        application->KeepScreenAwake(true);
    }
    // Scene start: controls, picker and area for the screen, camera, exit caption, icons, a
    // design to edit again, first-use hint.
    if (Build::ExitResumesFlight()) b.exitButton = game::Caption("build.resume");
    // The boxes must exist before EdgesOf measures them, and FitScreen needs those edges. The
    // camera's starting place is asked for after the fit.
    input_.uIColliders = {{"Build", Controls(b)}, {"Saves", BuildSaveButtons(b)}};
    const ControlEdges edges = EdgesOf(input_, b.screenSize);
    b.FitScreen(b.screenSize, edges.bottomTop, edges.rightLeft);
    b.camera.position = b.StartCamera();
    if (game::SaveMenu::main) {
        game::SaveMenu::main->list = BuildSaveList(b);
        game::SaveMenu::main->saveTitle = game::Caption("build.saveTitle");
        game::SaveMenu::main->loadTitle = game::Caption("build.loadTitle");
        game::SaveMenu::main->RefreshCanLoad();
    }
    if (game::TouchKeyboard::main) game::TouchKeyboard::main->Attach(input_);
    b.pickGrid.LoadIcons();
    b.buildGrid.LoadAllIcons();
    b.MoveCamera({0, 0, 0});
    if (game::Ref::loadLaunchedRocket) {
        // Cleared before the attempt, so a design that cannot be loaded is not tried again on the
        // next visit.
        game::Ref::loadLaunchedRocket = false;
        std::string error;
        if (auto save = LoadToLaunch(prefs::Global(), &error))
            b.LoadSave(*save);
        else
            log::Warning("build: the launched design cannot be loaded again: ", error);
    }
    // The setting is written as soon as the hint is shown, not when the player acts on it, so
    // later visits start without it.
    if (!saving::LoadSetting(saving::SettingKey::seenBuildInstructions)) {
        b.dragAndDropInstruction.visible = true;
        log::Info("build: the drag-and-drop hint is shown");
        saving::SaveSetting(saving::SettingKey::seenBuildInstructions, true);
    }
    // Comes last, when the icons are loaded and a launched design is back, so a design named at
    // the start is the last to be loaded.
    OpenRequestedDesign();
}

void BuildSceneView::OpenRequestedDesign() {
    auto* request = GetServices().Get<DesignToOpen>();
    if (!request || request->path.empty()) return;
    const std::string path = request->path;
    request->path.clear();  // once: coming back to the scene starts from the grid as left
    std::string error;
    // Reading and parsing share one error text, and parsing is tried only if the file was read.
    // The path is already cleared, so a file that fails is reported once.
    auto text = BuildSave::ReadFile(path, &error);
    if (text && build_->LoadSaveText(*text, &error)) {
        log::Info("build: opened the design ", path);
        return;
    }
    log::Error("build: the design ", path, " cannot be opened: ", error);
    game::MsgController::ShowMsg(game::Caption("build.designUnreadable"));
}

void BuildSceneView::Update() {
    if (!build_) return;
    Build& b = *build_;
    const Vec2 screen = ScreenOf(GetServices());
    // Measured from the size read in this frame, not from the router's, which LateUpdate sets
    // later. After a resize or a turn of the screen the area and picker therefore fit at once.
    const ControlEdges edges = EdgesOf(input_, screen);
    b.FitScreen(screen, edges.bottomTop, edges.rightLeft);
    b.FrameUpdate(input_.horizontalAxis, Time().deltaTime);
    // Before the message line is drawn (its view comes first in the scene).
    PlaceMessageLine(b, input_, GetServices().Get<render::Renderer>());
    const bool typing = game::TouchKeyboard::main && game::TouchKeyboard::main->Shown();
    // Typing a "u" on the on-screen keyboard must not toggle the zoom buttons, so the key counts
    // only while that keyboard is away.
    if (auto* input = GetServices().Get<input::Input>(); input && !typing)
        if (input->GetKeyDown("u"))
            input_.SetHolderActive(kZoomHolder, !input_.HolderActive(kZoomHolder));
}

void BuildSceneView::LateUpdate() {
    if (!build_) return;
    Build& b = *build_;
    auto* input = GetServices().Get<input::Input>();
    // The router gets this frame's size, scale and active boxes before it processes touches, so
    // that touches are judged by the same layout that is drawn below.
    input_.screenSize = b.screenSize;
    input_.uiScale = std::min(b.screenSize.x, b.screenSize.y) / 720.0f;
    for (auto& group : input_.uIColliders)
        for (auto& box : group.colliders) {
            if (box.holder == kZoomHolder) box.active = b.zoomButtonsShown;
            if (box.name == "Exit Button") box.caption = b.exitButton;
        }
    if (input) {
        input_.ProcessFrame(input->Touches(), Time().realTime, input->WheelDelta());
        // The letters a, s and d turn and flip parts, so they are ignored while a name may be
        // typed or a dialog covers the scene. Otherwise a design name with an "a" in it would also
        // rotate a part.
        const bool typing = (game::TouchKeyboard::main && game::TouchKeyboard::main->Shown()) ||
                            (game::SaveMenu::main && game::SaveMenu::main->Open());
        if (!(game::Ref::warning && game::Ref::warning->Visible()) && !typing) {
            if (input->GetKeyDown("a")) b.Rotate90();
            if (input->GetKeyDown("s")) b.FlipX();
            if (input->GetKeyDown("d")) b.FlipY();
        }
    }
    const bool holding = std::any_of(b.holdingParts.begin(), b.holdingParts.end(),
                                     [](const auto& h) { return h.has_value(); });
    // While any slot holds a part the last lines stay as they are; the readout follows the grid
    // again once all slots are empty. This runs after the input, so a part dropped in this frame
    // already counts.
    if (readout_ && !holding) {
        readout_->Update(b.buildGrid);
        b.stageReadout = readout_->Lines(game::Texts());
    }
    b.camera.viewport = b.screenSize;
    // The shared camera gets a copy after the frame's moves and before drawing, so later changes
    // to the Build's camera reach it only in the next frame.
    if (auto* camera = GetServices().Get<render::Camera>()) *camera = b.camera;
    if (auto* list = GetServices().Get<render::DrawList>())
        DrawBuildScene(*list, b, input_, Time().realTime, GetServices().Get<render::Renderer>());
}

void BuildSceneView::OnDestroy() {
    // The shared pointers are cleared only if they still point here, so that one set by another
    // scene in the meantime is left alone.
    if (build_ && game::Ref::cam == &build_->camera) game::Ref::cam = nullptr;
    // The menu's callbacks hold a plain pointer to the Build, so they are dropped before it is
    // destroyed.
    if (game::SaveMenu::main) game::SaveMenu::main->list = {};
    if (game::Ref::inputController == &input_) game::Ref::inputController = nullptr;
    input_.build = nullptr;
    build_.reset();
}

// Sharing is given the view, so the view must be created first. The menu's node comes before both;
// Start fills its list only if SaveMenu::main is set by then.
void PopulateBuildScene(engine::Scene& scene) {
    scene.CreateNode("Save Menu")->AddComponent<game::SaveMenu>();
    auto* view = scene.CreateNode("Build")->AddComponent<BuildSceneView>();
    scene.CreateNode("Sharing")->AddComponent<Sharing>(view);
}

}  // namespace apo::design
