#pragma once
// Internal: opaque untextured shapes written straight into the pixels SDL's software renderer
// draws into, pixel for pixel what SDL itself would write, only cheaper.
//
// SDL's software renderer queues one command per triangle and then tests every pixel of the
// triangle's bounding box against its three edges; a long thin outline segment costs its whole
// box. These functions give the same pixels (the same snapping of corners to whole pixels, the same
// pairing of two triangles into a filled rectangle, the same edge functions with the top-left
// rule, the same colour weighting) but walk each row's covered span only. The caller flushes the
// renderer's queue first (SDL_RenderFlush) so that the order of drawing is kept.

#include <SDL.h>

namespace apo::render::software {

// Whether a surface can be written by these functions: 4-byte pixels of whole-byte channels, no
// palette, no RLE.
bool Writable(const SDL_Surface* surface);

// The pixels of SDL_RenderGeometry(r, nullptr, vertices, count, nullptr, 0) with the draw blend
// mode SDL_BLENDMODE_NONE, for a software renderer r drawing into surface without a viewport offset
// or scale. count is a multiple of 3.
void FillGeometry(SDL_Surface* surface, const SDL_Vertex* vertices, int count);

// The pixels of one triangle as SDL's software rasteriser fills it without blending; corners in its
// fixed point (whole pixels times two).
void FillTriangle(SDL_Surface* surface, const SDL_Point corner[3], const SDL_Color colour[3]);

// Rows top..bottom-1 of columns x..x+width-1 set to the same row of pixels (already mapped to the
// surface's format), clipped to the surface's clip rectangle like SDL_FillRect.
void FillRows(SDL_Surface* surface, int x, int top, int width, int bottom, const Uint32* row);

// Whether BlendRect can write a surface: 32-bit red-green-blue in that order, with or without an
// alpha byte above them (the offscreen picture and the usual window formats).
bool Blendable(const SDL_Surface* surface);

// The pixels of SDL_RenderFillRect over rect (already in whole pixels, as SDL's software renderer
// turns it) with colour c in blend mode SDL_BLENDMODE_BLEND, clipped like SDL_FillRect.
void BlendRect(SDL_Surface* surface, const SDL_Rect& rect, SDL_Color c);

// The pixels of SDL_BlitSurface from an ARGB picture (pixels, pitch in pixels, size) in blend
// mode SDL_BLENDMODE_BLEND without colour or alpha modulation, over dst's pixels at `at`
// (rectangles clipped as SDL clips them): what SDL's software renderer does for an unscaled
// copy of a texture. Only for a surface ImagesBlendAsSdlDoes said yes to.
void BlendImage(SDL_Surface* surface, const Uint32* pixels, int pitch, int width, int height,
                SDL_Rect from, SDL_Rect at);

// Whether BlendImage gives SDL's very pixels over this surface's format on this machine (SDL
// picks its blitter by the processor): checked once by blending a probe both ways.
bool ImagesBlendAsSdlDoes(const SDL_Surface* surface);

}  // namespace apo::render::software
