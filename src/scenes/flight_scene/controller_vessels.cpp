// The flight controller's end-of-mission and housekeeping actions: switching craft, the context
// buttons, recovery with its summary and the rating invitation, clearing debris, destroying the
// selected craft.

#include "design/utility.h"
#include "flight/flight_world.h"
#include "flight/vessel_actions.h"
#include "flight/vessel_lifecycle.h"
#include "game/language.h"
#include "game/ref.h"
#include "game/settings.h"
#include "parts/fleet.h"
#include "parts/vessel.h"
#include "platform/app/application.h"
#include "platform/engine/services.h"
#include "platform/log/log.h"
#include "scenes/flight_scene/controller.h"
#include "ui/warning.h"

namespace apo::game {
bool Controller::WideLayout() const {
    const Vec2 screen = Screen();
    return screen.x >= screen.y;
}

// Hands the selected craft to the one-argument overload, then reads the selection again, since
// that call may have changed it. Near selection stays off in the map view and for the main vessel.
void Controller::SwitchVessel() {
    SwitchVessel(State().selectedVessel);
    // The craft just left is the selection now: switching back is offered at once.
    parts::Vessel* left = State().selectedVessel;
    nearSelection = !mapView && world_ && world_->FlightOf(left) && left != State().mainVessel;
    UpdateVesselButtons();
}

// A craft without a flight in this world clears the selection. The main vessel can be selected,
// but does not count as a near selection.
void Controller::SelectVessel(parts::Vessel* vessel) {
    if (!world_) return;
    State().selectedVessel = world_->FlightOf(vessel) ? vessel : nullptr;
    nearSelection =
        !mapView && State().selectedVessel && State().selectedVessel != State().mainVessel;
    UpdateVesselButtons();
}

void Controller::UpdateVesselButtons() {
    if (!world_) {
        vesselButtons = {};
        return;
    }
    // A picked craft that is gone (destroyed, merged) is no longer a selection.
    if (nearSelection && !world_->FlightOf(State().selectedVessel)) nearSelection = false;
    vesselButtons = parts::WantedVesselButtons(*world_, SelectionShown());
}

void Controller::HideArrowButtons() {
    controlPadHidden = true;
}

void Controller::ShowArrowButtons() {
    controlPadHidden = false;
}

// Opens the recovery panel for the craft that VesselToRecover picks. With no such craft the panel
// still opens, titled as a full recovery and with no milestones. The rating dialog also leads back
// here, so everything is worked out afresh each time.
void Controller::StartRecovery() {
    if (!world_) return;
    HideArrowButtons();
    parts::VesselFlight* v = parts::VesselToRecover(*world_, SelectionShown());
    const bool isMain = v && &v->GetVessel() == State().mainVessel;
    recoveryPanel.title = Caption(isMain ? "vessel.completeMission" : "vessel.recoverFully");
    const std::vector<std::string> milestones =
        v ? parts::PruneRecoveryMilestones(v->GetVessel().vesselAchievements, startAdress)
          : std::vector<std::string>{};
    std::vector<std::string> shown;
    for (const std::string& m : milestones)
        shown.push_back(texts::Retranslate(m, Texts(), texts::MilestoneKeys()));
    recoveryPanel.summary = parts::LayOutRecoverySummary(shown, WideLayout());
    recoveryPanel.shown = true;
}

void Controller::CancelRecovery() {
    recoveryPanel.shown = false;
    ShowArrowButtons();
}

// Picks the craft again instead of keeping the one StartRecovery showed, since the flight may have
// changed while the panel was open. A craft off the surface leaves the panel as it is. Recovering
// another craft keeps the flight going; recovering the main vessel ends it, unless a rating prompt
// comes first.
void Controller::CompleteRecovery() {
    if (!world_) return;
    parts::VesselFlight* v = parts::VesselToRecover(*world_, SelectionShown());
    if (!v || !v->OnSurface()) return;
    parts::Vessel& vessel = v->GetVessel();
    if (&vessel != State().mainVessel) {
        vessel.DestroyVessel();
        // Flights are synced before the buttons are worked out, so that UpdateVesselButtons sees
        // the world after the removal.
        world_->SyncFlights();
        CancelRecovery();
        UpdateVesselButtons();
        return;
    }
    using saving::SettingKey;
    parts::RatingFlags flags;
    flags.askedToRate1 = saving::LoadSetting(SettingKey::askedToRate1);
    flags.askedToRate2 = saving::LoadSetting(SettingKey::askedToRate2);
    flags.hasRated = saving::LoadSetting(SettingKey::hasRated);
    switch (parts::RatingPromptFor(vessel.vesselAchievements, startAdress, flags)) {
        case parts::RatingPrompt::FirstOrbit:
            // The flag is saved before the question, so the prompt counts as asked whatever the
            // answer. The return leaves the craft in place: both answers lead back to
            // StartRecovery, where the player confirms again.
            saving::SaveSetting(SettingKey::askedToRate1, true);
            AskRate();
            CancelRecovery();
            return;
        case parts::RatingPrompt::MoonLanding:
            saving::SaveSetting(SettingKey::askedToRate2, true);
            AskRate();
            CancelRecovery();
            return;
        case parts::RatingPrompt::None:
            break;
    }
    recoveryPanel.shown = false;
    vessel.DestroyVessel();
    world_->SyncFlights();
    Ref::LoadScene(SceneType::MainMenu);
    // The flight is over: the save keeps the other craft but no main vessel to resume.
    UpdatePersistantSave();
}

void Controller::AskRate() {
    if (!Ref::warning) return;
    Ref::warning->ShowWarning(
        Caption("rating.text"), {1260, 750}, Caption("rating.rate"), [this] { OpenRating(); },
        Caption("vessel.cancel"), [this] { StartRecovery(); }, 220);
}

void Controller::OpenRating() {
    if (auto* app = GetServices().Get<app::Application>()) app->OpenUrl(ratingUrl);
    saving::SaveSetting(saving::SettingKey::hasRated, true);
    StartRecovery();
}

// Without a warning dialog the debris is cleared at once. Cancelling needs no handler, as nothing
// was hidden before the question.
void Controller::AskEliminateDebris() {
    if (!Ref::warning) return ConfirmEliminateDebris();
    Ref::warning->ShowWarning(
        design::Utility::SplitLines(Caption("vessel.clearDebrisAsk")), {1300, 335},
        Caption("vessel.clearDebris"), [this] { ConfirmEliminateDebris(); },
        Caption("vessel.cancel"), nullptr, 180);
}

void Controller::ConfirmEliminateDebris() {
    if (!world_) return;
    const int n = parts::EliminateDebris(*world_);
    log::Info("flight: cleared ", n, " pieces of debris");
    // The near selection may have been among the debris; the update drops it if its flight is
    // gone.
    UpdateVesselButtons();
}

// Needs a selected craft that has a flight and is not the main vessel. The arrow buttons are
// hidden while the question is open, and both answers bring them back: cancelling directly,
// agreeing through ConfirmVesselDestroy.
void Controller::DestroySelectedVessel() {
    parts::Vessel* selected = State().selectedVessel;
    if (!world_ || !world_->FlightOf(selected) || selected == State().mainVessel) return;
    HideArrowButtons();
    if (!Ref::warning) return ConfirmVesselDestroy();
    Ref::warning->ShowWarning(
        design::Utility::SplitLines(Caption("vessel.destroyAsk")), {1220, 175},
        Caption("vessel.destroy"), [this] { ConfirmVesselDestroy(); }, Caption("vessel.cancel"),
        [this] { ShowArrowButtons(); }, 160);
}

void Controller::ConfirmVesselDestroy() {
    ShowArrowButtons();
    parts::Vessel* selected = State().selectedVessel;
    // Checked again, because the craft may have gone or become the main vessel while the question
    // was open.
    if (world_ && world_->FlightOf(selected) && selected != State().mainVessel) {
        selected->DestroyVessel();
        world_->SyncFlights();
    }
    nearSelection = false;
    UpdateVesselButtons();
}

}  // namespace apo::game
