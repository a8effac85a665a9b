#pragma once
// A part's name under its picture in a picker cell: one text size for every cell, at most two
// lines, broken between words (or between CJK characters, which take no spaces). A name too long
// for two lines at the usual size makes every label smaller, but never below the smallest
// readable size; past that a line may run wide rather than shrink further.
// Sizes and widths in picker units (one cell is one unit).

#include <string>
#include <string_view>
#include <vector>

namespace apo::design {

struct PickerLabels {
    static constexpr float kUsualSize = 0.12f;
    static constexpr float kSmallestSize = 0.1f;
    static constexpr float kWidth = 0.86f;
    static constexpr int kMostLines = 2;
    // The band at the foot of a cell that holds the label; the picture stands above it.
    static constexpr float kBand = kUsualSize * kMostLines + 0.02f;
};

// The name in at most kMostLines lines at `size`: wrapped, with whatever a last line cannot
// hold run on in it.
std::vector<std::string> LabelLines(std::string_view name, float size);

// The name broken into lines no wider than `width` at `size` where breaks allow, greedily.
std::vector<std::string> WrapLabel(std::string_view name, float size, float width);

// The size every label is drawn at: the largest up to kUsualSize at which each name fits its
// lines, but at least kSmallestSize.
float PickerLabelSize(const std::vector<std::string_view>& names);

// The lines joined by '\n', as drawn.
std::string JoinLines(const std::vector<std::string>& lines);

}  // namespace apo::design
