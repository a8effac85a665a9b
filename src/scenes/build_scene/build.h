#pragma once
// The controller of the build scene. The touch router hands it every touch on empty space and
// every control click; with them the player pans and zooms the view, takes parts from the picker
// or off the grid, drags up to five at once (each steered towards its corrected position: the
// nearest half unit, half a unit out of any overlap, then onto a matching snap point), turns and
// mirrors them and drops them; a part that would touch nothing steps half a unit to attach. It also
// runs the launch checks with their warnings, hands the design to the flight scene, loads designs,
// and asks before the scene is left.
//
// World and grid coordinates coincide (the grid sits at the origin). The camera looks along +z
// from a negative z; its distance to the build plane is -z. The picker lives on a plane
// pickMenuDistance from the camera.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/build_save.h"
#include "design/holding_part.h"
#include "design/part_grid.h"
#include "platform/render/camera.h"
#include "scenes/build_scene/build_layout.h"
#include "scenes/build_scene/description_panel.h"
#include "scenes/build_scene/pick_part_grid.h"
#include "ui/input_controller.h"

namespace apo::game {
class Warning;
}

namespace apo::design {

class PartCatalogue;

// The authored numbers of the build scene (world units, seconds).
struct BuildSettings {
    Vec2 buildGridSize{30, 40};
    float roundStrength = 1;
    float smoothIncrease = 0.6f;  // per world unit of finger movement
    float smoothDecay = 2.5f;     // per second
    float pickMenuDistance = 11;
    Vec2 pickMenuPosition{0.15f, -1.75f};
    float minZoom = 6;
    float maxZoomFull = 60;
    Vec3 camPosBasic{15, 9, -22};
    Vec3 camPosExtended{15, 11, -26};
    int pickWidth = 2;
    int pickHeight = 7;
};

class Build : public game::TouchReceiver {
  public:
    // A first-use hint: shown until invoked; invoking runs its reaction (hiding it).
    struct CustomEvent {
        bool visible = false;
        std::string text;
        std::function<void()> reaction;
        void Invoke();
    };
    using Settings = BuildSettings;
    static constexpr float kDropBorder = 0.5f;

    // The scene's build controller; none between scenes.
    static inline Build* main = nullptr;

    explicit Build(const PartCatalogue& partDatabase, Settings settings = {});
    ~Build() override;
    Build(const Build&) = delete;
    Build& operator=(const Build&) = delete;

    PickPartGrid pickGrid;
    PartGrid buildGrid;
    const PartCatalogue& partDatabase;
    float roundStrength = 1;
    Settings settings;
    std::array<std::optional<HoldingPart>, game::Touch::kFingers> holdingParts;
    std::string exitButton;  // "Exit", or "Resume" when leaving returns to the flight
    DescriptionPanel description;
    bool zoomButtonsShown = true;
    CustomEvent dragAndDropInstruction, buildInstruction;
    // The stage readout's lines, set by the scene (StageReadout); empty shows nothing.
    std::vector<std::string> stageReadout;
    // The main camera of the scene (Ref::cam points here while the scene runs).
    render::Camera camera;

    // Wiring by the scene; every one may be left empty (tests).
    game::Touch* touch = nullptr;      // the router's finger records
    game::Warning* warning = nullptr;  // the scene's dialog
    std::function<void(double delay, std::function<void()> fn)> invoke;  // delayed calls
    std::function<void(float volume)> clickSound;
    float deltaTime = 0;  // this frame's time, set by the scene each frame
    Vec2 screenSize{720, 1280};

    // From the touch router.
    void OnTouchStart(int fingerId, Vec2 touchPosWorld) override;
    void OnTouchStay(int fingerId, Vec2 touchPosWorld, Vec2 deltaPixel) override;
    void OnTouchEnd(int fingerId, Vec2 touchPosWorld) override;
    void OnClickUI(Vec2 clickPosPixel) override;
    bool IsHolding(int fingerId) const override;
    void MoveCamera(Vec3 delta) override;

    // Bound to controls. They turn the held parts; with none held, the selected placed part
    // (turned about its pivot, refused where it would overlap); else the picker's icons.
    void Rotate90();
    void FlipX();
    void FlipY();

    // The placed part last tapped (lifted and put back where it was), or none. Taking another
    // part, undoing, clearing or loading a design lets it go.
    const PlacedPart* Selected() const;
    void Deselect() { selected_ = nullptr; }
    // Turns the selected part with turn (Orientation::Rotate90, FlipX or FlipY); false, with the
    // part unchanged, when none is selected or it would overlap another part.
    bool TurnSelected(void (Orientation::*turn)());
    void Launch();
    void ExitBuildScene();
    void Undo();
    void ClearBuildSpace();

    // Correction of a held part at a position (grid units).
    Vec2 GetAutoCorrect(Vec2 partPos, int fingerId) const;
    Vec2 GetAutoCorrectForOverlaping(Vec2 partPosRounded, Vec2 offset, int fingerId) const;
    Vec2 GetAutoCorrectForSnap(Vec2 partPos, int fingerId) const;
    // A part that would touch nothing, with no snap point of its type in reach, moves half a
    // unit to where it attaches, if it can.
    Vec2 GetAutoCorrectForAttachment(Vec2 partPos, Vec2 fingerPos, int fingerId) const;
    bool TryCorrect(Vec2 partPosRounded, Vec2 change, int fingerId) const;
    float ConnectedSurface(Vec2 position, int fingerId) const;
    void FixOrientation();

    // Launch.
    void TryLaunch();
    void GoForLaunch();
    void AskExit();
    void Exit();
    // Leaving goes back to the flight: the player came from it and the stored flight still
    // has a vessel to return to.
    static bool ExitResumesFlight();

    // Designs.
    std::string GetBuildJson(std::string_view name) const;
    void LoadSave(const BuildSave& buildSaveToLoad);
    // Parses and loads design text; false (with the reason, nothing changed) when unreadable.
    bool LoadSaveText(std::string_view text, std::string* error);

    // Fits the picker and the build area to the screen (build_layout.h): on the first call and
    // whenever the screen or the room its controls leave changes. The area never gets narrower
    // than the parts on it reach; the camera keeps its place relative to the picker.
    void FitScreen(Vec2 screen, float bottomControlsTop, float rightControlsLeft);
    const BuildLayout& Layout() const { return layout_; }
    // The camera as a design records it: the point the build area's room is centred on, which
    // is the camera itself except where the picker takes a side of the screen (landscape).
    Vec3 RecordedCamera() const;
    void PlaceRecordedCamera(Vec3 recorded);
    // Where the camera starts when the scene starts.
    Vec3 StartCamera() const;
    // The build area's width for these parts on this screen: the screen's own, or as far as the
    // parts reach, up to BuildLayout::kWidestArea.
    float AreaWidthFor(const PartList& parts) const;
    // World units right of the camera that the room beside the picker is centred on.
    float RoomCentreShift() const;

    // Picker and held parts.
    void AnchorPicker();
    // The picker's plane in front of the camera (nearer on a landscape screen).
    float PickerDistance() const;
    void LoadHoldingIcon(int fingerId, Vec2 touchPosWorld);
    void LoadPartDescription(const PartData& partData);
    // Whether a world point of the build plane, seen on the picker's plane, is over its
    // discard area.
    bool OverPickerDropArea(Vec2 worldPoint) const;
    // The pivot of a held part where it is seen (visual position + turned centre of rotation).
    std::optional<Vec2> HeldPivot(int fingerId) const;
    // Per frame: zoom from the held zoom buttons, and which panels show.
    void FrameUpdate(float horizontalAxis, float frameTime);
    // Releases every held part (their visuals go, nothing is placed).
    void ReleaseAll();

    // A world point at a pixel position and a depth in front of the camera.
    Vec3 ScreenToWorld(Vec2 pixel, float depth) const;

  private:
    const HoldingPart* Held(int fingerId) const;
    HoldingPart* Held(int fingerId);
    void TryTakePart(int fingerId, Vec2 touchPosWorld);
    PlacedPart HeldAt(const HoldingPart& h, Vec2 position) const;
    void ShowWarning(std::string_view text, float width, float height, std::string_view cancel);
    void Later(double delay, std::function<void()> fn);
    // A part put down where it would fall away at launch (drawn red) gets a word on why.
    void TellIfLoose(const PlacedPart& part);

    // Set when a held part was lifted off the grid: an undo would bring that part back.
    std::array<bool, game::Touch::kFingers> fromGrid_{};
    // The finger's part was released under it; it does nothing until lifted.
    std::array<bool, game::Touch::kFingers> spent_{};
    // Where each finger touched down (world), to tell a tap from a drag.
    std::array<Vec2, game::Touch::kFingers> touchStart_{};
    const PlacedPart* selected_ = nullptr;
    BuildLayout layout_;
    bool fitted_ = false;
};

}  // namespace apo::design
