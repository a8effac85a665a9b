#pragma once
// The tutorial: a short book of pages over the main menu, from building a rocket to bringing
// it home, each with a picture, a title and a few lines, turned with Back and Next (or the
// arrow keys) and closed with Close (or escape). Opened by the main menu's button, or by
// another scene through Ref::openTutorial.

#include <array>
#include <string>
#include <string_view>

#include "platform/engine/behaviour.h"
#include "platform/engine/vector.h"

namespace apo::game {

class ButtonPanel;

class Tutorial : public engine::Behaviour {
  public:
    // The pages in reading order; each names its texts "tutorial.title.NAME" and
    // "tutorial.text.NAME" and its picture.
    static constexpr std::array<std::string_view, 7> kPages = {"build", "launch", "staging", "turn",
                                                               "orbit", "map",    "return"};
    static constexpr int kPageCount = static_cast<int>(kPages.size());

    void Open();  // at the first page
    void Close();
    void Next();  // on the last page it closes
    void Back();
    bool IsOpen() const { return open_; }
    int Page() const { return page_; }

    // Where the parts of the page go on a screen of this size (pixels, origin bottom-left).
    struct Layout {
        engine::Vec2 cardMin, cardSize;
        engine::Vec2 pictureMin, pictureSize;
        engine::Vec2 title;  // centre of the title line
        engine::Vec2 textTopLeft;
        float textWidth = 0;
        engine::Vec2 pageCounter;
        engine::Vec2 back, close, next;  // button centres
        engine::Vec2 buttonSize;
        float scale = 1;
    };
    static Layout LayOut(engine::Vec2 screen);

    void Start() override;
    void Update() override;
    void LateUpdate() override;

  private:
    void RefreshButtons();
    bool open_ = false;
    int page_ = 0;
    ButtonPanel* panel_ = nullptr;
};

}  // namespace apo::game
