#pragma once
// One tile of a page of the sharing browser: the design's title, id, score, the player's votes
// and a preview picture, with its feedback flash.

#include <string>

#include "platform/render/draw_list.h"

namespace apo::design {

struct RocketPost {
    std::string ID;
    std::string titleText, idText, scoreText;
    bool upVoteHighlight = false, downVoteHightlight = false, deleteButton = false;
    bool visible = false;
    render::TextureId previewImage = 0;
    // The feedback flash: runs from 0 to 1 once after PlayAnimation.
    float animTime = 1, animTarget = 1;

    void LoadPage(const std::string& title, const std::string& rocketId, int score, bool hasUpVoted,
                  bool hasDownVoted, bool canDelete);
    void PlayAnimation() {
        animTime = 0;
        animTarget = 1;
    }
    void HidePage() { visible = false; }
    void Show() { visible = true; }

    // 999 -> "999", 1234 -> "1.2k" (cut, not rounded), 10999 -> "10k", negatives as they are.
    static std::string GetScoreString(int score);
};

}  // namespace apo::design
