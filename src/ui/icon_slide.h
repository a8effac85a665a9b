#pragma once
// Where the load menu's save icons stand, and how they close up after one is deleted: each icon
// slides up its own column to the row it now holds, and the grid slides sideways to stay centred
// when a column empties. An icon keeps its column while it slides; the grid is laid out afresh
// when the menu opens or turns a page.
//
// Interface units (screen pixels divided by the interface scale). An icon's x is its column's
// offset from the grid's origin (kColumnPitch per column), its y its row's offset below the first
// row (-kRowPitch per row); gridX is the grid's origin relative to the centre of the menu.
// Speeds are in units per second and grow with the distance left, so long slides still end soon.

#include <vector>

namespace apo::game {

struct IconSlide {
    static constexpr float kRowPitch = 66;
    static constexpr float kColumnPitch = 350;

    struct Icon {
        float x = 0;
        float y = 0;
    };
    std::vector<Icon> icons;  // in list order
    float gridX = 0;
    bool moving = false;  // a slide runs: Step moves something

    // `count` icons in columns of `rows`, top to bottom then left to right, the grid centred.
    static IconSlide Placed(int count, int rows);
    // The grid's x that centres this many columns.
    static float CentredGridX(int columns);

    // Takes icon `index` out (nothing when out of range) and starts the slide.
    void Remove(int index);
    // Columns as the icons stand now: a new one starts wherever an icon's x differs from the
    // previous icon's.
    int Columns() const;
    // Advances a running slide by dt seconds. The slide ends in the step where the grid stands
    // centred and no icon moved.
    void Step(float dt);
};

}  // namespace apo::game
