/*
 * Checks how a shared design's tile shortens its score and takes over its fields, and how the
 * browser's page number stops at both ends and stays put when there is no connection.
 */
#include <gtest/gtest.h>

#include "scenes/build_scene/rocket_post.h"
#include "scenes/build_scene/sharing_browser.h"

namespace apo::design {
namespace {

// Digits are cut off, not rounded: 1099 gives 1.0k and 9999 gives 9.9k. From 10000 on the decimal
// goes, and negative scores are written in full.
TEST(RocketPost, ScoresShortenToThousands) {
    struct Case {
        int score;
        const char* text;
    } cases[] = {{-3, "-3"},     {0, "0"},         {999, "999"},    {1000, "1.0k"},
                 {1099, "1.0k"}, {1234, "1.2k"},   {9999, "9.9k"},  {10000, "10k"},
                 {10999, "10k"}, {123456, "123k"}, {-5000, "-5000"}};
    for (const auto& c : cases) EXPECT_EQ(RocketPost::GetScoreString(c.score), c.text) << c.score;
}

TEST(RocketPost, LoadPageFillsTheTile) {
    RocketPost post;
    post.LoadPage("Lander", "17", 1500, true, false, true);
    EXPECT_TRUE(post.visible);
    EXPECT_EQ(post.ID, "17");
    EXPECT_EQ(post.idText, "17");
    EXPECT_EQ(post.scoreText, "1.5k");
    EXPECT_TRUE(post.upVoteHighlight);
    EXPECT_FALSE(post.downVoteHightlight);
    EXPECT_TRUE(post.deleteButton);
    post.HidePage();
    EXPECT_FALSE(post.visible);
}

TEST(SharingBrowser, PageNumberStaysWithinOneToAHundred) {
    Sharing browser(nullptr);
    browser.PreviousPage();
    EXPECT_EQ(browser.pageNumber, 1);
    // From page 1, 99 steps reach the last page and the other 51 must change nothing.
    for (int i = 0; i < 150; ++i) browser.NextPage();
    EXPECT_EQ(browser.pageNumber, 100);
    browser.PreviousPage();
    EXPECT_EQ(browser.pageNumber, 99);
    // Without a connection nothing is requested and nothing changes.
    browser.RequestNextPage();
    browser.Upvote(0);
    browser.Delete(3);
    EXPECT_EQ(browser.pageNumber, 99);
    EXPECT_FALSE(browser.Upvoting);
    EXPECT_FALSE(browser.Deleting);
}

}  // namespace
}  // namespace apo::design
