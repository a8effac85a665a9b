/*
 * Checks an RGBA buffer, wraps it in an SDL surface and has SDL_image save that as PNG; failures
 * leave through one helper that fills the optional error text.
 */
#include "platform/image/png_writer.h"

#include <SDL.h>
#include <SDL_image.h>

namespace apo::image {

bool WritePng(const std::string& path, const RgbaBuffer& image, std::string* error) {
    auto fail = [&](std::string text) {
        if (error) *error = std::move(text);
        return false;
    };
    if (image.width <= 0 || image.height <= 0 || image.width > 16384 || image.height > 16384)
        return fail("picture size must be 1 .. 16384 pixels a side");
    // Multiplied as size_t from the first factor on; the largest picture allowed, 16384 by 16384,
    // needs 1,073,741,824 bytes.
    if (image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        return fail("pixel buffer does not match the picture size");
    // The surface borrows the pixels instead of copying them, so image must outlive it.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(image.pixels.data()), image.width, image.height, 32,
        image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return fail(std::string("cannot wrap the pixels: ") + SDL_GetError());
    const int rc = IMG_SavePNG(surface, path.c_str());
    SDL_FreeSurface(surface);
    if (rc != 0) return fail("cannot write " + path + ": " + IMG_GetError());
    return true;
}

}  // namespace apo::image
