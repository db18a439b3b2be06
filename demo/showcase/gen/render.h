// SPDX-License-Identifier: GPL-3.0-or-later
// The showcase generator's drawing kit: floating-point pictures, value
// noise, a sky, a height-field landscape renderer, a grid ray-caster for
// interiors with lamps and shadows, shaded shapes, captions in the
// showcase's font, and the reduction to a mode's colours with dithering.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace showcase {

struct V3 {
    float x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V3 operator-(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V3 operator*(V3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline V3 operator*(V3 a, V3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
inline float dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V3 norm(V3 a) {
    float l = std::sqrt(dot(a, a));
    return l > 0 ? a * (1 / l) : a;
}
inline V3 mix(V3 a, V3 b, float t) {
    return a + (b - a) * t;
}
inline V3 hex(std::uint32_t c) {
    return {(c >> 16 & 255) / 255.f, (c >> 8 & 255) / 255.f, (c & 255) / 255.f};
}
inline float clamp01(float v) {
    return v < 0 ? 0 : v > 1 ? 1 : v;
}
inline float smooth(float a, float b, float v) {
    float t = clamp01((v - a) / (b - a));
    return t * t * (3 - 2 * t);
}

struct Img {
    int w = 0, h = 0;
    std::vector<V3> px;
    std::vector<float> depth;  // per pixel, for objects drawn into a scene
    Img(int width, int height, V3 fill = {})
        : w(width),
          h(height),
          px(static_cast<std::size_t>(width) * height, fill),
          depth(px.size(), 1e9f) {}
    V3 &at(int x, int y) { return px[static_cast<std::size_t>(y) * w + x]; }
    V3 get(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
    bool in(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    void blend(int x, int y, V3 c, float a) {
        if (in(x, y)) at(x, y) = mix(at(x, y), c, clamp01(a));
    }
    void rect(int x0, int y0, int rw, int rh, V3 c, float a = 1) {
        for (int y = y0; y < y0 + rh; ++y)
            for (int x = x0; x < x0 + rw; ++x) blend(x, y, c, a);
    }
};

// Deterministic value noise and fractal sums of it, in [0, 1).
float noise2(float x, float y, std::uint32_t seed);
float fbm(float x, float y, int octaves, std::uint32_t seed);
std::uint32_t hash3(int x, int y, std::uint32_t seed);

// Light and weather of an outdoor scene.
struct Sky {
    V3 zenith, horizon, sunColour, fogColour;
    float sunAz = 0, sunEl = 0.1f;  // radians
    float cloudCover = 0.4f;        // 0 clear .. 1 overcast
    float fog = 0.0015f;            // fog density per world unit
    float stars = 0;                // 0 .. 1 at night
    std::uint32_t seed = 7;
};
V3 skyColour(const Sky &s, float az, float el);

// The landscape: a height field over a square of world units.
struct Terrain {
    int n = 0;
    float size = 0;                    // world units across
    std::vector<float> height;         // n x n, sea level 0
    std::vector<V3> albedo;            // n x n
    float at(float x, float y) const;  // bilinear, sea floor below 0
    V3 colourAt(float x, float y) const;
    V3 normalAt(float x, float y) const;
};
Terrain makeCoast(std::uint32_t seed);

struct Camera {
    float x, y, z, yaw, horizon;  // horizon: screen row of the level line
    float fov = 1.1f;
};
// Ray-marches the height field column by column, sky and fog included;
// `waterTime` moves the waves. Fills the picture's depth buffer.
void drawLandscape(Img &img, const Terrain &t, const Sky &s, const Camera &c, float waterTime,
                   int top = 0, int bottom = -1);
// A lighthouse tower standing on the terrain at (x, y), drawn with depth.
void drawTower(Img &img, const Terrain &t, const Sky &s, const Camera &c, float x, float y,
               bool lit, float beamAz);
// Rain streaks and lightning-lit haze.
void drawRain(Img &img, std::uint32_t seed, float amount);

// Interiors: a grid of walls ('#', 'B' brick, 'W' wood, '.' floor), lamps
// that light with falloff and throw shadows along the grid.
struct Lamp {
    float x, y, z;  // z in wall heights (0 floor, 1 ceiling)
    V3 colour;
    float power;
};
struct Room {
    std::vector<std::string> map;
    std::vector<Lamp> lamps;
    V3 ambient{0.03f, 0.03f, 0.05f};
    V3 floorTint = hex(0x6a4a30), wallTint = hex(0x8a8070), ceilTint = hex(0x3a3028);
};
struct View {
    float x, y, angle;
    float fov = 1.05f;
    float eye = 0.5f;  // eye height in wall heights
};
void drawRoom(Img &img, const Room &r, const View &v);
// Where a point of the room shows on the screen, and how many pixels one
// wall height is there; false when it is behind the viewer.
bool projectRoom(const Img &img, const View &v, V3 p, float &sx, float &sy, float &scale);
// The light falling on a point of the room (for objects placed in it).
V3 roomLight(const Room &r, V3 p, V3 n);
// A glowing flame of height h (pixels) at its base (x, y), phase its flicker.
void drawFlame(Img &img, float x, float y, float h, float phase);
// A soft glow of colour c, radius r, around (x, y).
void glow(Img &img, float x, float y, float r, V3 c, float strength);

// Shaded shapes: an ellipsoid bump seen from the front lit by light l.
void shadedEllipse(Img &img, float cx, float cy, float rx, float ry, V3 base, V3 l, V3 lightCol,
                   V3 ambient, float highlight = 0.2f);
// A shaded capsule from a to b (2D), radius r.
void shadedCapsule(Img &img, float ax, float ay, float bx, float by, float r, V3 base, V3 l,
                   V3 lightCol, V3 ambient);
// An upright cylinder filling the box (x, y, w, h) seen from the front: lit
// from l with `ambient` + `diffuse` of its paint and a highlight of strength `highlight`.
void shadedCylinder(Img &img, int x, int y, int w, int h, V3 paint, V3 l, float ambient,
                    float diffuse, V3 highlight, float shininess);
// A filled polygon.
void polygon(Img &img, const std::vector<std::pair<float, float>> &pts, V3 c, float a = 1);

// Text in the showcase font: `scale` pixels a font pixel, a dark shadow
// below right, optionally a vertical gradient from `c` to `c2`.
void text(Img &img, int x, int y, const std::string &s, V3 c, int scale = 1, V3 c2 = {-1, 0, 0},
          bool shadow = true);
void centredText(Img &img, int y, const std::string &s, V3 c, int scale = 1, V3 c2 = {-1, 0, 0});
// A caption band across the bottom with up to two lines of text; `solid`
// keeps it to three colours, which HAM pictures then hold without fringes.
void caption(Img &img, const std::string &a, const std::string &b = "", bool solid = false);
// A choice drawn as a framed label; the frame's box is where the hot spot
// goes (in the picture's pixels).
void button(Img &img, int x, int y, int w, int h, const std::string &s);

// The picture reduced to at most `colours` colours (median cut, as the
// tools' --colours) and mapped back with Floyd-Steinberg dithering of
// strength `dither` (0 none, 1 full). Returns 0xRRGGBB pixels.
std::vector<std::uint32_t> reduce(const std::vector<const Img *> &frames, int colours, float dither,
                                  std::vector<std::vector<std::uint32_t>> *all);
// True colour for HAM with an ordered dither to the player's 3-3-2 table.
std::vector<std::uint32_t> hamReady(const Img &img);
bool savePng(const std::string &path, int w, int h, const std::vector<std::uint32_t> &px);

}  // namespace showcase
