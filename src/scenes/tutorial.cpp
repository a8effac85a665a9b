/*
 * Runs the tutorial from two values, open_ and page_, and draws it over the scene that holds it.
 * Open, Close, Next and Back change these values and then call RefreshButtons, which gives the
 * panel's three buttons their captions, places and visibility. Buttons and keys lead to the same
 * methods. LateUpdate draws the rest of the page; both it and RefreshButtons take their geometry
 * from LayOut, computed afresh from the screen size, so they agree when the screen turns.
 */
#include "scenes/tutorial.h"

#include <algorithm>

#include "game/language.h"
#include "platform/engine/node.h"
#include "platform/engine/services.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/render/draw_list.h"
#include "platform/render/renderer.h"
#include "scenes/tutorial_pictures.h"
#include "ui/text_wrap.h"
#include "ui/ui_widgets.h"

namespace apo::game {
namespace {

using render::Color;

// Above the menu (orders 0-12), below the message line and the dialog (from 1000).
constexpr int kOrder = 200;

// Buttons start hidden, without caption or place; RefreshButtons fills these in and replaces the
// text size with the scaled one.
Button MakeButton(std::string name, std::function<void()> action) {
    Button b;
    b.name = std::move(name);
    b.onPress = std::move(action);
    b.visible = false;
    b.textSize = 34;
    return b;
}

}  // namespace

// Works even before Start has made the panel: the state is set here, and Start's own
// RefreshButtons shows it.
void Tutorial::Open() {
    open_ = true;
    page_ = 0;
    log::Info("tutorial: opened");
    RefreshButtons();
}

// Closing twice logs only once. The page number is left as it is, since Open sets it back to the
// first.
void Tutorial::Close() {
    if (open_) log::Info("tutorial: closed on page ", page_ + 1);
    open_ = false;
    RefreshButtons();
}

void Tutorial::Next() {
    if (!open_) return;
    // With seven pages the last index is 6, and 6 + 1 >= 7 closes instead of stepping past the end
    // of kPages.
    if (page_ + 1 >= kPageCount) return Close();
    ++page_;
    RefreshButtons();
}

void Tutorial::Back() {
    if (!open_ || page_ == 0) return;
    --page_;
    RefreshButtons();
}

Tutorial::Layout Tutorial::LayOut(Vec2 screen) {
    Layout l;
    // Sizes are given for a short side of 720 pixels, so 1080 gives a scale of 1.5. Below 288
    // pixels the floor of 0.4 holds.
    const float s = std::max(0.4f, std::min(screen.x, screen.y) / 720.0f);
    l.scale = s;
    l.buttonSize = {190 * s, 84 * s};
    if (screen.x > screen.y) {
        // Landscape: the picture on the left, the words on the right.
        l.cardMin = {30 * s, 24 * s};
        l.cardSize = {screen.x - 60 * s, screen.y - 48 * s};
        l.pictureMin = {l.cardMin.x + 30 * s, l.cardMin.y + 100 * s};
        l.pictureSize = {l.cardSize.x * 0.47f, l.cardSize.y - 150 * s};
        // The words get what the picture leaves: on 1280 x 720 the picture ends at 633.4, the
        // words start at 673.4 and are 546.6 wide.
        const float right = l.pictureMin.x + l.pictureSize.x + 40 * s;
        const float rightWidth = l.cardMin.x + l.cardSize.x - 30 * s - right;
        l.title = {right + rightWidth / 2, l.cardMin.y + l.cardSize.y - 60 * s};
        l.textTopLeft = {right, l.title.y - 60 * s};
        l.textWidth = rightWidth;
        l.pageCounter = {l.pictureMin.x + l.pictureSize.x / 2, l.cardMin.y + 55 * s};
        const float y = l.cardMin.y + 70 * s;
        const float mid = right + rightWidth / 2;
        l.back = {mid - 200 * s, y};
        l.close = {mid, y};
        l.next = {mid + 200 * s, y};
    } else {
        l.cardMin = {24 * s, 110 * s};
        l.cardSize = {screen.x - 48 * s, screen.y - 190 * s};
        // Portrait is stacked downwards from the title: on 720 x 1280 the title is at 1145, the
        // picture spans 675 to 1095 and the words start at 645. Counter and buttons are measured
        // from the card's bottom instead, at 295 and 190.
        l.title = {screen.x / 2, l.cardMin.y + l.cardSize.y - 55 * s};
        l.pictureSize = {screen.x - 120 * s, 420 * s};
        l.pictureMin = {60 * s, l.title.y - 50 * s - l.pictureSize.y};
        l.textTopLeft = {60 * s, l.pictureMin.y - 30 * s};
        l.textWidth = screen.x - 120 * s;
        l.pageCounter = {screen.x / 2, l.cardMin.y + 185 * s};
        const float y = l.cardMin.y + 80 * s;
        l.back = {screen.x / 2 - 210 * s, y};
        l.close = {screen.x / 2, y};
        l.next = {screen.x / 2 + 210 * s, y};
    }
    return l;
}

void Tutorial::Start() {
    panel_ = GetNode()->AddComponent<ButtonPanel>();
    panel_->sortingOrder = kOrder + 20;
    panel_->buttons.push_back(MakeButton("tutorial back", [this] { Back(); }));
    panel_->buttons.push_back(MakeButton("tutorial close", [this] { Close(); }));
    panel_->buttons.push_back(MakeButton("tutorial next", [this] { Next(); }));
    RefreshButtons();
}

void Tutorial::RefreshButtons() {
    if (!panel_) return;
    const Layout l = LayOut(ScreenSize(GetServices()));
    auto place = [&](const char* name, Vec2 centre, std::string caption, bool visible) {
        // Find's result is used unchecked, so these names must match the ones Start gave the
        // buttons.
        Button* b = panel_->Find(name);
        b->rect.anchor = {0, 0};
        b->rect.offset = centre;
        b->rect.size = l.buttonSize;
        b->caption = std::move(caption);
        b->visible = open_ && visible;
        b->textSize = 34 * l.scale;
    };
    const bool last = page_ + 1 >= kPageCount;
    place("tutorial back", l.back, Caption("tutorial.back"), page_ > 0);
    // On the last page "Done" closes it: one button for it, not two.
    place("tutorial close", l.close, Caption("tutorial.close"), !last);
    place("tutorial next", l.next, Caption(last ? "tutorial.done" : "tutorial.next"), true);
}

void Tutorial::Update() {
    if (!open_) return;
    if (auto* input = GetServices().Get<input::Input>()) {
        // If this closes the book on the last page, the keys below find it closed: Back returns
        // and Close logs nothing.
        if (input->GetKeyDown("right")) Next();
        if (input->GetKeyDown("left")) Back();
        if (input->GetKeyDown("escape")) Close();
    }
    // The screen may turn: the buttons follow the layout.
    RefreshButtons();
}

void Tutorial::LateUpdate() {
    if (!open_) return;
    auto* list = GetServices().Get<render::DrawList>();
    if (!list) return;
    const Vec2 screen = ScreenSize(GetServices());
    const Layout l = LayOut(screen);
    // The menu stays faintly behind, so the player knows where closing leads.
    DrawPanel(*list, {0, 0}, screen, Color::Black().WithAlpha(0.72f), Color::Black().WithAlpha(0),
              kOrder, 0);
    DrawPanel(*list, l.cardMin, l.cardSize, Color::FromRgb(0x0d1830), Color::FromRgb(0x7fb2ff),
              kOrder + 2, 3 * l.scale);
    const std::string_view name = kPages[static_cast<std::size_t>(page_)];
    // Orders from here up: picture layers from 205, the words at 215, the picture's outline at 218
    // and the buttons at 220, so the buttons stay on top.
    DrawTutorialPicture(*list, name, l.pictureMin, l.pictureSize, kOrder + 5);
    render::Text title;
    title.text = Caption("tutorial.title." + std::string(name));
    title.position = {l.title.x, l.title.y, 0};
    title.size = 46 * l.scale;
    title.maxWidth = l.cardSize.x - 40 * l.scale;
    title.align = render::Text::Align::Center;
    title.valign = render::Text::VAlign::Middle;
    title.color = Color::FromRgb(0xffd27f);
    title.sorting.order = kOrder + 15;
    list->Add(title);
    const float textSize = 30 * l.scale;
    // Measured at the same text size the lines are drawn in; with another size they would run past
    // textWidth or break too early.
    const auto lines = WrapLines(Caption("tutorial.text." + std::string(name)), l.textWidth,
                                 TextWidthAt(GetServices().Get<render::Renderer>(), textSize));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        render::Text t;
        t.text = lines[i];
        t.position = {l.textTopLeft.x, l.textTopLeft.y - float(i) * textSize * 1.25f, 0};
        t.size = textSize;
        t.valign = render::Text::VAlign::Top;
        t.color = Color::FromRgb(0xe6eefb);
        t.sorting.order = kOrder + 15;
        list->Add(t);
    }
    render::Text counter;
    counter.text =
        Texts().Format("tutorial.page", {std::to_string(page_ + 1), std::to_string(kPageCount)});
    counter.position = {l.pageCounter.x, l.pageCounter.y, 0};
    counter.size = 28 * l.scale;
    counter.align = render::Text::Align::Center;
    counter.valign = render::Text::VAlign::Middle;
    counter.color = Color::FromRgb(0x9fb4d4);
    counter.sorting.order = kOrder + 15;
    list->Add(counter);
}

}  // namespace apo::game
