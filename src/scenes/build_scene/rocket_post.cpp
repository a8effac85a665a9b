/*
 * Fills a tile of the sharing browser with a design's data and shortens its score for display.
 */
#include "scenes/build_scene/rocket_post.h"

namespace apo::design {

void RocketPost::LoadPage(const std::string& title, const std::string& rocketId, int score,
                          bool hasUpVoted, bool hasDownVoted, bool canDelete) {
    // The preview picture and the flash are left alone here, so a flash already running goes on
    // when the tile is refilled.
    visible = true;
    ID = rocketId;
    titleText = title;
    idText = rocketId;
    scoreText = GetScoreString(score);
    upVoteHighlight = hasUpVoted;
    downVoteHightlight = hasDownVoted;
    deleteButton = canDelete;
}

std::string RocketPost::GetScoreString(int score) {
    if (score < 1000) return std::to_string(score);
    // The hundreds digit becomes the decimal: 9999 gives 9 and 99 % 10 = 9, so "9.9k", and 1000
    // gives "1.0k".
    if (score <= 9999)
        return std::to_string(score / 1000) + "." + std::to_string(score / 100 % 10) + "k";
    return std::to_string(score / 1000) + "k";
}

}  // namespace apo::design
