#pragma once
// Small interface helpers every scene may use: a part's icon shown on a node (IconLoad), a
// button that remembers its colour (ButtonController), the scroll range of a list
// (ScrollController) and a panel kept on another panel (AdditionalCanvasController).
// Positions and sizes are those of the nodes they sit on (pixels for interface nodes).

#include <memory>

#include "platform/engine/behaviour.h"
#include "platform/render/draw_list.h"

namespace apo::engine {
class Node;
}
namespace apo::design {
class PartData;
class PartIcon;
}  // namespace apo::design

namespace apo::game {

// Draws partToLoad's icon under its own node every frame: placed at minus the part's centre of
// rotation times its picker scale, at that scale, 50 above the icon's own sorting order, white.
class IconLoad : public engine::Behaviour {
  public:
    const design::PartData* partToLoad = nullptr;
    render::Space space = render::Space::Screen;
    int sortingLayer = 0;

    IconLoad();
    ~IconLoad() override;
    void Start() override;
    void LateUpdate() override;
    // The icon's placement relative to the node (for tests and callers that draw it themselves).
    engine::Vec2 IconOffset() const;
    float IconScale() const;

  private:
    std::unique_ptr<design::PartIcon> icon_;
};

// Remembers the button's colour when it starts, with the alpha as 0..255 rounded half to even.
class ButtonController : public engine::Behaviour {
  public:
    bool enabledButton = true;
    render::Color color = render::Color::White();  // the button image's colour (scene data)
    void Start() override;
    render::Color StartColor() const { return startColor_; }
    int StartAlpha() const { return startAlpha_; }
    // alpha (0..1) x 255, halves to the even neighbour, clamped to 0..255.
    static int Alpha255(float alpha);

  private:
    render::Color startColor_ = render::Color::White();
    int startAlpha_ = 255;
};

// The distance a list can scroll: |height of the holder - height of the scrolled object|.
class ScrollController : public engine::Behaviour {
  public:
    float holderHeight = 0;  // scene data: the visible area
    float objectHeight = 0;  // and the list that scrolls in it
    float scrollDelta = 0;
    void Start() override;
    static float ScrollDelta(float holderHeight, float objectHeight);
};

// Keeps additionalPanel where mainMenuUIPanel is, every frame.
class AdditionalCanvasController : public engine::Behaviour {
  public:
    engine::Node* additionalPanel = nullptr;
    engine::Node* mainMenuUIPanel = nullptr;
    void Update() override;
};

}  // namespace apo::game
