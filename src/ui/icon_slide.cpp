#include "ui/icon_slide.h"

#include <cmath>

namespace apo::game {
namespace {

// Moves value toward target at the given speed for dt; a value within one step lands on the
// target, so the slide ends exactly where the icon belongs. True when the value changed.
bool MoveToward(float& value, float target, float speed, float dt) {
    if (value == target) return false;
    const float step = speed * dt;
    if (std::fabs(target - value) <= step)
        value = target;
    else
        value += target > value ? step : -step;
    return true;
}

}  // namespace

IconSlide IconSlide::Placed(int count, int rows) {
    IconSlide slide;
    if (rows < 1) rows = 1;
    for (int i = 0; i < count; ++i)
        slide.icons.push_back({kColumnPitch * float(i / rows), -kRowPitch * float(i % rows)});
    slide.gridX = CentredGridX(count > 0 ? (count - 1) / rows + 1 : 1);
    return slide;
}

float IconSlide::CentredGridX(int columns) {
    return -kColumnPitch / 2 * float(columns > 1 ? columns - 1 : 0);
}

void IconSlide::Remove(int index) {
    if (index < 0 || index >= int(icons.size())) return;
    icons.erase(icons.begin() + index);
    moving = true;
}

int IconSlide::Columns() const {
    int columns = 0;
    for (std::size_t i = 0; i < icons.size(); ++i)
        if (i == 0 || icons[i].x != icons[i - 1].x) ++columns;
    return columns;
}

void IconSlide::Step(float dt) {
    if (!moving || !(dt > 0)) return;
    bool moved = false;
    int row = 0;
    for (std::size_t i = 0; i < icons.size(); ++i) {
        if (i > 0 && icons[i].x != icons[i - 1].x) row = 0;
        Icon& icon = icons[i];
        const float target = -kRowPitch * float(row++);
        moved |= MoveToward(icon.y, target, std::fabs(icon.y - target) * 5 + 25, dt);
    }
    const float centred = CentredGridX(Columns());
    MoveToward(gridX, centred, std::fabs(gridX - centred) * 5 + 40, dt);
    moving = moved || gridX != centred;
}

}  // namespace apo::game
