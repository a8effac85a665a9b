#pragma once
// Writes an RGBA pixel buffer (8 bits a channel, rows top to bottom, straight alpha) as PNG.

#include <cstdint>
#include <string>
#include <vector>

namespace apo::image {

struct RgbaBuffer {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4

    RgbaBuffer() = default;
    RgbaBuffer(int w, int h)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 4, 0) {}
};

// False with a reason in *error when the buffer is malformed or the file cannot be written.
bool WritePng(const std::string& path, const RgbaBuffer& image, std::string* error);

}  // namespace apo::image
