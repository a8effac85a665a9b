#pragma once
// The flight scene's controller: puts the launched design on the pad, runs the flight world
// once per physics step, keeps game time, time warp and its refusals, follows the main vessel
// with the camera (near view in scene metres, far view in scaled space), keeps the terrain and
// the distant planets in step with the floating origin, and holds the readouts the interface
// draws. It owns the flight world and with it the flight's shared state.
//
// Global positions: doubles relative to the loaded planet's centre, m; scene = global -
// State().positionOffset. Angles in degrees.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "flight/vessel_actions.h"
#include "orbits/double3.h"
#include "orbits/engineer.h"
#include "parts/flight_state.h"
#include "platform/engine/behaviour.h"
#include "scenes/flight_scene/craft_framing.h"
#include "scenes/flight_scene/explosions.h"
#include "scenes/flight_scene/flight_camera.h"
#include "terrain/planet_host.h"
#include "ui/instructions.h"

namespace apo::render {
class Camera;
class DrawList;
}  // namespace apo::render
namespace apo::map {
class MapView;
class MapDrawing;
}  // namespace apo::map
namespace apo::orbits {
class CelestialBodyData;
class SolarSystem;
}  // namespace apo::orbits
namespace apo::parts {
class FlightWorld;
class Part;
class PartDatabase;
class Staging;
class Vessel;
class VesselFlight;
}  // namespace apo::parts
namespace apo::terrain {
class PlanetManager;
class TerrainCatalogue;
}  // namespace apo::terrain

namespace apo::game {

class Controller : public engine::Behaviour, public terrain::PlanetHost {
  public:
    using Vec2 = engine::Vec2;
    using Vec3 = engine::Vec3;

    // What the interface shows this frame (filled at the frame end).
    struct View {
        std::string readout;
        bool farView = false;
        float fieldOfView = 60;
        flight::VelocityMarker velocityMarker;
        std::string warpCounter;
        bool warpAllowed = false;
        float throttleRaw = 0;
        bool throttleOn = false;
        // The main vessel still has an engine for the throttle to drive.
        bool hasEngine = false;
        bool rcsOn = false;
        float skyFade = 0;  // 0 at the ground, 1 at the top of the atmosphere and above
        Vec3 listener;
    };

    Controller();
    ~Controller() override;

    // Scene data.
    std::string startAdress = "Earth";
    std::vector<int> warpSpeeds;
    // Runs before every physics step (a scripted pilot in headless runs).
    std::function<void()> beforeStep;

    // State.
    const orbits::CelestialBodyData* loadedPlanet = nullptr;
    int timewarpPhase = 0;
    float cameraDistanceGame = 23;
    Vec2 cameraPositionGame;
    Vec2 cameraOffset;
    Vec2 viewPositons;
    float camTargetAngle = 0;
    float camAngularVelocity = 0;
    float cameraRoll = 0;
    float scaledSpaceThreshold = 100000;
    bool enableVelocityOffset = false;
    double regularUpdateTime = 0;
    // Scene time of the next automatic persistent save.
    double updatedPersistantTime = 0;
    std::string cheatEnabledText;
    // The map view is open (the near view and its sounds pause).
    bool mapView = false;
    // The flight menu is open: physics, game time and the flight's sounds stand still (the
    // music, the message line, the autosave clock and the sharing connection keep running), and
    // everything resumes where it stopped.
    bool paused = false;
    // Bursts where parts broke on impact.
    flight::Explosions explosions;
    // The map's view as the save keeps it (map units; z minus the zoom) and the body it follows.
    orbits::Double3 mapPositionSave;
    std::string mapFollowingSave;
    // The first-use instruction overlays that are up: the launch ones after a launch, the map
    // ones the first time in space, the time-warp ones the first time in a low orbit.
    InstructionOverlays instructions;
    // Closes the flight menu (the map instructions take its place); set by the interface.
    std::function<void()> closeDropdownMenu;
    // The orbit readouts are shown (a setting read at scene start).
    bool orbitInfo = false;
    View view;
    // The recovery panel (title, milestone columns), open or not.
    struct RecoveryPanel {
        bool shown = false;
        std::string title;
        parts::RecoverySummary summary;
    };
    RecoveryPanel recoveryPanel;
    // The context buttons offered now (refreshed by UpdateVesselButtons).
    parts::VesselButtons vesselButtons;
    // The turn arrows' pad is hidden (a dialog or the recovery panel is up).
    bool controlPadHidden = false;
    // The player picked a detached craft in the near view: it is the selection the buttons act on.
    bool nearSelection = false;
    // The store page the rating invitation opens.
    std::string ratingUrl = "https://apoapsis.invalid/rate";
    // Turn and RCS input of this frame (set by the touch router and the keys).
    float horizontalAxis = 0;
    Vec2 rcsInput;
    // The on-screen controls (and the gauge column) as the interface laid them out this frame
    // (pixels), and how far the
    // craft keeps from them: the near view keeps the craft inside the band they leave free, and
    // a launch sets the camera distance so that the craft fits that band.
    std::vector<flight::PixelRect> controlRects;
    float controlMargin = 16;
    // The camera's shift this frame that keeps the craft there (world m).
    Vec2 framingShift;

    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

    // The frame end: camera, roll, readouts, velocity marker (after the touch pass).
    void FrameEnd();

    void IniciateGameScene();
    // Puts the design the Build scene handed over on the pad.
    void LaunchFromBuild();

    double GlobalTime() const override;
    void AccelerateTime();
    void DecelerateTime();
    void EnterTimeWarpMode();
    void ExitTimeWarpMode();
    // The throttle on/off button. True when the click should be heard: the lever moved and no
    // burning engine's sound takes over.
    bool ToggleThrottle();
    // Moves the throttle lever by this much (0..1 scale), keeping on/off.
    void MoveThrottle(float delta);
    void SetThrottleLevel(float level);
    // Engines first, then the next separator: the stage key.
    void ActivateStage();
    void SwitchVessel(parts::Vessel* newVessel);
    // Switches to the selected vessel (the switch button).
    void SwitchVessel();
    // Selects a craft for the context buttons (a detached craft picked in the near view, or the
    // map's selection); nullptr clears it.
    void SelectVessel(parts::Vessel* vessel);

    // Context buttons and the control pad.
    void UpdateVesselButtons();
    void HideArrowButtons();
    void ShowArrowButtons();

    // Recovery, debris and destroying (each asks first where it cannot be undone).
    void StartRecovery();
    void CancelRecovery();
    void CompleteRecovery();
    void AskRate();
    void OpenRating();
    void AskEliminateDebris();
    void ConfirmEliminateDebris();
    void DestroySelectedVessel();
    void ConfirmVesselDestroy();
    // The selection is shown: the map view, or a craft picked in the near view.
    bool SelectionShown() const { return mapView || nearSelection; }
    // Wide summary layout (landscape screens).
    bool WideLayout() const;
    void SetCameraDistance(float newDistance);
    // Pinch and wheel: the distance times the factor, kept within the camera's range.
    void ApplyZoom(float zoomDelta);
    // Pan by a pixel delta (finger movement reversed), at most 50 m from the vessel.
    void ApplyDraging(Vec2 deltaPixel, Vec2 screen);
    // A tap on the world plane: uses the main vessel's part under it.
    void ClickEmpty(Vec2 worldPos);

    // The map view (flight_map.cpp): shown instead of the flight view while mapView is set.
    map::MapView* Map() const { return map_.get(); }
    void ToggleMap();
    // Builds the map's drawing and attaches it to the start body.
    void InitializeMapView();
    // After a launch: the map follows the launch body, around the pad.
    void MapFollowLaunch(const orbits::Double3& pad);
    // The save's map fields from the map, and the map from them (opens it if it was open).
    void StoreMapState();
    void RestoreMapState();
    // Set by a launch or a resume until the map is first opened: that opening shows the craft's
    // body whole and its orbit. After a resume the saved view is kept when it already shows the
    // body whole and the craft.
    bool mapFirstViewPending = false;
    bool mapFirstViewKeepsSaved = false;
    void FrameFirstMapView(parts::Vessel* v);
    bool SavedMapViewShows(parts::Vessel* v);
    // Puts the craft in the middle of the map when it is outside the view; true when it moved.
    bool RecentreMapOnCraftOutOfView(parts::Vessel* v);
    // A pan since the map was opened: the view then stays where the player put it.
    bool mapPannedSinceOpen = false;
    // A switch of the main vessel: the map follows its body, the old one becomes the selection.
    void MapOnVesselSwitched(parts::Vessel* previous);
    void DrawMap(render::DrawList& list, Vec2 screen);

    // Writes the running flight under the persistent save key.
    void UpdatePersistantSave();
    // Named flights: the running flight added to the list under a name (refused with a message
    // while no rocket is controlled), and entry index of the list put in its place.
    bool SaveQuicksave(const std::string& name);
    bool LoadQuicksave(int index);

    // Leaving the scene.
    void Relaunch();
    void BuildNew();
    void ExitGameScene();
    // The menu's tutorial entry: asks first, since the flight is left for the main menu.
    void AskOpenTutorial();
    // Leaves for the main menu, which opens the tutorial.
    void OpenTutorial();
    // The run ends without the menu (the window closed, a signal, the last frame of a --frames
    // run): the flight is saved as it is now.
    void OnApplicationQuit();

    parts::FlightWorld* World() const { return world_.get(); }
    // The flight's shared state; an empty one while there is no world (content failed to load).
    parts::FlightState& State();
    const parts::FlightState& State() const;
    terrain::PlanetManager* Planets() const { return planets_.get(); }
    const orbits::SolarSystem* System() const { return system_.get(); }
    parts::VesselFlight* MainFlight() const;
    bool HasMainVessel() const;
    // The camera this controller places (the scene's, or its own in headless runs).
    const render::Camera& GetCamera() const;
    Vec2 Screen() const;

    // PlanetHost.
    std::vector<terrain::ChunkSet::Craft> Crafts() const override;
    void UnloadCraft(std::size_t index) override;
    orbits::Double3 PositionOffset() const override;
    void SetPositionOffset(const orbits::Double3& offset) override;
    void OffsetScenePosition(Vec2 change) override;
    float CameraDistance() const override { return cameraDistanceGame; }
    double FrameTime() const override;
    void ShowMsg(const std::string& text) override;
    const texts::MessageTable& Texts() const override;

  private:
    bool LoadContent(std::string* error);
    void RegularUpdate();
    void FrameStartWarp();
    void SyncPlanet();
    // The crash message for parts that broke near the main vessel since the last frame.
    void ReportImpacts();
    // Uses the main vessel's next parachutes like taps: the packed ones, else the half-open
    // ones (never cuts one). False when there is none to use.
    bool StageParachutes();
    // The free band of the near view around the main vessel, and the craft's reach it frames
    // (remeasured when the main vessel or its part count changes).
    flight::FreeView FreeViewFor(Vec2 screen);
    // The same at another camera distance: the craft's column narrows as the camera backs off.
    flight::FreeView FreeViewAt(Vec2 screen, float cameraDistance);
    // The nearest camera distance, at least the current one, at which the craft fits the free
    // band its own column leaves at that distance.
    float LaunchFramingDistance(Vec2 screen);
    // The main vessel's engines burning now, to tell after a separation which of them went.
    std::vector<const parts::Part*> MainBurningEngines() const;
    // After a separation: says so when engines that were burning went with the stage let go.
    void ReportBurningSeparation(const std::vector<const parts::Part*>& burningBefore);

    // The main vessel's turn on the screen (its body's angle less the camera's roll; degrees).
    float CraftAngleOnScreen() const;

    // A launch: the first frame ends frame the craft (camera distance) in the free band, a few
    // of them, since controls that come up with the craft (the recover button) join a frame or
    // two later; the distance only grows meanwhile.
    static constexpr int kLaunchFramingFrames = 6;
    int framingFramesLeft_ = 0;
    // The distance the framing set last; a zoom of the player's since ends the framing.
    float framedDistance_ = 0;
    // Where the craft's centre of mass is drawn (pixels), eased towards where the framing wants
    // it; it starts there.
    static constexpr float kFramingEaseTime = 0.3f;  // s
    bool framingEased_ = false;
    Vec2 framingPixel_;
    const parts::Vessel* reachVessel_ = nullptr;
    std::size_t reachParts_ = 0;
    flight::CraftReach reach_;

    std::unique_ptr<orbits::SolarSystem> system_;
    std::unique_ptr<parts::PartDatabase> database_;
    std::unique_ptr<terrain::TerrainCatalogue> terrains_;
    std::unique_ptr<parts::FlightWorld> world_;
    std::unique_ptr<terrain::PlanetManager> planets_;
    std::unique_ptr<parts::Staging> staging_;
    std::unique_ptr<render::Camera> ownCamera_;
    std::unique_ptr<map::MapView> map_;
    std::unique_ptr<map::MapDrawing> mapDrawing_;
    void PlaceMapCamera(render::Camera& camera);
    parts::FlightState noWorld_;
    // Draws the thrust shake; a fixed start, so runs with the same inputs shake alike.
    std::mt19937 shakeRandom_{20260101u};
    orbits::Double3 planetOffset_;
    bool contentLoaded_ = false;
    // Where the main vessel was at the last frame end, to tell its crashes from others'.
    orbits::Double3 lastMainGlobal_;
    bool hadMain_ = false;
};

}  // namespace apo::game
