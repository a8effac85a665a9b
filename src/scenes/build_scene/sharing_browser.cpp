/*
 * Runs the in-game browser for shared designs: listing them by category, voting, loading, deleting
 * and uploading the current build. A button press goes from Update through a Control's action to a
 * request method, which first has the connection checked and then sends a packet; the answer
 * changes the tiles and flags from which Controls and Draw build the next frame. Answers arrive
 * later, so their callbacks test the token alive_ before touching the object, and page answers
 * also carry a tag that tells them from those of a newer page. Start must run first, because it
 * creates that token.
 */
#include "scenes/build_scene/sharing_browser.h"

#include <algorithm>
#include <memory>

#include "game/language.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/render/renderer.h"
#include "scenes/build_scene/build.h"
#include "scenes/build_scene/build_scene_view.h"
#include "scenes/build_scene/design_preview.h"
#include "sharing/client/game_tracker.h"
#include "texts/translation.h"
#include "ui/interface_sound.h"
#include "ui/msg_controller.h"
#include "ui/touch_keyboard.h"
#include "ui/ui_widgets.h"

namespace apo::design {
namespace {

using engine::Vec2;
using render::Color;
using sharing::GameTracker;

constexpr const char* kShareButton = "Share Button";
constexpr const char* kMenuCover = "Sharing Menu";
constexpr int kLayer = 6;  // above the picker
// A design with more text than this (524288 bytes) is dropped on arrival, before it reaches
// `pages` or the preview is built from it.
constexpr size_t kMaxDesignBytes = 512 * 1024;

std::string T(std::string_view key) {
    return texts::SharingText(key);
}

void Show(const std::string& text) {
    game::MsgController::ShowMsg(text);
}

// Design ids come from the server: short and printable, or not used.
bool UsableId(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    return std::all_of(id.begin(), id.end(), [](unsigned char c) { return c > 0x20 && c < 0x7f; });
}

void Text(render::DrawList& list, const std::string& text, Vec2 at, float size, Color color,
          int order, render::Text::Align align = render::Text::Align::Center,
          render::Text::VAlign valign = render::Text::VAlign::Middle, int layer = kLayer,
          float maxWidth = 0) {
    render::Text t;
    t.space = render::Space::Screen;
    t.text = text;
    t.position = {at.x, at.y, 0};
    t.size = size;
    t.color = color;
    t.align = align;
    t.valign = valign;
    t.maxWidth = maxWidth;
    t.sorting = {layer, order};
    list.Add(t);
}

// A short text of at most `chars` code points, with "…" when cut.
std::string Shorten(const std::string& text, size_t chars) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Continuation bytes have the form 10xxxxxx and are not counted, so a cut falls at the
        // start of a character and never inside one.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // The count is compared before it goes up: with chars = 14 the cut comes at the start of
        // the fifteenth character, and a text of exactly fourteen is returned whole.
        if (count++ == chars) return text.substr(0, i) + "…";
    }
    return text;
}

}  // namespace

void Sharing::Start() {
    sharing = this;
    // Callbacks hold this token weakly. Its value does not matter, only whether it still exists;
    // OnDestroy drops it.
    alive_ = std::make_shared<int>(0);
    if (!view_) return;
    game::InputController::UIColliders group;
    group.grupName = "Sharing";
    game::InputController::BoxCollider share;
    share.name = kShareButton;
    share.caption = game::Caption("share.button");
    share.anchor = {1, 1};
    // Under the clear button, at the end of the save, load and clear row.
    share.offset = {-75, -160};
    share.size = {130, 90};
    share.onClick = [this] { OpenDownloadMenu(); };
    // While a menu is open it covers the rest of the scene's controls.
    game::InputController::BoxCollider cover;
    cover.name = kMenuCover;
    cover.active = false;
    cover.clickVolume = -1;
    // Closed, it shrinks to the screen's top-right corner, clear of every other control.
    cover.anchor = {1, 1};
    cover.size = {0, 0};
    group.colliders = {share, cover};
    auto& groups = view_->Router().uIColliders;
    groups.insert(groups.begin(), std::move(group));
    // Credentials the server rejected close the browser; a new connection follows.
    if (GameTracker::Tracker)
        GameTracker::Tracker->onCredentialsRejected = Guarded([this] {
            // Both calls may run when their menu is already shut: hiding tiles again changes
            // nothing, and CloseUpload touches the keyboard only while the upload menu is open.
            CloseDownloadMenu();
            CloseUpload();
        });
}

// Wraps a callback so that it does nothing once this object is destroyed. The token is captured at
// the time of wrapping, so a function wrapped before Start would never run. An empty `fn` is
// accepted and ignored.
std::function<void()> Sharing::Guarded(std::function<void()> fn) {
    std::weak_ptr<int> alive = alive_;
    return [alive, fn = std::move(fn)] {
        if (!alive.expired() && fn) fn();
    };
}

// Runs `next` only after the connection check has found a connected client. Otherwise the player
// gets a message, the browser closes and the connection is dropped. `next` needs no guard of its
// own, since it is called from inside a guarded callback.
void Sharing::PreCheck(std::function<void()> next) {
    GameTracker* tracker = GameTracker::Tracker;
    if (!tracker) return;
    tracker->CheckConnection(Guarded([this, tracker, next] {
        if (tracker->client() && tracker->client()->rec->isConnected()) {
            next();
            return;
        }
        Show(T("Sharing_No_Server"));
        CloseDownloadMenu();
        tracker->DropConnection();
    }));
}

void Sharing::OpenUpload() {
    GameTracker* tracker = GameTracker::Tracker;
    if (!tracker) return;
    // Guarded separately from the check below, because StartConnection takes this callback itself
    // and may call it well after the check has ended.
    auto open = Guarded([this] {
        CloseDownloadMenu();
        uploadMenu = true;
        uploadTitle.clear();
        // The keyboard receives the address of uploadTitle, cleared just before, so each upload
        // starts without the previous title.
        if (game::TouchKeyboard::main) game::TouchKeyboard::main->OpenKeyboard(&uploadTitle);
    });
    tracker->CheckConnection(Guarded([tracker, open] {
        if (tracker->Authenticated())
            open();
        else
            tracker->StartConnection(open);
    }));
}

void Sharing::CloseUpload() {
    // The keyboard is shared through a static pointer; the uploadMenu test keeps this from closing
    // it while some other screen is using it.
    if (uploadMenu && game::TouchKeyboard::main) game::TouchKeyboard::main->CloseKeyboard();
    uploadMenu = false;
}

void Sharing::Upload() {
    GameTracker* tracker = GameTracker::Tracker;
    if (!tracker || !view_ || !view_->GetBuild()) return;
    // Read at the moment of the press and captured by value below, so later typing does not change
    // the title being sent.
    const std::string title =
        game::TouchKeyboard::main ? game::TouchKeyboard::main->GetText("") : uploadTitle;
    // Without a title nothing is sent and the menu stays open for the player to enter one.
    if (title.empty()) return;
    tracker->CheckConnection(Guarded([this, tracker, title] {
        if (!tracker->client()) return Show(T("Sharing_No_Server"));
        auto request = std::make_shared<sharing::UploadRocketRequest>();
        request->toUpload.Title = title;
        request->toUpload.Description = "Uploaded before descriptions where supported.";
        request->toUpload.JSON = view_->GetBuild()->GetBuildJson(title);
        log::Info("sharing: uploading ", title);
        // The token is tested by hand here because Guarded wraps only functions without arguments,
        // and this callback receives the packet.
        std::weak_ptr<int> alive = alive_;
        tracker->client()->AuthedRequest(request, [this, alive](const sockets::DefaultPacket& p) {
            if (alive.expired()) return;
            if (p.Success) {
                log::Info("sharing: uploaded");
                CloseUpload();
                Show(T("Sharing_Upload_Success"));
                return;
            }
            log::Warning("sharing: upload failed: ", p.Error);
            // Only the upload limit error is passed on in the server's own words; other failures
            // get a general message. In both cases the menu stays open, so the player can try
            // again.
            const auto* error = p.As<sharing::ServerErrorPacket>();
            if (error && error->Task == sharing::kUploadLimitTask)
                Show(sharing::ShowableServerText(p.Error));
            else
                Show(T("Sharing_Upload_Failed"));
        });
    }));
}

void Sharing::OpenDownloadMenu() {
    GameTracker* tracker = GameTracker::Tracker;
    if (!tracker) return;
    tracker->CheckConnection(Guarded([this, tracker] {
        if (tracker->Authenticated())
            ShowActualPage();
        else
            tracker->StartConnection(Guarded([this] { ShowActualPage(); }));
    }));
}

void Sharing::CloseDownloadMenu() {
    downloadMenu = false;
    // Hiding the tiles also frees their preview textures, so a closed browser holds none.
    HidePosts();
}

void Sharing::ShowActualPage() {
    HidePosts();
    downloadMenu = true;
    // A fresh browser starts on the first page of the newest designs.
    pageNumber = 1;
    currentCatgory = TrendCategory::NEW;
    // The server counts pages from 0 while pageNumber counts from 1, so index 0 here is page 1 on
    // screen. The failure callback needs no Guarded, because LoadPage calls it only where the
    // token has already been tested.
    LoadPage(TrendCategory::NEW, 0, Guarded([this] { categoryEmpty = pagesIDS.empty(); }),
             [this](const std::string&) { categoryEmpty = true; });
}

void Sharing::HidePosts() {
    for (auto& post : rocketPostReference) post.HidePage();
    FreePreviews();
}

// Handle 0 means no picture. Setting it back after freeing keeps a second call from freeing the
// same texture twice, and Draw skips the picture of such a tile.
void Sharing::FreePreviews() {
    auto* renderer = GetServices().Get<render::Renderer>();
    for (auto& post : rocketPostReference) {
        if (post.previewImage && renderer) renderer->FreeTexture(post.previewImage);
        post.previewImage = 0;
    }
}

// Loads a page in two stages: one request for the list of ids, then one request per design.
// `pageNum` counts from 0. `doAfter` runs once the ids are in and the design requests have been
// sent, not when the designs have arrived; `onFail` runs instead when the list cannot be had.
void Sharing::LoadPage(const std::string& category, int pageNum, std::function<void()> doAfter,
                       std::function<void(const std::string&)> onFail) {
    GameTracker* tracker = GameTracker::Tracker;
    if (!tracker) return;
    tracker->CheckConnection(Guarded([this, tracker, category, pageNum, doAfter, onFail] {
        // A request made while another page is pending is dropped, not queued, and neither
        // callback is called, so the page number stays in step with what is shown.
        if (requestingPage) return;
        if (!tracker->client()) {
            if (onFail) onFail("");
            return;
        }
        requestingPage = true;
        // Emptied at once so that voting, loading or deleting finds nothing for a tile until its
        // new design has arrived.
        pages.clear();
        // Each page request gets a new number. Answers compare their copy with pageTag_ and are
        // ignored when a newer page has been asked for since.
        const int tag = ++pageTag_;
        auto request = std::make_shared<sharing::CategoryRequestPacket>();
        request->Page = pageNum;
        request->Category.categoryName = category;
        std::weak_ptr<int> alive = alive_;
        tracker->client()->AuthedRequest(request, [=, this](const sockets::DefaultPacket& p) {
            if (alive.expired()) return;
            log::Info("Got response!");
            // Released before the returns below; otherwise one failed page would block later ones
            // for good.
            requestingPage = false;
            // The category last answered, which ReloadPage asks for again. The similarly spelled
            // currentCatgory is the selected tab: it drives the highlight, the caption and the
            // page buttons.
            currentCategory = category;
            if (tag != pageTag_) return;
            const auto* answer = p.As<sharing::CategoryResponsePacket>();
            if (!p.Success || !answer) {
                // The old tiles are cleared on failure, so designs of the previous page are not
                // shown as if they belonged to this one.
                HidePosts();
                pagesIDS.clear();
                log::Warning("sharing: page ", pageNum, " of ", category, " failed: ", p.Error);
                if (onFail) onFail(sharing::ShowableServerText(p.Error));
                return;
            }
            pagesIDS.clear();
            // Unusable ids are skipped and the rest close up, at most kTiles of them. The position
            // in pagesIDS is then the tile number and also the key in `pages`.
            for (const auto& id : answer->onPage)
                if (UsableId(id) && static_cast<int>(pagesIDS.size()) < kTiles)
                    pagesIDS.push_back(id);
            // Old pictures go now, but tiles about to be refilled stay visible with their old text
            // until their design arrives. Only tiles past the last id are hidden.
            FreePreviews();
            for (int i = 0; i < kTiles; ++i) {
                if (i >= static_cast<int>(pagesIDS.size())) {
                    rocketPostReference[i].HidePage();
                    continue;
                }
                auto download = std::make_shared<sharing::DownloadRequestPacket>();
                download->targetRocket = pagesIDS[i];
                // Fetched again rather than reusing the pointer captured earlier, since this runs
                // when the answer arrives and the tracker may be different or gone by then.
                GameTracker* t = GameTracker::Tracker;
                if (!t || !t->client()) break;
                t->client()->AuthedRequest(download, [=, this](const sockets::DefaultPacket& d) {
                    // The tag test must come before pagesIDS[i] is read: while the tag is
                    // unchanged, the list is still the one this request was made from, so the
                    // index is valid.
                    if (alive.expired() || tag != pageTag_) return;
                    const auto* rocket = d.As<sharing::RocketResponsePacket>();
                    // The answer has to be for the id that was asked for; a different design would
                    // end up under the wrong tile number.
                    if (!d.Success || !rocket || rocket->response.ID != pagesIDS[i] ||
                        rocket->response.JSON.size() > kMaxDesignBytes)
                        return;
                    const sharing::CLRocket& r = rocket->response;
                    // Stored before the preview is attempted, so a design without a picture can
                    // still be voted on and loaded.
                    pages[i] = r;
                    log::Info("setting ", i, " to ", r.ID);
                    RocketPost& post = rocketPostReference[i];
                    post.LoadPage(sharing::ShowableServerText(r.Title), r.ID, r.Score,
                                  r.LocalUpvote, r.LocalDownvote, r.CanDelete);
                    auto* renderer = GetServices().Get<render::Renderer>();
                    if (post.previewImage && renderer) renderer->FreeTexture(post.previewImage);
                    post.previewImage = 0;
                    if (renderer && view_ && view_->GetBuild()) {
                        std::string error;
                        // A result of 0 means no picture could be made; the reason is logged and
                        // the tile is shown without one.
                        post.previewImage = DesignPreview::CreatePreviewIcon(
                            r.JSON, view_->GetBuild()->partDatabase, *renderer, &error);
                        if (!post.previewImage)
                            log::Warning("sharing: no preview of ", r.ID, ": ", error);
                    }
                });
            }
            if (doAfter) doAfter();
        });
    }));
}

void Sharing::InitCategory(const std::string& category) {
    PreCheck([this, category] {
        pageNumber = 1;
        // The tab highlight moves only when the page has been answered, so a failed request leaves
        // the old tab lit.
        LoadPage(category, 0, Guarded([this, category] {
                     currentCatgory = category;
                     categoryEmpty = pagesIDS.empty();
                 }),
                 [this](const std::string&) { categoryEmpty = true; });
    });
}

void Sharing::RequestNextPage() {
    if (pageNumber >= 100) return;
    PreCheck([this] {
        // pageNumber counts from 1, so passed on unchanged it is the index of the following page:
        // on page 3 index 2 is shown, index 3 is requested, and NextPage then makes it 4. The
        // number moves only on success.
        LoadPage(currentCatgory, pageNumber, Guarded([this] {
                     NextPage();
                     categoryEmpty = pagesIDS.empty();
                 }),
                 [this](const std::string&) { categoryEmpty = true; });
    });
}

void Sharing::RequestPreviousPage() {
    // The index of the previous page is two less: page 3 asks for index 1, which is page 2. On
    // page 1 it would be -1, so nothing is sent.
    if (pageNumber - 2 < 0) return;
    PreCheck([this] {
        // Tested again because the connection check may take a while and an earlier answer can
        // have changed the page number meanwhile.
        if (pageNumber - 2 < 0) return;
        LoadPage(currentCatgory, pageNumber - 2, Guarded([this] {
                     PreviousPage();
                     categoryEmpty = pagesIDS.empty();
                 }),
                 [this](const std::string&) { categoryEmpty = true; });
    });
}

void Sharing::NextPage() {
    // The limit is repeated here because this runs on the answer, later than the test in
    // RequestNextPage.
    if (pageNumber >= 100) return;
    ++pageNumber;
}

void Sharing::PreviousPage() {
    if (pageNumber <= 1) return;
    --pageNumber;
}

void Sharing::ReloadPage(std::function<void()> doafter) {
    // Turns the shown page back into a server index: page 4 asks for index 3. The max keeps the
    // index from going below 0.
    LoadPage(currentCategory, std::max(0, pageNumber - 1), Guarded([this, doafter] {
                 categoryEmpty = pagesIDS.empty();
                 if (doafter) doafter();
             }),
             [this](const std::string&) { categoryEmpty = true; });
}

// Finds a tile by its design id, or returns null. Hidden tiles are searched too, since HidePage
// leaves their ID in place.
RocketPost* Sharing::GetPost(const std::string& ID) {
    for (auto& post : rocketPostReference)
        if (post.ID == ID) return &post;
    return nullptr;
}

void Sharing::Vote(int tabIndex, bool up) {
    PreCheck([this, tabIndex, up] {
        // Up and down votes have separate flags, so one of each may be under way, but not two of
        // the same kind.
        bool& flag = up ? Upvoting : Downvoting;
        if (flag) return Show(T("Sharing_Wait_Request"));
        auto it = pages.find(tabIndex);
        if (it == pages.end()) return;  // the design has not arrived
        GameTracker* tracker = GameTracker::Tracker;
        if (!tracker || !tracker->client()) return;
        // Copied, because `pages` may be cleared by another page load before the answer to the
        // vote comes.
        const std::string id = it->second.ID;
        // Stays set until the answer, which clears it before looking at success, so a failed vote
        // does not block the next one.
        flag = true;
        auto request = std::make_shared<sharing::VotePacket>();
        request->vote = up;
        request->voteOn = id;
        std::weak_ptr<int> alive = alive_;
        tracker->client()->AuthedRequest(request, [=, this](const sockets::DefaultPacket& p) {
            if (alive.expired()) return;
            (up ? Upvoting : Downvoting) = false;
            const auto* answer = p.As<sharing::VoteResponse>();
            if (!p.Success || !answer) {
                log::Warning("sharing: vote on ", id, " failed: ", p.Error);
                return Show(T("Sharing_Vote_Failed"));
            }
            const bool placed = answer->Action == sharing::kVotePlaced;
            log::Info("sharing: vote ", placed ? "placed" : "revoked", " on ", id);
            Show(placed ? T("Sharing_Vote_Placed") : T("Sharing_Vote_Revoked"));
            // Reloading brings the new score and highlights from the server. The flash starts when
            // the list of ids is back, on the tile still holding this ID, and runs on while the
            // design itself is being fetched.
            ReloadPage(Guarded([this, id] {
                if (RocketPost* post = GetPost(id)) post->PlayAnimation();
            }));
        });
    });
}

void Sharing::Upvote(int tabIndex) {
    Vote(tabIndex, true);
}

void Sharing::Downvote(int tabIndex) {
    Vote(tabIndex, false);
}

void Sharing::Download(int tabIndex) {
    PreCheck([this, tabIndex] {
        // Uses the text that came with the tile, so loading a design sends no further download
        // request. A tile whose design has not arrived does nothing.
        auto it = pages.find(tabIndex);
        if (it == pages.end() || !view_ || !view_->GetBuild()) return;
        log::Info("Downloaded ", tabIndex);
        std::string error;
        // When the design cannot be read the browser stays open, so the player can choose another.
        if (!view_->GetBuild()->LoadSaveText(it->second.JSON, &error)) {
            log::Warning("sharing: the design ", it->second.ID, " cannot be loaded: ", error);
            Show(game::Caption("build.designUnreadable"));
            return;
        }
        CloseDownloadMenu();
    });
}

void Sharing::Delete(int tabIndex) {
    PreCheck([this, tabIndex] {
        log::Info("Deleted ", tabIndex);
        if (Deleting) return Show(T("Sharing_Wait_Request"));
        // Both tests are needed: `pages` shows that the design has arrived, and the size test
        // protects the index into pagesIDS below.
        if (pages.find(tabIndex) == pages.end() || tabIndex >= static_cast<int>(pagesIDS.size()))
            return;
        GameTracker* tracker = GameTracker::Tracker;
        if (!tracker || !tracker->client()) return;
        Deleting = true;
        auto request = std::make_shared<sharing::DeletePacket>();
        request->Target = pagesIDS[tabIndex];
        std::weak_ptr<int> alive = alive_;
        tracker->client()->AuthedRequest(request, [this, alive](const sockets::DefaultPacket& p) {
            if (alive.expired()) return;
            Deleting = false;
            if (p.Success) {
                log::Info("sharing: design deleted");
                Show(game::Caption("share.deleted"));
                // The page is fetched again so that the deleted design leaves its tile and the
                // others move up. ReloadPage accepts an empty callback.
                ReloadPage(nullptr);
            } else {
                Show(game::Texts().Format("share.deleteFailed",
                                          {sharing::ShowableServerText(p.Error)}));
            }
        });
    });
}

// Builds the buttons of the open menu afresh from the current state; with both menus shut the list
// is empty. Positions are lower-left corners with y growing upwards, and `s` scales layout units
// to the screen. Update tests touches against this list and Draw paints the same one, so what is
// seen is what can be pressed.
std::vector<Sharing::Control> Sharing::Controls(Vec2 screen, float s) {
    std::vector<Control> c;
    auto add = [&](std::string name, std::string caption, Vec2 min, Vec2 size,
                   std::function<void()> action, bool dimmed = false, bool lit = false) {
        c.push_back(
            {std::move(name), std::move(caption), min, size, std::move(action), dimmed, lit});
    };
    if (uploadMenu) {
        const Vec2 min{screen.x - 480 * s, screen.y - 430 * s};
        add("Publish Button", game::Caption("share.publish"), {min.x + 30 * s, min.y + 20 * s},
            {190 * s, 80 * s}, [this] { Upload(); });
        add("Cancel Upload Button", game::Caption("share.cancelUpload"),
            {min.x + 250 * s, min.y + 20 * s}, {190 * s, 80 * s}, [this] { CloseUpload(); });
        return c;
    }
    if (!downloadMenu) return c;
    const char* cats[] = {TrendCategory::TOP, TrendCategory::HOT, TrendCategory::NEW,
                          TrendCategory::OWN};
    // Four tabs and five gaps of 10 fill the width: on a 720 by 1280 screen s is 1 and a tab is
    // (720 - 50) / 4 = 167.5 wide.
    const float tabW = (screen.x - 50 * s) / 4;
    for (int i = 0; i < 4; ++i) {
        // A copy per pass, so each action captures its own category name.
        std::string cat = cats[i];
        add(
            std::string("Category ") + cat, game::Caption("share." + cat),
            {10 * s + i * (tabW + 10 * s), screen.y - 100 * s}, {tabW, 80 * s},
            [this, cat] { InitCategory(cat); }, false, currentCatgory == cat);
    }
    const float tileW = (screen.x - 30 * s) / 2;
    const float tileH = 300 * s;
    for (int i = 0; i < kTiles; ++i) {
        const RocketPost& post = rocketPostReference[i];
        if (!post.visible) continue;
        // Two columns, filled row by row from the top. On a 720 by 1280 screen tileW is 345, and
        // tile 3 is in column 1, row 1: x = 10 + 355 = 365, y = 1280 - 120 - 620 = 540. Draw
        // repeats this formula, so the two must be changed together.
        const Vec2 min{10 * s + (i % 2) * (tileW + 10 * s),
                       screen.y - 120 * s - (i / 2 + 1) * (tileH + 10 * s)};
        // Sized for four buttons and five gaps, also when Delete is absent, so the other three
        // keep their places.
        const float bw = (tileW - 50 * s) / 4;
        const std::string n = std::to_string(i);
        add(
            "Tile " + n + " Up", game::Caption("share.up"), {min.x + 10 * s, min.y + 10 * s},
            {bw, 60 * s}, [this, i] { Upvote(i); }, false, post.upVoteHighlight);
        add(
            "Tile " + n + " Down", game::Caption("share.down"),
            {min.x + 20 * s + bw, min.y + 10 * s}, {bw, 60 * s}, [this, i] { Downvote(i); }, false,
            post.downVoteHightlight);
        add("Tile " + n + " Load", game::Caption("share.load"),
            {min.x + 30 * s + 2 * bw, min.y + 10 * s}, {bw, 60 * s}, [this, i] { Download(i); });
        if (post.deleteButton)
            add("Tile " + n + " Delete", game::Caption("share.delete"),
                {min.x + 40 * s + 3 * bw, min.y + 10 * s}, {bw, 60 * s}, [this, i] { Delete(i); });
    }
    // Dimming changes only the look: a dimmed button still takes presses, and RequestPreviousPage
    // and RequestNextPage do the refusing at the ends of the range.
    add(
        "Previous Page Button", "<", {10 * s, 110 * s}, {120 * s, 80 * s},
        [this] { RequestPreviousPage(); }, pageNumber <= 1);
    add(
        "Next Page Button", ">", {screen.x - 130 * s, 110 * s}, {120 * s, 80 * s},
        [this] { RequestNextPage(); }, pageNumber >= 100);
    add("Upload Button", game::Caption("share.uploadCurrent"), {10 * s, 15 * s},
        {screen.x / 2 - 15 * s, 80 * s}, [this] { OpenUpload(); });
    add("Close Sharing Button", game::Caption("share.close"), {screen.x / 2 + 5 * s, 15 * s},
        {screen.x / 2 - 15 * s, 80 * s}, [this] { CloseDownloadMenu(); });
    return c;
}

void Sharing::Update() {
    if (GameTracker::Tracker == nullptr || !view_) return;
    auto* input = GetServices().Get<input::Input>();
    const Vec2 screen = game::ScreenSize(GetServices());
    // The shorter side of the screen counts as 720 units: 1080 by 1920 gives s = 1.5.
    const float s = std::min(screen.x, screen.y) / 720.0f;
    shown_ = Controls(screen, s);
    if (!input) return;
    // Gives the index in shown_ of the first control under the point, edges included, or -1 when
    // there is none.
    auto hit = [&](Vec2 p) {
        for (size_t i = 0; i < shown_.size(); ++i) {
            const Control& c = shown_[i];
            if (p.x >= c.min.x && p.x <= c.min.x + c.size.x && p.y >= c.min.y &&
                p.y <= c.min.y + c.size.y)
                return static_cast<int>(i);
        }
        return -1;
    };
    for (const auto& touch : input->Touches()) {
        // The finger id is used as an index into pressed_, so only 0 to 4 are accepted.
        if (touch.fingerId < 0 || touch.fingerId >= 5) continue;
        int& pressed = pressed_[touch.fingerId];
        if (touch.phase == input::Touch::Phase::Began) {
            pressed = hit(touch.position);
        } else if (touch.phase == input::Touch::Phase::Ended) {
            // A press counts only if the finger lifts over the control it came down on; sliding
            // off before lifting cancels it.
            if (pressed >= 0 && hit(touch.position) == pressed) {
                // Copied out and the finger's slot cleared before the call, so the action may
                // change the menus without leaving a press behind.
                auto action = shown_[static_cast<size_t>(pressed)].action;
                log::Info("sharing: pressed ", shown_[static_cast<size_t>(pressed)].name);
                if (game::InterfaceSound::main) game::InterfaceSound::main->PlayClickSound(0.6f);
                pressed = -1;
                if (action) action();
            }
            pressed = -1;
        } else if (touch.phase == input::Touch::Phase::Canceled) {
            pressed = -1;
        }
    }
}

void Sharing::LateUpdate() {
    // The flash gains twice deltaTime per frame, so it takes half a second with deltaTime in
    // seconds. The min stops it exactly at the target, which is where Draw stops showing it.
    for (auto& post : rocketPostReference)
        if (post.animTime < post.animTarget)
            post.animTime = std::min(post.animTarget, post.animTime + Time().deltaTime * 2);
    if (!view_) return;
    const Vec2 screen = game::ScreenSize(GetServices());
    const float s = std::min(screen.x, screen.y) / 720.0f;
    // Built again because touches handled in Update may have opened or closed a menu, and Draw
    // should show the result in the same frame.
    shown_ = Controls(screen, s);
    for (auto& group : view_->Router().uIColliders)
        for (auto& box : group.colliders) {
            if (box.name == kShareButton) box.active = !downloadMenu && !uploadMenu;
            if (box.name == kMenuCover) {
                box.active = downloadMenu || uploadMenu;
                if (downloadMenu) {
                    box.anchor = {0.5f, 0.5f};
                    box.offset = {};
                    // Collider sizes are in layout units, so the screen size is divided by the
                    // scale: 1080 by 1920 with s = 1.5 becomes 720 by 1280.
                    box.size = screen / s;
                } else if (uploadMenu) {
                    box.anchor = {1, 1};
                    // The offset gives the centre: 240 left and 310 down, with half sizes of 240
                    // and 120, puts the lower-left corner at -480, -430. That is the `min` used in
                    // Controls and Draw, so the three must agree.
                    box.offset = {-240, -310};
                    box.size = {480, 240};
                } else {
                    box.anchor = {1, 1};
                    box.offset = {};
                    box.size = {0, 0};
                }
            }
        }
    if (auto* list = GetServices().Get<render::DrawList>()) Draw(*list, screen, s);
}

void Sharing::Draw(render::DrawList& list, Vec2 screen, float s) {
    if (!downloadMenu && !uploadMenu) return;
    const int layer = downloadMenu ? kLayer : 0;
    // Added to the sorting orders so that the parts stack the same way in either menu: panel,
    // tiles at +2, pictures at +4, text at +5, buttons at +6 and their captions at +8.
    const int base = downloadMenu ? 0 : 300;
    const Color border = Color::FromRgb(0x7fb2ff);
    if (uploadMenu) {
        const Vec2 min{screen.x - 480 * s, screen.y - 430 * s};
        Text(list, game::Caption("share.uploadCurrent"), {min.x + 240 * s, min.y + 210 * s}, 34 * s,
             Color::FromRgb(0xffd27f), base + 5, render::Text::Align::Center,
             render::Text::VAlign::Middle, layer);
        // A lone bar marks the place of the title while nothing has been typed.
        Text(list, uploadTitle.empty() ? "|" : uploadTitle, {min.x + 240 * s, min.y + 145 * s},
             32 * s, Color::White(), base + 5, render::Text::Align::Center,
             render::Text::VAlign::Middle, layer);
    } else {
        game::DrawPanel(list, {0, 0}, screen, Color::FromRgb(0x0e1a2c), border, base, 3 * s, layer);
        const float tileW = (screen.x - 30 * s) / 2;
        const float tileH = 300 * s;
        for (int i = 0; i < kTiles; ++i) {
            const RocketPost& post = rocketPostReference[i];
            if (!post.visible) continue;
            const Vec2 min{10 * s + (i % 2) * (tileW + 10 * s),
                           screen.y - 120 * s - (i / 2 + 1) * (tileH + 10 * s)};
            // Above zero only while the flash runs. The border takes the highlight colour for as
            // long as that holds; the value itself does not fade it.
            const float flash = post.animTime < post.animTarget ? 1 - post.animTime : 0;
            game::DrawPanel(list, min, {tileW, tileH}, Color::FromRgb(0x1b2a44).WithAlpha(0.95f),
                            flash > 0 ? Color::FromRgb(0xffd27f) : border, base + 2, 3 * s, layer);
            Text(list, Shorten(post.titleText, 14), {min.x + tileW / 2, min.y + tileH - 24 * s},
                 28 * s, Color::FromRgb(0xffd27f), base + 5, render::Text::Align::Center,
                 render::Text::VAlign::Middle, layer);
            if (post.previewImage) {
                render::Sprite pic;
                pic.space = render::Space::Screen;
                pic.texture = post.previewImage;
                pic.position = {min.x + tileW * 0.32f, min.y + 160 * s, 0};
                pic.size = {150 * s, 150 * s};
                pic.pivot = {0.5f, 0.5f};
                pic.sorting = {layer, base + 4};
                list.Add(pic);
            }
            Text(list, "#" + Shorten(post.idText, 10), {min.x + tileW * 0.62f, min.y + 190 * s},
                 24 * s, Color::FromRgb(0xd5e3f5), base + 5, render::Text::Align::Left,
                 render::Text::VAlign::Middle, layer);
            Text(list, "★ " + post.scoreText, {min.x + tileW * 0.62f, min.y + 140 * s}, 30 * s,
                 Color::White(), base + 5, render::Text::Align::Left, render::Text::VAlign::Middle,
                 layer);
        }
        const std::string caption = game::Texts().Format(
            "share.page", {game::Caption("share." + currentCatgory), std::to_string(pageNumber)});
        Text(list, caption, {screen.x / 2, 150 * s}, 30 * s, Color::White(), base + 5,
             render::Text::Align::Center, render::Text::VAlign::Middle, layer);
        // Also set when a page could not be loaded, so this text appears after a failure as well
        // as for an empty category.
        if (categoryEmpty)
            Text(list, game::Caption("share.empty"), {screen.x / 2, screen.y / 2}, 36 * s,
                 Color::FromRgb(0xd5e3f5), base + 5, render::Text::Align::Center,
                 render::Text::VAlign::Middle, layer);
    }
    for (const Control& c : shown_) {
        // Multiplied into the panel's own opacity: a dimmed button is drawn at 0.95 * 0.5 = 0.475.
        const float alpha = c.dimmed ? 0.5f : 1.0f;
        game::DrawPanel(list, c.min, c.size,
                        (c.highlighted ? Color::FromRgb(0x2e7d32) : Color::FromRgb(0x22395c))
                            .WithAlpha(0.95f * alpha),
                        Color::FromRgb(0x7fb2ff, alpha), base + 6, 3 * s, layer);
        // The size test counts bytes, not characters: three CJK characters take nine bytes and
        // already get the smaller text. The width limit leaves 4 units free on either side.
        Text(list, c.caption, c.min + c.size * 0.5f, (c.caption.size() > 6 ? 28 : 34) * s,
             Color::White().WithAlpha(alpha), base + 8, render::Text::Align::Center,
             render::Text::VAlign::Middle, layer, c.size.x - 8 * s);
    }
}

void Sharing::OnDestroy() {
    // Dropped first, so answers still under way find the token expired and leave this object
    // alone.
    alive_.reset();
    FreePreviews();
    // Cleared only if it still points here, since another instance may have taken the pointer over
    // in its own Start.
    if (sharing == this) sharing = nullptr;
}

}  // namespace apo::design
