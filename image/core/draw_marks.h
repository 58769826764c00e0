#pragma once
// Marks drawn onto a photo to show what was found in it: lines, box outlines
// and dots, for overlays and thumbnails that a person checks at a glance.
//
// Coordinates: pixel (x, y) covers [x, x + 1) x [y, y + 1), so its centre is
// (x + 0.5, y + 0.5). Marks are given in these continuous coordinates and
// paint the pixels whose centres they cover; what falls outside the surface is
// dropped.
// No blending: marks are opaque, so they stay visible on any photo.
#include "image/core/rgb.h"
#include "image/core/surface.h"

namespace image {

// A straight stroke from (x0, y0) to (x1, y1), `thickness` pixels wide
// (at least 1): every step along the longer direction paints a square of that
// size. Endpoints may lie far outside; the stroke is clipped first, so a line
// across a huge distance costs only what it paints.
void DrawLine(Surface& surface, double x0, double y0, double x1, double y1, Rgb colour, int thickness = 1);

// The outline of the box [left, right) x [top, bottom), `thickness` pixels
// wide drawn inwards, so a box around a region never paints over its outside.
void DrawRect(Surface& surface, int left, int top, int right, int bottom, Rgb colour, int thickness = 1);

// A filled disc of `radius` pixels about (x, y): the pixels whose centres lie
// within it. A radius below 0.5 still paints the pixel under (x, y).
void DrawDot(Surface& surface, double x, double y, double radius, Rgb colour);

// A whole number (0 or more) in a built-in 3 x 5 digit font, each font
// pixel `cell` x `cell` photo pixels, with a gap of one font pixel between
// digits, on a backing one font pixel wider on every side so that it reads
// on any photo. (left, top) is the backing's top-left pixel.
void DrawNumber(Surface& surface, int left, int top, unsigned number, int cell, Rgb colour, Rgb backing);
// The width and height of what DrawNumber paints, backing included.
int NumberWidth(unsigned number, int cell);
int NumberHeight(int cell);

}  // namespace image
