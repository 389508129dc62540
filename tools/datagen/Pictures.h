// Pictures of the data file: every image of the texel region, drawn from
// code (gradients, noise, normal maps from height fields and text in a small
// bitmap font of our own), row 0 first, as the texture init functions upload
// them. The meshes sample at (u, 1 - v), so row 0 is the top of a picture.
#pragma once

#include "Layout.h"

#include <cstdint>
#include <string>

namespace datagen {

// Writes imageBytes(image) bytes for one image. Deterministic.
void drawImage(const Image& image, uint8_t* out);

// The text lines the pictures show, for the tests and the report.
const char* const* creditLines(int* count);
const char* const* greetingNames(int* count);

// 5 x 7 glyph rows of a character (bit 4 is the leftmost column), or null
// when the font has no glyph for it.
const uint8_t* glyphRows(char c);

} // namespace datagen
