#pragma once
// The Build scene's sharing menus: the share button, the upload menu (a title typed on the
// on-screen keyboard, then the current design published) and the browser (categories TOP, HOT,
// NEW and OWN, pages of six tiles with previews, votes, loading a design into the grid, deleting
// the player's own). Every request goes through the game's sharing connection and is sent from
// the interface thread; its answer is handled there.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/render/draw_list.h"
#include "scenes/build_scene/rocket_post.h"
#include "sharing/packets/sharing_packets.h"

namespace apo::design {

class BuildSceneView;

struct TrendCategory {
    static constexpr const char* TOP = "TOP";
    static constexpr const char* HOT = "HOT";
    static constexpr const char* NEW = "NEW";
    static constexpr const char* OWN = "OWN";
};

class Sharing : public engine::Behaviour {
  public:
    explicit Sharing(BuildSceneView* view) : view_(view) {}
    static inline Sharing* sharing = nullptr;
    static constexpr int kTiles = 6;

    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

    // Bound to the controls.
    void OpenUpload();
    void Upload();
    void CloseUpload();
    void OpenDownloadMenu();
    void CloseDownloadMenu();
    void InitCategory(const std::string& category);
    void RequestNextPage();
    void RequestPreviousPage();
    void NextPage();
    void PreviousPage();
    void Upvote(int tabIndex);
    void Downvote(int tabIndex);
    void Download(int tabIndex);
    void Delete(int tabIndex);

    // State the menus show (read by tests through the log and pictures).
    int pageNumber = 1;
    std::string currentCatgory = TrendCategory::NEW;
    std::string currentCategory;
    bool requestingPage = false;
    bool Upvoting = false, Downvoting = false, Deleting = false;
    bool downloadMenu = false, uploadMenu = false, categoryEmpty = false;
    std::map<int, sharing::CLRocket> pages;
    std::vector<std::string> pagesIDS;
    std::vector<RocketPost> rocketPostReference = std::vector<RocketPost>(kTiles);
    std::string uploadTitle;

  private:
    struct Control {
        std::string name, caption;
        engine::Vec2 min, size;
        std::function<void()> action;
        bool dimmed = false, highlighted = false;
    };
    void PreCheck(std::function<void()> next);
    void ShowActualPage();
    void HidePosts();
    void LoadPage(const std::string& category, int pageNum, std::function<void()> doAfter,
                  std::function<void(const std::string&)> onFail);
    void ReloadPage(std::function<void()> doafter);
    void UpdatePageNum() {}
    RocketPost* GetPost(const std::string& ID);
    void FreePreviews();
    void Vote(int tabIndex, bool up);
    std::vector<Control> Controls(engine::Vec2 screen, float scale);
    void Draw(render::DrawList& list, engine::Vec2 screen, float scale);

    std::function<void()> Guarded(std::function<void()> fn);

    BuildSceneView* view_;
    std::shared_ptr<int> alive_;
    int pageTag_ = 0;
    int pressed_[5] = {-1, -1, -1, -1, -1};
    std::vector<Control> shown_;
};

}  // namespace apo::design
