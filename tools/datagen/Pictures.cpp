/*
 * Renders the procedural pictures of the data file into texel buffers and keeps the bitmap font
 * and text tables used for lettering. Each image kind has a draw function that fills a
 * floating-point Canvas, usually via Canvas::fill sampling a function at pixel centres. store then
 * converts the canvas to 1, 3 or 4 bytes per texel. Patterns come from tileable value noise
 * (hash3, lattice, noise, fbm) and analytic rings, stripes and dots, and text is drawn through
 * textCoverage, which supersamples 5-by-7 glyphs. drawImage picks the draw function by image.kind.
 */
#include "Pictures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace datagen {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Channels may exceed 1 while drawing; only toByte clamps them.
struct Colour {
    double r, g, b;
};

Colour operator+(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Colour operator*(Colour a, double s) { return {a.r * s, a.g * s, a.b * s}; }
Colour mix(Colour a, Colour b, double t) { return a * (1 - t) + b * t; }

double clamp01(double x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }
// With e0 above e1 it runs backwards: smoothstep(0.4, 0.15, d) is 1 up to d = 0.15 and 0 from 0.4.
double smoothstep(double e0, double e1, double x) {
    double t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
// Floors towards minus infinity, so fract(-0.25) is 0.75 and repeats continue across zero.
double fract(double x) { return x - std::floor(x); }

// Clamps to [0, 1] then rounds half away from zero: 0.5 gives 127.5 and then 128.
uint8_t toByte(double x) { return uint8_t(std::lround(clamp01(x) * 255.0)); }

// Integer hash noise; a lattice of period `period` cells makes it tile.
uint32_t hash3(int x, int y, uint32_t seed) {
    // Same inputs give the same value, so every picture is reproducible; unsigned overflow wraps.
    uint32_t h = uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}
double lattice(int x, int y, int period, uint32_t seed) {
    // Wrapping negatives too (x = -1 with period 4 becomes 3) makes cell period equal cell 0, so
    // the noise tiles; the low 24 bits become a value in [0, 1].
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    return (hash3(x, y, seed) & 0xFFFFFF) / double(0xFFFFFF);
}
// Tileable value noise over [0, 1)^2 with `period` cells per side.
double noise(double u, double v, int period, uint32_t seed) {
    double x = u * period, y = v * period;
    int ix = int(std::floor(x)), iy = int(std::floor(y));
    double fx = x - ix, fy = y - iy;
    // Smoothed fractions avoid the creases that linear blending leaves at cell borders.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    // At u = 1 the cell index equals period and wraps to 0, matching u = 0.
    double a = lattice(ix, iy, period, seed), b = lattice(ix + 1, iy, period, seed);
    double c = lattice(ix, iy + 1, period, seed), d = lattice(ix + 1, iy + 1, period, seed);
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}
double fbm(double u, double v, int period, uint32_t seed) {
    double sum = 0, amplitude = 0.5;
    for (int octave = 0; octave < 4; ++octave) {
        // Each octave doubles the cells, halves the amplitude and uses its own seed.
        sum += amplitude * noise(u, v, period << octave, seed + octave);
        amplitude *= 0.5;
    }
    // The amplitudes 0.5 + 0.25 + 0.125 + 0.0625 sum to 0.9375, so the result is back in [0, 1].
    return sum / 0.9375;
}

// A picture being drawn: floating-point channels, row 0 at the top.
struct Canvas {
    int width, height;
    std::vector<Colour> pixels;
    Canvas(int w, int h) : width(w), height(h), pixels(size_t(w) * h, Colour{0, 0, 0}) {}
    Colour& at(int x, int y) { return pixels[size_t(y) * width + x]; }

    // Passes pixel centres in [0, 1): pixel 0 of a 4-pixel row gets 0.125.
    template <class F> void fill(F f) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                at(x, y) = f((x + 0.5) / width, (y + 0.5) / height);
    }
};

// ---- Bitmap font: 5 x 7 cells, one byte per row, bit 4 leftmost ----

struct Glyph {
    char c;
    uint8_t rows[7];
};

// Searched linearly by glyphRows; only upper-case letters, digits and the listed punctuation have
// glyphs, anything else draws blank.
constexpr Glyph kFont[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},                      {'.', {0, 0, 0, 0, 0, 0x0C, 0x0C}},
    {',', {0, 0, 0, 0, 0x0C, 0x04, 0x08}},             {'-', {0, 0, 0, 0x1F, 0, 0, 0}},
    {':', {0, 0x0C, 0x0C, 0, 0x0C, 0x0C, 0}},          {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0, 0x04}},
    {'&', {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D}}, {'/', {0, 0x01, 0x02, 0x04, 0x08, 0x10, 0}},
    {'\'', {0x0C, 0x04, 0x08, 0, 0, 0, 0}},            {'+', {0, 0x04, 0x04, 0x1F, 0x04, 0x04, 0}},
};

bool glyphCell(const uint8_t* rows, int column, int row) {
    // Cells outside the 5-by-7 grid, including gap column 5, read empty; column 1 tests bit 3.
    if (column < 0 || column > 4 || row < 0 || row > 6)
        return false;
    return (rows[row] >> (4 - column)) & 1;
}

// Width in pixels of a text line: 6 cells per character less the last gap.
double textWidth(const char* text, double scale) {
    size_t n = std::strlen(text);
    // Two characters at scale 2 are (12 - 1) * 2 = 22 pixels wide; an empty line is 0.
    return n == 0 ? 0 : (6.0 * double(n) - 1.0) * scale;
}

// Coverage (0 to 1) of a text line at pixel (x, y), 4 x 4 samples per pixel;
// (left, top) is the corner of the first cell and `scale` pixels make a cell.
double textCoverage(const char* text, double left, double top, double scale, int x, int y) {
    int hits = 0;
    size_t n = std::strlen(text);
    for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
            // Each of the 16 subsamples, at quarter-pixel centres, is mapped into the line's cell
            // units.
            double px = (x + (sx + 0.5) / 4 - left) / scale;
            double py = (y + (sy + 0.5) / 4 - top) / scale;
            if (px < 0 || py < 0 || py >= 7)
                continue;
            int cell = int(std::floor(px));
            // Six cells per character: cell 13 is column 1 of character 2, and column 5 of each is
            // the blank gap.
            size_t index = size_t(cell / 6);
            if (index >= n)
                continue;
            const uint8_t* rows = glyphRows(text[index]);
            // A character with no glyph counts as blank.
            if (rows && glyphCell(rows, cell % 6, int(std::floor(py))))
                ++hits;
        }
    }
    // Fraction of the 16 samples that hit, so edges get partial coverage.
    return hits / 16.0;
}

// Draws a line centred on centreX with its top at `top`, blending `colour`
// by coverage.
void drawText(Canvas& canvas, const char* text, double centreX, double top, double scale, Colour colour) {
    double left = centreX - textWidth(text, scale) / 2;
    // Only the line's box, widened by one pixel before and two after and clipped to the canvas,
    // gets the costly coverage test.
    int x0 = std::max(0, int(left) - 1), x1 = std::min(canvas.width, int(left + textWidth(text, scale)) + 2);
    int y0 = std::max(0, int(top) - 1), y1 = std::min(canvas.height, int(top + 7 * scale) + 2);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            double c = textCoverage(text, left, top, scale, x, y);
            // Partial coverage blends the ink over what is already drawn.
            if (c > 0)
                canvas.at(x, y) = mix(canvas.at(x, y), colour, c);
        }
}

// ---- Pictures ----

const char* const kCreditLines[] = {
    "TORVELQUINDE",
    "CODE - THE VREX ENGINE",
    "MUSIC - OSPRAIN-4",
    "PICTURES & MESHES - DATAGEN",
    "THANK YOU FOR WATCHING",
};
// drawGreetings draws exactly eight names, one per band, and greetingNames reports the same count.
const char* const kGreetings[] = {
    "NOVALUX", "ORBITAL", "SPECTRA", "VECTRIX", "HALCYON", "PARALLAX", "QUASAR", "ZENITH",
};

// Black text on white: the panel shows its ring layers through the dark texels.
Canvas drawCredits(int w, int h) {
    Canvas canvas(w, h);
    canvas.fill([](double, double) { return Colour{1, 1, 1}; });
    Colour ink{0, 0, 0};
    // Title at scale 10: 70 pixels tall from y = 14, then a 34-pixel gap.
    drawText(canvas, kCreditLines[0], w / 2.0, 14, 10, ink);
    double top = 14 + 70 + 34;
    for (int line = 1; line < 5; ++line) {
        drawText(canvas, kCreditLines[line], w / 2.0, top, 5.5, ink);
        // Each line is 7 * 5.5 = 38.5 pixels tall with a 26-pixel gap, so lines start at 118,
        // 182.5, 247 and 311.5 and the last ends at 350.
        top += 38.5 + 26;
    }
    return canvas;
}

// Eight bands of 128 rows, one name each: black letters on white; the sign
// shows the dark texels and lets the white ones through.
Canvas drawGreetings(int w, int h) {
    Canvas canvas(w, h);
    canvas.fill([](double, double) { return Colour{1, 1, 1}; });
    // Integer division: any leftover rows of h / 8 stay white at the bottom.
    int band = h / 8;
    for (int i = 0; i < 8; ++i) {
        // Largest scale up to 10 that fits the width less 32 pixels; a 256-wide picture fits an
        // eight-letter name at 224 / 47, about 4.77.
        double scale = std::min(10.0, (w - 32) / (6.0 * std::strlen(kGreetings[i]) - 1));
        drawText(canvas, kGreetings[i], w / 2.0, i * band + (band - 7 * scale) / 2, scale, Colour{0, 0, 0});
    }
    return canvas;
}

Canvas drawCircleAdditive(int w, int h) {
    Canvas canvas(w, h);
    canvas.fill([](double u, double v) {
        // r is 1 at the middle of each edge.
        double x = 2 * u - 1, y = 2 * v - 1;
        double r = std::sqrt(x * x + y * y), a = std::atan2(y, x);
        // Gaussian ring: full at radius, about 0.37 one width away, e.g. at r = 0.94 for the outer
        // ring.
        auto ring = [r](double radius, double width) {
            double d = (r - radius) / width;
            return std::exp(-d * d);
        };
        double dashes = 0.5 + 0.5 * std::cos(a * 24);
        Colour c = Colour{0.1, 0.6, 1.0} * ring(0.92, 0.02) + Colour{0.2, 0.9, 1.0} * (ring(0.75, 0.012) * dashes) +
                   Colour{0.9, 0.9, 1.0} * ring(0.55, 0.03) + Colour{0.1, 0.3, 0.9} * ring(0.3, 0.08) +
                   Colour{0.5, 0.8, 1.0} * (0.6 * std::exp(-r * r * 60));
        // Fades everything out between r = 0.96 and 1, so the corners stay black.
        return c * (1 - smoothstep(0.96, 1.0, r));
    });
    return canvas;
}

Canvas drawRingAdditive(int w, int h) {
    Canvas canvas(w, h);
    // Rings repeat every quarter of the width and every full height: the image tiles.
    canvas.fill([](double u, double v) {
        // x repeats four times, so each quarter of the width holds one set of rings.
        double x = fract(u * 4) * 2 - 1, y = (v * 2 - 1);
        double r = std::sqrt(x * x + y * y);
        double d1 = (r - 0.6) / 0.06, d2 = (r - 0.3) / 0.04;
        // Eight bars over the height; the eighth power narrows them to thin lines.
        double bars = std::pow(0.5 + 0.5 * std::cos(2 * kPi * v * 8), 8);
        Colour c = Colour{1.0, 0.55, 0.15} * std::exp(-d1 * d1) + Colour{1.0, 0.85, 0.4} * std::exp(-d2 * d2) +
                   Colour{0.25, 0.1, 0.05} * bars;
        return c;
    });
    return canvas;
}

// Sphere environment map: pixel (u, v) is the reflection direction of the
// sphere normal (2u - 1, 1 - 2v, z); up is at the top of the picture.
Colour environment(int variant, double dx, double dy, double dz) {
    double up = dy;
    switch (variant) {
    case 0: { // soft grey studio
        double g = 0.25 + 0.55 * smoothstep(-0.3, 0.9, up);
        // The 40th power keeps only directions close to (0.3, 0.8, 0.5), a small bright lamp.
        double lamp = std::pow(clamp01(dx * 0.3 + dy * 0.8 + dz * 0.5), 40);
        return Colour{g, g, g} + Colour{1, 1, 1} * lamp;
    }
    case 1: { // cool studio with bright panels
        Colour floor{0.08, 0.09, 0.12}, horizon{0.55, 0.65, 0.8}, sky{0.15, 0.25, 0.45};
        Colour c = up < 0 ? mix(horizon, floor, smoothstep(0, 0.4, -up)) : mix(horizon, sky, smoothstep(0, 0.7, up));
        double azimuth = std::atan2(dz, dx);
        // Panels in a band between up 0.55 and 0.9, lit in four lobes around the azimuth.
        double panels = smoothstep(0.55, 0.6, up) * (1 - smoothstep(0.85, 0.9, up)) *
                        smoothstep(0.6, 0.8, std::cos(azimuth * 4));
        return c + Colour{1.2, 1.2, 1.3} * panels;
    }
    case 2: { // night: deep blue sky, orange city glow on the horizon, lights
        Colour sky{0.01, 0.02, 0.08}, glow{0.9, 0.45, 0.15}, ground{0.02, 0.02, 0.03};
        Colour c = up < 0 ? mix(glow * 0.4, ground, smoothstep(0, 0.3, -up))
                          : mix(glow, sky, smoothstep(0, 0.35, up));
        double azimuth = std::atan2(dz, dx);
        // 60 narrow lobes of light, only within 0.08 of the horizon.
        double lights = std::pow(0.5 + 0.5 * std::cos(azimuth * 60), 30) * (1 - smoothstep(0, 0.08, std::fabs(up)));
        // The 24th power keeps only the highest noise values as sparse stars, above up 0.1.
        double star = std::pow(noise(azimuth / (2 * kPi) + 0.5, up * 0.5 + 0.5, 64, 7), 24) * smoothstep(0.1, 0.3, up);
        return c + Colour{1.0, 0.8, 0.5} * lights + Colour{0.9, 0.9, 1.0} * (star * 3);
    }
    // Every variant other than 0, 1 and 2 takes this sunset.
    default: { // warm sunset with a sun
        Colour top{0.25, 0.1, 0.35}, mid{1.0, 0.5, 0.2}, low{0.3, 0.12, 0.1};
        Colour c = up < 0 ? mix(mid * 0.5, low, smoothstep(0, 0.5, -up)) : mix(mid, top, smoothstep(0, 0.8, up));
        double sun = clamp01(dx * 0.8 + dy * 0.2 + dz * 0.56);
        // The 200th power gives a small sun around (0.8, 0.2, 0.56) and the 8th power a wide halo.
        return c + Colour{1.0, 0.9, 0.6} * (std::pow(sun, 200) * 2 + std::pow(sun, 8) * 0.3);
    }
    }
}

Canvas drawEnvironment(int w, int h, int variant) {
    Canvas canvas(w, h);
    canvas.fill([variant](double u, double v) {
        // y is flipped so the picture's top is up; points outside the disc are pulled onto its
        // rim, where z = 0.
        double x = 2 * u - 1, y = 1 - 2 * v;
        double r2 = x * x + y * y;
        if (r2 > 1) {
            double r = std::sqrt(r2);
            x /= r;
            y /= r;
            r2 = 1;
        }
        double z = std::sqrt(std::max(0.0, 1 - r2));
        // Reflects a view along -z about the normal (x, y, z): the centre gives (0, 0, 1), the rim
        // (0, 0, -1).
        return environment(variant, 2 * z * x, 2 * z * y, 2 * z * z - 1);
    });
    return canvas;
}

// Height fields of the normal maps, tileable over [0, 1)^2; v grows upwards.
double height(int variant, double u, double v) {
    switch (variant) {
    case 0: { // plates with bevels and rivets
        // Four by four plates whose height ramps up over 0.06 of a cell from each edge.
        double cu = fract(u * 4), cv = fract(v * 4);
        double edge = std::min(std::min(cu, 1 - cu), std::min(cv, 1 - cv));
        double plate = smoothstep(0.0, 0.06, edge);
        // Rivets at the centres of an 8-by-8 grid, four per plate, each a cone of radius 0.05 of
        // its cell.
        double ru = fract(u * 8) - 0.5, rv = fract(v * 8) - 0.5;
        double rivet = std::max(0.0, 1 - (ru * ru + rv * rv) * 400);
        return plate * 0.8 + rivet * 0.4 + fbm(u, v, 8, 11) * 0.05;
    }
    case 1: { // horizontal grooves and seams
        // 16 grooves over v where the sine crosses zero, cut by seams at u = 0.25 and 0.75.
        double g = std::fabs(std::sin(kPi * v * 16));
        double seam = smoothstep(0.0, 0.03, std::fabs(fract(u * 2) - 0.5));
        return smoothstep(0.0, 0.3, g) * 0.7 * seam + fbm(u, v, 4, 21) * 0.1;
    }
    case 2: { // round bumps
        // Six by six bumps, full height within 0.15 of each cell centre.
        double bu = fract(u * 6) - 0.5, bv = fract(v * 6) - 0.5;
        double d = std::sqrt(bu * bu + bv * bv);
        return smoothstep(0.4, 0.15, d);
    }
    default: { // tunnel tiles: square tiles with a groove cross
        // Two by two tiles with grooves at their edges and a groove cross through each centre.
        double cu = fract(u * 2), cv = fract(v * 2);
        double edge = std::min(std::min(cu, 1 - cu), std::min(cv, 1 - cv));
        double cross = std::min(std::fabs(cu - 0.5), std::fabs(cv - 0.5));
        return smoothstep(0.0, 0.04, edge) * (0.6 + 0.4 * smoothstep(0.0, 0.02, cross)) + fbm(u, v, 8, 31) * 0.04;
    }
    }
}

Canvas drawNormalMap(int w, int h, int variant) {
    std::vector<double> field(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            field[size_t(y) * w + x] = height(variant, (x + 0.5) / w, 1 - (y + 0.5) / h);
    // Neighbour lookups wrap around the edges, so the slopes tile as the heights do.
    auto at = [&](int x, int y) { return field[size_t((y + h) % h) * w + (x + w) % w]; };
    // Height differences are per pixel, so scaling by the width gives features the same tilt at
    // any resolution.
    const double strength = 0.02 * w;
    Canvas canvas(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double du = (at(x + 1, y) - at(x - 1, y)) / 2;
            double dv = (at(x, y - 1) - at(x, y + 1)) / 2; // row 0 is the top: v falls with y
            // Negated slopes give the normal; normalised and mapped from [-1, 1] to [0, 1], flat
            // ground gives (0.5, 0.5, 1), stored as 128, 128, 255.
            double nx = -du * strength, ny = -dv * strength, nz = 1;
            double len = std::sqrt(nx * nx + ny * ny + nz * nz);
            canvas.at(x, y) = Colour{nx / len * 0.5 + 0.5, ny / len * 0.5 + 0.5, nz / len * 0.5 + 0.5};
        }
    return canvas;
}

Canvas drawGlow(int w, int h, int variant) {
    Canvas canvas(w, h);
    canvas.fill([variant](double u, double v) {
        double base = 0.08 + 0.06 * fbm(u, v, 4, 41 + variant);
        if (variant == 0) { // metal with cyan lines
            // Eight thin horizontal lines over the height and two sharper vertical seams across
            // the width.
            double line = std::pow(0.5 + 0.5 * std::cos(2 * kPi * v * 8), 60);
            double seam = std::pow(0.5 + 0.5 * std::cos(2 * kPi * u * 2), 200);
            return Colour{base, base * 1.1, base * 1.3} + Colour{0.1, 0.8, 1.0} * (line + seam);
        }
        double bu = fract(u * 8) - 0.5, bv = fract(v * 8) - 0.5; // orange dots
        // Soft dots at the centres of an 8-by-8 grid, for every variant but 0.
        double dot = std::exp(-(bu * bu + bv * bv) * 120);
        return Colour{base * 0.5, base * 0.4, base * 0.3} + Colour{1.0, 0.45, 0.1} * dot;
    });
    return canvas;
}

Canvas drawTile(int w, int h, bool specular) {
    Canvas canvas(w, h);
    canvas.fill([specular](double u, double v) {
        // Sampling at 1 - v matches height's v-up convention, so the tiles line up with
        // drawNormalMap's picture of variant 3.
        double hgt = height(3, u, 1 - v);
        // One random value per tile of the 2-by-2 layout gives each tile its own amount of rust.
        double tile = lattice(int(u * 2), int((1 - v) * 2), 2, 51);
        double grain = fbm(u, v, 8, 61);
        if (specular) {
            double s = hgt * (0.5 + 0.5 * grain);
            return Colour{s, s, s * 0.9};
        }
        Colour steel{0.45, 0.48, 0.52}, rust{0.5, 0.32, 0.2};
        Colour c = mix(steel, rust, 0.3 * tile + 0.3 * grain);
        // Grooves darken the colour down to a quarter.
        return c * (0.25 + 0.75 * hgt);
    });
    return canvas;
}

// The three overlay pictures: a title, the way to the road and the way to the machine.
Canvas drawOverlay(int w, int h, int variant) {
    Canvas canvas(w, h);
    if (variant == 0) {
        canvas.fill([](double u, double v) {
            // x is stretched by 4/3 so rings stay round on a picture 4/3 as wide as tall.
            double x = (u - 0.5) * 4.0 / 3.0, y = v - 0.5;
            double r = std::sqrt(x * x + y * y);
            Colour c = mix(Colour{0.02, 0.05, 0.2}, Colour{0.0, 0.0, 0.03}, v);
            // Sharp rings 2 pi / 60 apart in radius, fading with distance from the centre.
            double rings = std::pow(0.5 + 0.5 * std::cos(r * 60), 20) * std::exp(-r * 2);
            return c + Colour{0.1, 0.4, 0.9} * rings;
        });
        drawText(canvas, "TORVELQUINDE", w / 2.0, h * 0.38, 12, Colour{1, 1, 1});
        drawText(canvas, "A VREX PRODUCTION", w / 2.0, h * 0.62, 5, Colour{0.6, 0.8, 1.0});
    } else if (variant == 1) {
        canvas.fill([](double u, double v) {
            Colour sky = mix(Colour{0.35, 0.05, 0.3}, Colour{1.0, 0.5, 0.1}, smoothstep(0.0, 0.6, v));
            double x = (u - 0.5) * 4.0 / 3.0, y = v - 0.55;
            // Sun disc of radius 0.2 around v = 0.55 with a hard edge.
            double sun = 1 - smoothstep(0.2, 0.205, std::sqrt(x * x + y * y));
            // Below its centre (v grows downwards) 30 stripes per unit cut out the first 30% of
            // each period, letting the sky through.
            double stripes = y > 0 ? smoothstep(0.3, 0.35, fract(y * 30)) : 1;
            Colour c = mix(sky, Colour{1.0, 0.85, 0.3}, sun * stripes);
            // The lower 28% becomes a grid floor; dividing by the distance d below the horizon
            // packs its lines towards it.
            if (v > 0.72) {
                double d = v - 0.72;
                double grid = std::max(std::pow(0.5 + 0.5 * std::cos(2 * kPi * (x / (d + 0.02)) * 1.5), 40),
                                       std::pow(0.5 + 0.5 * std::cos(2 * kPi * (1 / (d + 0.02)) * 0.25), 40));
                c = Colour{0.05, 0.0, 0.08} + Colour{1.0, 0.3, 0.8} * (grid * smoothstep(0.0, 0.1, d));
            }
            return c;
        });
        drawText(canvas, "NIGHT DRIVE", w / 2.0, h * 0.08, 11, Colour{1, 1, 0.9});
    } else {
        canvas.fill([](double u, double v) {
            double x = u * 16, y = v * 12;
            // A 16-by-12 grid; the 80th power of |cos| leaves only thin peaks at whole x and y.
            double line = std::max(std::pow(std::fabs(std::cos(kPi * x)), 80), std::pow(std::fabs(std::cos(kPi * y)), 80));
            double hex = fbm(u, v, 8, 71);
            return Colour{0.0, 0.06 + 0.05 * hex, 0.05} + Colour{0.1, 1.0, 0.6} * (line * 0.8);
        });
        drawText(canvas, "MACHINA", w / 2.0, h * 0.4, 16, Colour{0.85, 1.0, 0.9});
        drawText(canvas, "THE LAST PART", w / 2.0, h * 0.62, 5, Colour{0.4, 1.0, 0.7});
    }
    return canvas;
}

void store(const Canvas& canvas, int bytesPerTexel, uint8_t* out) {
    for (const Colour& c : canvas.pixels) {
        // Grey from the usual luma weights of red, green and blue.
        if (bytesPerTexel == 1) {
            *out++ = toByte(0.299 * c.r + 0.587 * c.g + 0.114 * c.b);
            continue;
        }
        *out++ = toByte(c.r);
        *out++ = toByte(c.g);
        *out++ = toByte(c.b);
        if (bytesPerTexel == 4)
            *out++ = 255; // alpha: the programs read only the colour
    }
}

} // namespace

// A null result makes textCoverage treat the character as blank.
const uint8_t* glyphRows(char c) {
    for (const Glyph& glyph : kFont)
        if (glyph.c == c)
            return glyph.rows;
    return nullptr;
}

// Writes the table's length, five, through count.
const char* const* creditLines(int* count) {
    *count = int(sizeof kCreditLines / sizeof kCreditLines[0]);
    return kCreditLines;
}

const char* const* greetingNames(int* count) {
    *count = int(sizeof kGreetings / sizeof kGreetings[0]);
    return kGreetings;
}

void drawImage(const Image& image, uint8_t* out) {
    int w = image.width, h = image.height;
    // Each case builds the whole canvas and then stores it; variant matters only to Environment,
    // NormalMap, Glow and Overlay.
    switch (image.kind) {
    case ImageKind::Credits: store(drawCredits(w, h), image.bytesPerTexel, out); break;
    case ImageKind::Greetings: store(drawGreetings(w, h), image.bytesPerTexel, out); break;
    case ImageKind::CircleAdditive: store(drawCircleAdditive(w, h), image.bytesPerTexel, out); break;
    case ImageKind::Environment: store(drawEnvironment(w, h, image.variant), image.bytesPerTexel, out); break;
    case ImageKind::NormalMap: store(drawNormalMap(w, h, image.variant), image.bytesPerTexel, out); break;
    case ImageKind::Glow: store(drawGlow(w, h, image.variant), image.bytesPerTexel, out); break;
    case ImageKind::Overlay: store(drawOverlay(w, h, image.variant), image.bytesPerTexel, out); break;
    case ImageKind::RingAdditive: store(drawRingAdditive(w, h), image.bytesPerTexel, out); break;
    case ImageKind::TileColour: store(drawTile(w, h, false), image.bytesPerTexel, out); break;
    case ImageKind::TileSpecular: store(drawTile(w, h, true), image.bytesPerTexel, out); break;
    }
}

} // namespace datagen
