/*
 * Assembles the flight scene and drives its view. PopulateFlightScene creates the save menu, the
 * controller, the view and the sounds; at its start the view builds the touch input and plugs
 * flight callbacks into the save menu, the input and the controller. Each late update then takes
 * touches, settles the pause and the areas covered by controls, lets the controller end its frame
 * and draws from the result. On destruction the view withdraws the input pointer and the save
 * callbacks.
 */
#include "scenes/flight_scene/flight_scene.h"

#include <memory>

#include "game/language.h"
#include "game/ref.h"
#include "platform/engine/engine.h"
#include "platform/engine/node.h"
#include "platform/engine/scene.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/draw_list.h"
#include "scenes/flight_scene/controller.h"
#include "scenes/flight_scene/dropdown_menu.h"
#include "scenes/flight_scene/flight_draw.h"
#include "scenes/flight_scene/flight_hud.h"
#include "scenes/flight_scene/flight_input.h"
#include "scenes/flight_scene/flight_instructions.h"
#include "scenes/flight_scene/flight_saves.h"
#include "scenes/flight_scene/flight_sounds.h"
#include "scenes/flight_scene/vessel_buttons.h"
#include "ui/save_menu.h"
#include "ui/touch_keyboard.h"
#include "ui/warning.h"

namespace apo::game {
namespace {

// After every Update: the touch pass, the controller's frame end, then the drawing.
class FlightView : public engine::Behaviour {
  public:
    explicit FlightView(Controller* controller) : controller_(controller) {}

    void Start() override {
        input_ = std::make_unique<flight::FlightInput>(*controller_);
        // Asks the globals at each call, so a warning or save menu that appears later still
        // counts, and a missing one counts as closed.
        input_->blocked = [] {
            return (Ref::warning && Ref::warning->Visible()) ||
                   (SaveMenu::main && SaveMenu::main->Open());
        };
        input_->timeWarping = [c = controller_] { return c->State().timeWarping; };
        flight::AddFlightButtons(*input_, *controller_);
        flight::AddVesselButtons(*input_, *controller_);
        flight::AddSaveEntries(*input_);
        if (SaveMenu::main) {
            SaveMenu::main->list = flight::FlightSaveList(*controller_);
            SaveMenu::main->saveTitle = game::Texts().Get("saves.saveFlight");
            SaveMenu::main->loadTitle = game::Texts().Get("saves.loadFlight");
            SaveMenu::main->sortingLayer = 20;  // above the heads-up display
            SaveMenu::main->RefreshCanLoad();
        }
        if (TouchKeyboard::main) TouchKeyboard::main->Attach(*input_);
        Ref::inputController = input_.get();
        controller_->closeDropdownMenu = [menu = &input_->menu] { menu->Close(); };
    }

    // The order matters: buttons are brought up to date before the touches are read, and the pause
    // is worked out after them, so a menu opened by a touch holds the flight in the same frame.
    void LateUpdate() override {
        const Vec2 screen = controller_->Screen();
        flight::UpdateFlightButtons(*input_, *controller_, screen);
        flight::UpdateVesselButtons(*input_, *controller_);
        flight::UpdateDropdownMenu(*input_, float(Time().deltaTime));
        input_->camera = &controller_->GetCamera();
        if (auto* in = GetServices().Get<input::Input>()) input_->Frame(*in, Time().time);
        // The flight menu and the save and load menus hold the flight while they are open.
        controller_->paused = input_->menu.Open() || (SaveMenu::main && SaveMenu::main->Open());
        // Assigned afresh each frame, so the gauge rectangle appended below can't pile up. A gauge
        // column without width is left out.
        controller_->controlRects = flight::FlightControlRects(*input_, screen);
        // The gauges too: a wide craft beside them would be drawn under their bars.
        if (const flight::PixelRect g = flight::FuelColumnRect(*controller_, input_->uiScale);
            g.max.x > g.min.x)
            controller_->controlRects.push_back(g);
        // Sixteen interface units in screen pixels: 24 at a scale of 1.5.
        controller_->controlMargin = 16 * input_->uiScale;
        controller_->FrameEnd();
        auto* list = GetServices().Get<render::DrawList>();
        // Without a draw list nothing is drawn, but input and the controller's frame end have
        // already run.
        if (!list) return;
        if (controller_->mapView)
            controller_->DrawMap(*list, screen);
        else
            flight::DrawFlightWorld(*list, *controller_, controller_->GetCamera(), screen);
        flight::DrawFlightHud(*list, *input_, *controller_, screen, Time().time);
        flight::DrawFlightInstructions(*list, *input_, *controller_, screen, Time().time);
        flight::DrawRecoveryPanel(*list, *input_, *controller_, screen);
    }

    // The input pointer is cleared only if it is still this view's, so another's registration
    // survives. Emptying the list drops the callbacks that hold the controller.
    void OnDestroy() override {
        if (Ref::inputController == input_.get()) Ref::inputController = nullptr;
        if (SaveMenu::main) SaveMenu::main->list = {};
    }

  private:
    Controller* controller_;
    std::unique_ptr<flight::FlightInput> input_;
};

}  // namespace

// Finds the controller by the node name given in PopulateFlightScene, so the two strings must
// match. No scene, no such node or no such component gives null.
Controller* FindFlightController(const engine::Engine& engine) {
    engine::Scene* scene = engine.CurrentScene();
    engine::Node* node = scene ? scene->FindNode("Controller") : nullptr;
    return node ? node->GetComponent<Controller>() : nullptr;
}

Controller* PopulateFlightScene(engine::Scene& scene) {
    scene.CreateNode("Save Menu")->AddComponent<SaveMenu>();
    Controller* controller = scene.CreateNode("Controller")->AddComponent<Controller>();
    scene.CreateNode("Flight View")->AddComponent<FlightView>(controller);
    // After the view, so the sounds follow the camera placed at the frame end.
    scene.CreateNode("Flight Sounds")->AddComponent<flight::FlightSounds>(controller);
    return controller;
}

}  // namespace apo::game
