// SPDX-License-Identifier: GPL-3.0-or-later
// showcase_gen OUTDIR VOICEDIR: draws every picture, animation frame and
// stream frame of the showcase movie as PNG (already reduced to its mode's
// colours), mixes its sounds and spoken lines (VOICEDIR holds espeak-ng's
// files, one per line of voices.txt) into 16000 Hz WAV files, writes the
// stream sources and composes the songs as note lists. Everything is
// computed, so the same build gives the same files.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "demo/showcase/gen/render.h"
#include "demo/showcase/gen/sound.h"

using namespace showcase;

namespace {

// Both paths are set once in main() from the arguments, before anything is drawn. Every output
// name is built as gOut + "/" + name and every voice file is read from gVoices, so no drawing or
// sound function may run before main() has filled them.
std::string gOut, gVoices;
// Starts true and can only go to false, and main() turns it into the exit status. In the updates
// the write stands to the left of && gOk, so a failure does not short-circuit later writes: every
// remaining file is still attempted.
bool gOk = true;
constexpr float kPi = 3.14159265f;

// Writes a picture for a 256- or 16-colour mode (reduced and dithered) or for HAM.
void save256(const Img &img, const std::string &name, int colours = 256, float dither = 0.8f) {
    // With a single picture and no frame list, the value reduce() returns is itself the pixel data
    // to save. Captions and buttons are drawn before this point, so their colours compete for the
    // same palette entries as the scene.
    auto px = reduce({&img}, colours, dither, nullptr);
    gOk = savePng(gOut + "/" + name, img.w, img.h, px) && gOk;
}
void saveHam(const Img &img, const std::string &name) {
    gOk = savePng(gOut + "/" + name, img.w, img.h, hamReady(img)) && gOk;
}
// Frames of an animation on one palette.
void saveFrames(const std::vector<Img> &frames, const std::string &stem, int colours = 256,
                float dither = 0) {
    // The list holds pointers into frames, so the vector must not grow or be moved from while p is
    // in use.
    std::vector<const Img *> p;
    for (auto &f : frames) p.push_back(&f);
    std::vector<std::vector<std::uint32_t>> all;
    // All frames go through one call, because separate calls could choose a different palette for
    // each frame. Here the pixels come back through `all`, one entry per frame in the same order.
    reduce(p, colours, dither, &all);
    // The index is appended without padding, so six frames with the stem MARA become MARA0.png to
    // MARA5.png.
    for (std::size_t i = 0; i < all.size(); ++i)
        gOk = savePng(gOut + "/" + stem + std::to_string(i) + ".png", frames[i].w, frames[i].h,
                      all[i]) &&
              gOk;
}

// Averages blocks of fx x fy pixels: pictures drawn at square pixels and
// brought to a mode whose pixels are not.
Img shrink(const Img &a, int fx, int fy) {
    // Integer division drops a remainder at the right and bottom edges, so callers use sizes that
    // divide evenly: 320 x 136 by 2 x 1 gives 160 x 136, and 640 x 400 by 1 x 2 gives 640 x 200.
    Img b(a.w / fx, a.h / fy);
    for (int y = 0; y < b.h; ++y)
        for (int x = 0; x < b.w; ++x) {
            V3 s;
            for (int j = 0; j < fy; ++j)
                for (int i = 0; i < fx; ++i) s = s + a.get(x * fx + i, y * fy + j);
            // Dividing by the block's area keeps the brightness unchanged; for a 2 x 1 block the
            // factor is 0.5.
            b.at(x, y) = s * (1.0f / static_cast<float>(fx * fy));
        }
    return b;
}

// Light and weather.
Sky dusk() {
    // Only the fields that matter are set; the rest, such as seed and stars, keep the defaults of
    // Sky. lighthouse() takes this sky and lowers sunEl from 0.07 to 0.03 for its own shot.
    Sky s;
    s.zenith = hex(0x1a2a5a);
    s.horizon = hex(0xe89a60);
    s.sunColour = hex(0xffc080);
    s.fogColour = hex(0xc08070);
    s.sunAz = 2.3f;
    s.sunEl = 0.07f;
    s.cloudCover = 0.45f;
    s.fog = 0.0011f;
    return s;
}
// The storm variant raises the cloud cover from 0.35 to 0.9 and the fog from 0.0016 to 0.0028, and
// sets stars to 0. window() overrides the fog afterwards with 0.0022.
Sky night(bool storm) {
    Sky s;
    s.zenith = storm ? hex(0x0a0e16) : hex(0x060a1e);
    s.horizon = storm ? hex(0x2a3440) : hex(0x1a2440);
    s.sunColour = storm ? hex(0x506070) : hex(0x8090b0);  // the moon behind cloud
    s.fogColour = hex(0x202a34);
    s.sunAz = 1.2f;
    s.sunEl = 0.35f;
    s.cloudCover = storm ? 0.9f : 0.35f;
    s.fog = storm ? 0.0028f : 0.0016f;
    s.stars = storm ? 0 : 1;
    s.seed = 11;
    return s;
}
// gloom runs from 0 to 1 and shifts the colours towards grey while thickening cloud and fog. The
// darkest ending passes 0.9, which gives a cloud cover of 0.35 + 0.45 = 0.8 and a fog of 0.0012 +
// 0.0018 = 0.003.
Sky dawn(float gloom) {
    Sky s;
    s.zenith = mix(hex(0x4a6aa0), hex(0x505a66), gloom);
    s.horizon = mix(hex(0xf0b0a0), hex(0x9a9a9a), gloom);
    s.sunColour = mix(hex(0xffd8a0), hex(0xa0a0a0), gloom);
    s.fogColour = hex(0xd0b0b0);
    s.sunAz = 1.9f;
    s.sunEl = 0.08f;
    s.cloudCover = 0.35f + gloom * 0.5f;
    s.fog = 0.0012f + gloom * 0.002f;
    s.seed = 5;
    return s;
}

const Terrain &coast() {
    // The terrain is built on the first call and shared by all scenes from then on. The first call
    // comes while kTowerX is being initialised, through towerSpot(), so building on demand is what
    // guarantees that the terrain exists by then. The fixed argument gives the same coast on every
    // run.
    static Terrain t = makeCoast(1994);
    return t;
}
// The tower stands on the headland's highest point.
struct Spot {
    float x, y;
};
Spot towerSpot() {
    // The search result is kept in a static, so the grid is walked once although towerSpot() is
    // called for both coordinates.
    static Spot best = [] {
        // The starting point is only a placeholder: top begins so low that the first sample
        // replaces it.
        Spot b{1100, 1150};
        float top = -1e9f;
        // The grid has steps of 4 units, 51 columns by 56 rows. The strict comparison keeps the
        // first of equal heights, the one with the lowest y and then the lowest x. The comma in
        // the body matters: height and position are both updated under the same if.
        for (float y = 1040; y <= 1260; y += 4)
            for (float x = 1000; x <= 1200; x += 4)
                if (coast().at(x, y) > top) top = coast().at(x, y), b = {x, y};
        return b;
    }();
    return best;
}
// Every scene places the tower, its cameras and the chart mark from these two values, so a change
// to the terrain or to the search area moves them all together.
const float kTowerX = towerSpot().x, kTowerY = towerSpot().y;

// The first point north of (x, y) where the land meets the sea.
float shoreY(float x, float y) {
    while (y < 2000 && coast().at(x, y) > 0.5f) y += 2;
    // The answer is a whole number of 2-unit steps from the starting y. A start already at a
    // height of 0.5 or less is returned unchanged, and if no shore turns up the walk ends at the
    // first y that is 2000 or more.
    return y;
}

// The eye height counts from the ground, or from sea level where the ground lies below zero, so a
// camera placed over the bay does not sink to the sea bed. The yaw is an atan2 heading: 0 looks
// along +x and pi / 2 along +y. Other fields keep their defaults until a caller changes them.
Camera lookAt(float x, float y, float up, float tx, float ty, float horizon) {
    Camera c{x, y, std::max(coast().at(x, y), 0.0f) + up, std::atan2(ty - y, tx - x), horizon};
    return c;
}

// A coastal view towards the tower: the common ground of many shots.
Img vista(int w, int h, const Sky &s, const Camera &c, bool tower, bool lit, float beam,
          float waves) {
    // The landscape fills the canvas first and the tower goes over it; the caller then adds ship,
    // rain and caption in that order. Callers build beam from the camera's own yaw, so the beam
    // keeps its angle to the viewer when a camera is moved.
    Img img(w, h);
    drawLandscape(img, coast(), s, c, waves);
    if (tower) drawTower(img, coast(), s, c, kTowerX, kTowerY, lit, beam);
    return img;
}

// A figure in a long coat, from shaded shapes; `arm` raises the right arm
// (0 down, 1 up), `lantern` hangs from the left hand.
void figure(Img &img, float x, float y, float scale, V3 coat, V3 light, V3 lightCol, V3 amb,
            float arm, bool lantern, float swing, bool woman) {
    // The point (x, y) is the middle of the coat's hem, and every offset is multiplied by the
    // scale with heights subtracted, since y grows downwards. The top of the head lies about 66
    // units up, so a scale of 1.9 gives a figure of roughly 125 pixels. Parts are painted from
    // back to front, and their order decides what covers what.
    V3 skin = hex(0xe0b090), hair = woman ? hex(0x8a3a1a) : hex(0xc8c8c0);
    float s = scale;
    // Coat and legs.
    polygon(img,
            {{x - 9 * s, y - 40 * s}, {x + 9 * s, y - 40 * s}, {x + 13 * s, y}, {x - 13 * s, y}},
            coat * (lightCol * 0.35f + amb));
    shadedEllipse(img, x, y - 26 * s, 11 * s, 22 * s, coat, light, lightCol, amb, 0.05f);
    shadedEllipse(img, x, y - 46 * s, 10 * s, 6 * s, coat * 0.9f, light, lightCol, amb, 0.05f);
    // Scarf, head and hair.
    shadedEllipse(img, x, y - 50 * s, 6 * s, 3 * s, woman ? hex(0x2a6a5a) : hex(0x6a2a2a), light,
                  lightCol, amb);
    // The mass of hair goes in before the face, which then covers its middle and leaves a rim. The
    // fringe comes after the face for the opposite reason.
    if (woman)
        shadedEllipse(img, x - 1 * s, y - 57 * s, 7 * s, 8 * s, hair, light, lightCol, amb, 0.3f);
    shadedEllipse(img, x, y - 58 * s, 5.2f * s, 6.5f * s, skin, light, lightCol, amb, 0.25f);
    if (woman)
        shadedEllipse(img, x + 1 * s, y - 63 * s, 6 * s, 3 * s, hair, light, lightCol, amb, 0.3f);
    else
        shadedEllipse(img, x, y - 63 * s, 6.5f * s, 2.5f * s, hex(0x2a2a3a), light, lightCol, amb,
                      0.1f);
    // The face: brows, eyes with a glint, the nose's light side, a mouth.
    auto dot = [&](float fx, float fy, float w, float h, V3 c) {
        // Positions and sizes are in figure units relative to (x, y). The minimum of one pixel
        // keeps the features of a small figure: a brow 0.5 high at scale 0.9 would round to 0 and
        // vanish.
        img.rect(static_cast<int>(std::lround(x + fx * s)),
                 static_cast<int>(std::lround(y + fy * s)),
                 std::max(1, static_cast<int>(std::lround(w * s))),
                 std::max(1, static_cast<int>(std::lround(h * s))), c);
    };
    V3 brow = woman ? hair * 0.7f : hex(0xd0d0c8);
    dot(-3.4f, -59.6f, 2.2f, 0.5f, brow), dot(1.2f, -59.6f, 2.2f, 0.5f, brow);
    dot(-2.8f, -58.4f, 1.2f, 1.0f, hex(0x1a1010)), dot(1.6f, -58.4f, 1.2f, 1.0f, hex(0x1a1010));
    dot(-2.5f, -58.4f, 0.5f, 0.5f, hex(0xf0f0f0)), dot(1.9f, -58.4f, 0.5f, 0.5f, hex(0xf0f0f0));
    dot(-0.5f, -56.8f, 0.6f, 1.2f, skin * 1.06f);
    dot(-1.2f, -54.6f, 2.4f, 0.6f, hex(0x8a3a30));
    if (woman)
        dot(-3.8f, -56.0f, 1.4f, 0.8f, hex(0xe08a70)), dot(2.6f, -56.0f, 1.4f, 0.8f, hex(0xe08a70));
    // The right arm: shoulder, elbow, hand.
    float sx = x + 8 * s, sy = y - 44 * s;
    // As y grows downwards, pi / 2 points straight down. With arm 0 both parts hang at 90 degrees;
    // with arm 1 the upper arm points 45 degrees above the horizontal, to the right, and the
    // forearm bends a further 0.6 radians, to about 79 degrees.
    float a1 = kPi * (0.5f - 0.75f * arm), a2 = a1 - 0.6f * arm;
    float ex = sx + std::cos(a1) * 12 * s, ey = sy + std::sin(a1) * 12 * s;
    float hx = ex + std::cos(a2) * 11 * s, hy = ey + std::sin(a2) * 11 * s;
    shadedCapsule(img, sx, sy, ex, ey, 3.2f * s, coat, light, lightCol, amb);
    shadedCapsule(img, ex, ey, hx, hy, 2.8f * s, coat, light, lightCol, amb);
    shadedEllipse(img, hx, hy, 2.6f * s, 2.6f * s, skin, light, lightCol, amb);
    // The left arm down, with the lantern.
    float lx = x - 10 * s, ly = y - 22 * s;
    shadedCapsule(img, x - 8 * s, y - 44 * s, lx, ly, 3.2f * s, coat, light, lightCol, amb);
    if (lantern) {
        // Only the lantern's body moves with swing, by up to 3 units to each side; the hand and
        // the short handle stay where they are.
        float bx = lx + std::sin(swing) * 3 * s, by = ly + 9 * s;
        img.rect(static_cast<int>(lx), static_cast<int>(ly), 1, static_cast<int>(5 * s),
                 hex(0x202020));
        shadedEllipse(img, bx, by, 3.5f * s, 5 * s, hex(0xffd070), {0, 0, 1}, hex(0xffffff),
                      hex(0x604020), 0.6f);
        // The glow comes last so that it also falls on the coat and on the background behind the
        // figure.
        glow(img, bx, by, 22 * s, hex(0xff9a40), 0.5f);
    }
}

// --- Disc one -------------------------------------------------------------

void title() {
    Sky s = dusk();
    Camera c = lookAt(780, 420, 26, kTowerX, kTowerY, 118);
    Img img = vista(320, 200, s, c, true, true, c.yaw + 0.9f, 0);
    // The title over the sky, drawn twice as large as the captions.
    centredText(img, 22, "KESTREL POINT", hex(0xfff4d0), 3, hex(0xd89040));
    centredText(img, 56, "A STORY IN THREE PARTS", hex(0xf0e0c0), 1);
    button(img, 110, 160, 100, 18, "BEGIN");
    // Title, subtitle and button are already part of the picture here, so the palette is chosen
    // with their colours included.
    save256(img, "TITLE.png");
}

// The flight along the coast to the headland: 160 x 120 frames doubled across.
void flight(std::vector<std::string> &src) {
    Sky s = dusk();
    // Each frame is shown for 5 ticks of a sixtieth of a second, as the sound length below reckons
    // it, so 96 frames last 8 seconds. The tick step in the picture lines and the length of the
    // wind must change with this number.
    const int frames = 96;
    src.push_back("# The flight along the coast to the lighthouse, made by showcase_gen.");
    src.push_back("screen width 320 height 200 depth 8 audio 16000");
    src.push_back("sound flight.wav from 0");
    src.push_back("input slot 0");
    src.push_back("on select stop 3 once");
    for (int i = 0; i < frames; ++i) {
        // Dividing by frames - 1 makes the last frame reach exactly 1, so the path ends at its
        // full distance.
        float t = static_cast<float>(i) / (frames - 1);
        // From above the moor out over the bay, turning towards the tower.
        float x = 500 + 560 * t, y = 380 + 470 * t;
        // The offset from the tower's direction shrinks with the square of the time left: 0.55
        // radians at the start, about 0.14 halfway and 0 at the end, so the turn eases out as the
        // tower comes to the centre.
        float yaw = std::atan2(kTowerY - y, kTowerX - x) - 0.55f * (1 - t) * (1 - t);
        float z = 150 - 95 * t;
        // The height z is absolute here, unlike in lookAt(), and falls from 150 to 55 while the
        // horizon value moves from 70 to 84.
        Camera c{x, y, z, yaw, 70 + 14 * t, 1.2f};
        Img big(320, 136);
        drawLandscape(big, coast(), s, c, t * 6);
        drawTower(big, coast(), s, c, kTowerX, kTowerY, false, 0);
        // The title stays for the first 24 frames, which is 120 ticks or two seconds.
        if (i < 24) centredText(big, 20, "KESTREL POINT", hex(0xfff4d0), 2, hex(0xd89040));
        Img half = shrink(big, 2, 1);
        // A black first line makes black the palette's colour 0, which the
        // screen around the picture shows.
        half.rect(0, 0, half.w, 1, {});
        // Letterboxed: 160 x 136, shown 320 wide in the middle of the screen.
        auto px = reduce({&half}, 256, 0.6f, nullptr);
        char name[32];
        // The number is padded to three digits, and the same buffer names both the file and its
        // line in the script, so the two cannot drift apart.
        std::snprintf(name, sizeof name, "FL%03d.png", i);
        gOk = savePng(gOut + "/" + name, half.w, half.h, px) && gOk;
        // Frame i appears at tick 5 * i, the last one at 475. The row 32 centres 136 lines on a
        // screen of 200: (200 - 136) / 2.
        src.push_back(std::string("picture ") + name + " at " + std::to_string(i * 5) +
                      " pos 0 32 mode stretch");
    }
    src.push_back("end");
    // Wind, the narrator, and a soft chord swelling under him.
    Wave w = wind(frames * 5 / 60.0 + 1, 3, 0.5f);
    Wave v = readWave(gVoices + "/flight.wav");
    // The voice enters one second into the wind; finish() must follow the mixing, because it works
    // on the combined sound.
    mixInto(w, v, 1.0, 2.2f);
    finish(w, 0.85f, 0.8);
    gOk = writeWave(gOut + "/flight.wav", w) && gOk;
}

void cliff() {
    Sky s = dusk();
    Camera c = lookAt(860, 640, 12, kTowerX, kTowerY, 96);
    // The small turn after lookAt() takes the tower off the exact centre of the picture.
    c.yaw -= 0.05f;
    Img img = vista(320, 200, s, c, true, false, 0, 0);
    caption(img, "THE STORM COMES IN FROM THE SEA.", "< THE VILLAGE          THE LIGHTHOUSE >");
    save256(img, "CLIFF.png");
}

// Houses along the quay at night, for the village's wide picture (drawn at
// 640 x 400): each its own width, height, roof and lit windows, with their
// light trembling in the harbour water below `base`.
void houses(Img &img, float base) {
    const V3 walls[] = {hex(0x3a3c4c), hex(0x4a4048), hex(0x364050), hex(0x44443c)};
    V3 moon = hex(0x8090b0);
    float x0 = 6;
    for (int i = 0; x0 < 600; ++i) {
        // One hash per house supplies all its variations, each taken from different bits, so the
        // row looks irregular but comes out the same on every run. Widths run from 52 to 91 and
        // heights from 46 to 85.
        std::uint32_t h = hash3(i, 1, 3);
        float wdt = 52 + static_cast<float>(h % 40), hgt = 46 + static_cast<float>((h >> 8) % 40);
        // The fourth house gets a fixed size so that its sign fits: the board starts 10 pixels in
        // and is 64 wide, which needs 74 of the 84. Its colour, roof and windows still follow the
        // hash.
        if (i == 3) wdt = 84, hgt = 70;  // the chandler's, with its sign
        V3 wall = walls[(h >> 16) % 4];
        float top = base - hgt, ridge = top - 22 - static_cast<float>((h >> 20) % 12);
        polygon(img, {{x0, base}, {x0, top}, {x0 + wdt, top}, {x0 + wdt, base}}, wall);
        // Moonlight on the gable's left edge, the roof, a chimney.
        polygon(img, {{x0 - 4, top + 2}, {x0 + wdt / 2, ridge}, {x0 + wdt + 4, top + 2}},
                hex(0x1c1a22));
        polygon(
            img,
            {{x0 - 4, top + 2}, {x0 + wdt / 2, ridge}, {x0 + wdt / 2, ridge + 3}, {x0, top + 3}},
            moon * 0.6f);
        // One bit chooses the chimney's side: 0.2 or 0.7 of the way along the house.
        float chx = x0 + wdt * (0.2f + 0.5f * static_cast<float>((h >> 4) % 2));
        img.rect(static_cast<int>(chx), static_cast<int>(ridge + 6), 7, 16, hex(0x2a2628));
        img.rect(static_cast<int>(x0), static_cast<int>(top), 2, static_cast<int>(hgt),
                 moon * 0.45f);
        // Windows: two rows, some lit; a door.
        for (int row = 0; row < 2; ++row)
            for (int k = 0; k < 3; ++k) {
                float wx = x0 + 8 + static_cast<float>(k) * (wdt - 16) / 3,
                      wy = top + 8 + static_cast<float>(row) * 24;
                // The middle place in the lower row stays empty because the door is drawn there
                // after the windows. The first test drops a window that would come closer than 4
                // pixels to the right wall.
                if (wx + 10 > x0 + wdt - 4 || (row == 1 && k == 1)) continue;
                // Two bits of the hash decide, so about three windows in four are lit.
                bool lit = (hash3(i, row * 3 + k, 9) & 3) != 0;
                V3 c = lit ? hex(0xffc060) : hex(0x141820);
                img.rect(static_cast<int>(wx), static_cast<int>(wy), 10, 13, c);
                img.rect(static_cast<int>(wx + 4.5f), static_cast<int>(wy), 1, 13, hex(0x2a2010));
                if (lit) {
                    glow(img, wx + 5, wy + 6, 18, hex(0xff9040), 0.25f);
                    // The window's light on the water, broken by ripples.
                    for (int y = static_cast<int>(base) + 8; y < img.h; y += 2) {
                        // The reflection is a column of short dashes that wander with the sine of
                        // the depth t, are skipped where the second sine is 0.2 or less, and fade
                        // from half strength to about 0.18 at 70 rows. Dashes lie on every second
                        // row, so when village() averages pairs of rows, each dash blends with an
                        // unpainted one.
                        float t = static_cast<float>(y) - base;
                        float jitter = 3 * std::sin(t * 0.7f + wx);
                        if (std::sin(t * 1.9f + wx * 0.3f) > 0.2f)
                            img.rect(static_cast<int>(wx + jitter), y, 8, 1, hex(0xffa040),
                                     0.5f * std::exp(-t / 70));
                    }
                }
            }
        img.rect(static_cast<int>(x0 + wdt / 2 - 5), static_cast<int>(base - 22), 11, 22,
                 hex(0x2a1c14));
        if (i == 3) {
            img.rect(static_cast<int>(x0 + 10), static_cast<int>(top - 1), 64, 12, hex(0x6a4a20));
            text(img, static_cast<int>(x0 + 15), static_cast<int>(top + 1), "CHANDLER",
                 hex(0xe0c080), 1, {-1, 0, 0}, false);
        }
        // This step is what ends the loop. It leaves a gap of 8 to 17 pixels before the next
        // house.
        x0 += wdt + 8 + static_cast<float>((h >> 12) % 10);
    }
}

// A moored boat: hull, a stump of a mast, its reflection.
void boat(Img &img, float x, float y, float len, V3 hull) {
    // (x, y) is the left end of the hull at the waterline; the gunwale lies 10 pixels above it and
    // the bottom is narrower than the top.
    polygon(img, {{x, y - 10}, {x + len, y - 10}, {x + len * 0.86f, y}, {x + len * 0.1f, y}}, hull);
    img.rect(static_cast<int>(x), static_cast<int>(y - 11), static_cast<int>(len), 2,
             hex(0xb0b0a8));
    img.rect(static_cast<int>(x + len * 0.45f), static_cast<int>(y - 52), 2, 42, hex(0x2a2424));
    // The reflection is drawn on every second row at half strength and shaken sideways by up to 2
    // pixels, so the water shows between its lines.
    for (int k = 0; k < 12; k += 2)
        img.rect(static_cast<int>(x + len * 0.1f + std::sin(static_cast<float>(k)) * 2),
                 static_cast<int>(y + k), static_cast<int>(len * 0.76f), 1, hull * 0.7f, 0.5f);
}

void village() {
    Sky s = night(false);
    Img big(640, 400);
    float sy = shoreY(760, 500);
    // The camera floats 160 units north of the shoreline, 7 above sea level, and looks back south
    // with a small turn, so the land lies behind the quay.
    Camera c{760, sy + 160, 7, -kPi / 2 + 0.15f, 200, 1.2f};
    drawLandscape(big, coast(), s, c, 2);
    // The houses stand on row 290, where the quay's edge begins. The edge is painted next and must
    // come after them, as it covers the first rows of the window reflections, which start at 298.
    houses(big, 290);
    // The quay's edge, two boats, Mara's lantern at the steps.
    for (int x = 0; x < 640; ++x)
        for (int y = 290; y < 300; ++y)
            big.at(x, y) = hex(0x5a5448) * (0.6f + 0.4f * noise2(static_cast<float>(x) / 6,
                                                                 static_cast<float>(y), 5));
    boat(big, 250, 318, 90, hex(0x6a2a22));
    boat(big, 470, 326, 110, hex(0x3a4a6a));
    figure(big, 96, 290, 0.9f, hex(0x2a4a6a), {-0.6f, -0.3f, 0.7f}, hex(0xffb070), hex(0x202838),
           0.1f, true, 0.3f, true);
    // The canvas is 640 x 400 and becomes 640 x 200, for pixels twice as tall as they are wide.
    // The caption is added after this step so that its letters are not squashed or blurred by the
    // averaging.
    Img img = shrink(big, 1, 2);
    caption(img, "A LANTERN BURNS AT THE QUAY.", "THE QUAY      THE SHOP      THE ROAD");
    save256(img, "VILLAGE.png", 16, 0.7f);
}

Img quayBackground() {
    Sky s = night(false);
    Img img(320, 200);
    float sy = shoreY(1010, 500);
    // The eye stands 4 units inland of the shore and 3 above the ground, and looks out over the
    // water. mara() and quay() share this view, so both meetings take place on the same spot.
    Camera c{1010, sy - 4, std::max(0.0f, coast().at(1010, sy - 4)) + 3, kPi / 2 - 0.3f, 100, 1.0f};
    drawLandscape(img, coast(), s, c, 1);
    drawTower(img, coast(), s, c, kTowerX, kTowerY, false, 0);
    // Stones of the quay.
    for (int y = 150; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            float n = noise2(static_cast<float>(x) / 9, static_cast<float>(y) / 5, 51);
            // Courses are 12 rows high and stones 34 pixels long. The course number times 17, half
            // a stone, shifts each course against the one below, which gives the usual staggered
            // bond.
            bool joint = (y - 150) % 12 == 0 || (x + ((y - 150) / 12) * 17) % 34 == 0;
            img.at(x, y) = hex(0x4a4640) * (0.5f + 0.5f * n) * (joint ? 0.5f : 1.0f);
        }
    return img;
}

void mara() {
    std::vector<Img> frames;
    // The values rise and fall evenly, so the last frame, at 0.35, leads back to the first, at 0,
    // without a jump.
    const float arms[] = {0.0f, 0.35f, 0.7f, 0.95f, 0.7f, 0.35f};
    Img bg = quayBackground();
    for (int i = 0; i < 6; ++i) {
        // Each frame starts from a fresh copy of the finished background, so only the figure
        // differs between frames and the landscape is computed once.
        Img img = bg;
        V3 light{-0.6f, -0.3f, 0.7f};
        // Six steps of 1.1 add up to 6.6, a little more than a full turn of 6.28, which brings the
        // lantern nearly back to where it began.
        figure(img, 170, 182, 1.9f, hex(0x2a4a6a), light, hex(0xffb070), hex(0x202838), arms[i],
               true, static_cast<float>(i) * 1.1f, true);
        caption(img, "MARA: THE KEEPER HASN'T COME DOWN FOR DAYS.", "HELP HER          WALK ON");
        frames.push_back(std::move(img));
    }
    saveFrames(frames, "MARA");
}

void oil() {
    Room r;
    r.map = {"#####", "#...#", "#...#", "#...#", "#####"};
    // The wall in front of the viewer is replaced by a row of W cells. The new string must stay as
    // long as the other rows, five characters.
    r.map[0] = "#WWW#";
    r.ambient = {0.08f, 0.07f, 0.08f};
    r.lamps = {{2.2f, 2.0f, 0.7f, hex(0xffb060), 2.4f}};
    Img img(320, 200);
    drawRoom(img, r, {2.5f, 3.6f, -kPi / 2, 1.0f, 0.45f});
    // The can: a cylinder, its top, a spout and a handle.
    V3 l{-0.7f, -0.5f, 0.6f};
    // The can is put together from solid shapes over the finished room: body, top, spout, then the
    // two halves of the handle. Later shapes cover earlier ones, so the top has to follow the
    // cylinder.
    shadedCylinder(img, 130, 80, 60, 80, hex(0x8a2a1a), l, 0.15f, 1.1f, hex(0xffd0a0) * 0.6f, 40);
    shadedEllipse(img, 160, 80, 30, 7, hex(0x9a3a2a), l, hex(0xffc080), hex(0x201010));
    shadedCapsule(img, 178, 82, 206, 60, 3, hex(0xa0a0a0), l, hex(0xffc080), hex(0x202020));
    shadedCapsule(img, 146, 76, 160, 62, 2, hex(0x606060), l, hex(0xffc080), hex(0x101010));
    shadedCapsule(img, 160, 62, 174, 76, 2, hex(0x606060), l, hex(0xffc080), hex(0x101010));
    text(img, 140, 112, "OIL", hex(0xf0e0b0), 2);
    caption(img, "MARA: TAKE THIS OIL. THE LAMP WILL NEED IT.", "CLICK TO GO ON");
    save256(img, "OIL.png");
}

void notebook(Img &img, int x, int y) {
    // (x, y) is the upper left corner of an open book 140 pixels wide. The outline rises to the
    // spine in the middle, while the lettering runs straight.
    polygon(img,
            {{x + 0.f, y + 10.f},
             {x + 70.f, y + 0.f},
             {x + 140.f, y + 10.f},
             {x + 140.f, y + 60.f},
             {x + 70.f, y + 52.f},
             {x + 0.f, y + 60.f}},
            hex(0xd8ccb0) * 0.85f);
    img.rect(x + 69, y, 2, 52, hex(0x6a5a40));
    // These three pairs belong together with the plaque in hall(), which names the star first,
    // then the moon and the sun last: read in that order they give 5, 2, 7. The two pictures have
    // to change together.
    text(img, x + 8, y + 16, "SUN   7", hex(0x302418), 1, {-1, 0, 0}, false);
    text(img, x + 8, y + 28, "MOON  2", hex(0x302418), 1, {-1, 0, 0}, false);
    text(img, x + 8, y + 40, "STAR  5", hex(0x302418), 1, {-1, 0, 0}, false);
    text(img, x + 78, y + 16, "OIL LOW", hex(0x302418), 1, {-1, 0, 0}, false);
    text(img, x + 78, y + 28, "ORDER 2", hex(0x302418), 1, {-1, 0, 0}, false);
    text(img, x + 78, y + 40, "CANS", hex(0x302418), 1, {-1, 0, 0}, false);
}

void shop() {
    Room r;
    r.map = {"########", "#......#", "#..##..#", "#......#", "#......#", "####.###"};
    r.wallTint = hex(0x9a8a70);
    r.ambient = {0.07f, 0.06f, 0.07f};
    r.lamps = {{3.0f, 1.5f, 0.85f, hex(0xffb060), 3.0f}, {6.2f, 3.5f, 0.8f, hex(0xffa050), 1.8f}};
    Img img(320, 200);
    View v{4.5f, 4.6f, -kPi / 2 - 0.3f, 1.1f, 0.55f};
    drawRoom(img, r, v);
    // Shelves of the chandler's goods: bottles, jars, boxes, coils of rope.
    V3 l{-0.4f, -0.7f, 0.6f}, warm = hex(0xffb060) * 0.9f, amb = hex(0x141014);
    const V3 goods[] = {hex(0x2a6a3a), hex(0x7a4a20), hex(0x3a4a7a), hex(0xa08a50), hex(0x8a2a1a)};
    for (int shelf = 0; shelf < 2; ++shelf) {
        float sy = 70.0f + static_cast<float>(shelf) * 34;
        img.rect(30, static_cast<int>(sy), 260, 4, hex(0x5a3a1c));
        img.rect(30, static_cast<int>(sy) + 4, 260, 1, hex(0x1a100a));
        float x = 36;
        // Goods are set from left to right until the shelf is full. Each case must advance x by
        // its own width, or the loop would not end.
        for (int k = 0; x < 282; ++k) {
            // The low part of the hash picks the colour and the bits above pick the kind of thing.
            // Boxes and rope have colours of their own and ignore c.
            std::uint32_t h = hash3(k, shelf, 17);
            V3 c = goods[h % 5];
            switch ((h >> 4) % 4) {
                case 0:  // a bottle
                    shadedCapsule(img, x + 3, sy - 5, x + 3, sy - 14, 3.2f, c, l, warm, amb);
                    shadedCapsule(img, x + 3, sy - 15, x + 3, sy - 21, 1.2f, c, l, warm, amb);
                    x += 9;
                    break;
                case 1:  // a jar
                    shadedEllipse(img, x + 6, sy - 7, 6, 7, c, l, warm, amb, 0.5f);
                    x += 14;
                    break;
                case 2:  // a box
                    // The box is written pixel by pixel; its top two rows get the full light and
                    // the front below them 0.7 of it, which reads as a lid.
                    for (int yy = static_cast<int>(sy) - 12; yy < static_cast<int>(sy); ++yy)
                        for (int xx = static_cast<int>(x); xx < static_cast<int>(x) + 16; ++xx)
                            img.at(xx, yy) =
                                hex(0x8a6a3a) *
                                (warm * (yy < static_cast<int>(sy) - 10 ? 1.0f : 0.7f) + amb);
                    x += 19;
                    break;
                default:  // a coil of rope
                    shadedEllipse(img, x + 8, sy - 6, 8, 6, hex(0xb09a6a), l, warm, amb, 0.1f);
                    // The dark ellipse in the middle turns the solid shape into a ring.
                    shadedEllipse(img, x + 8, sy - 6, 3, 2, hex(0x3a2a1a), l, warm, amb, 0.0f);
                    x += 18;
            }
        }
    }
    // The counter and the notebook on it.
    for (int y = 128; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            // The noise changes quickly across and slowly down, every 3 pixels against every 40,
            // so it reads as wood grain running towards the viewer.
            float g =
                noise2(static_cast<float>(x) / 3, static_cast<float>(y) / 40, 77) * 0.3f + 0.7f;
            // The first four rows are 1.6 times brighter, as the counter's lit edge, and the rest
            // brightens evenly from half strength at the back to nearly full at the bottom.
            img.at(x, y) = hex(0x6a4020) * g * (y < 132 ? 1.6f : 1.0f) *
                           (0.5f + 0.5f * static_cast<float>(y - 128) / 72);
        }
    // The book starts at row 120, 8 rows above the counter's edge, so it has to be drawn after
    // both the shelves and the counter.
    notebook(img, 90, 120);
    caption(img, "THE KEEPER'S NOTEBOOK LIES ON THE COUNTER.", "CLICK TO LEAVE");
    save256(img, "SHOP.png");
}

void lighthouse() {
    Sky s = dusk();
    s.sunEl = 0.03f;
    Camera c = lookAt(kTowerX - 40, kTowerY - 62, 1.7f, kTowerX, kTowerY, 320);
    // The viewer stands about 74 units from the tower on ground that may be lower. Raising the eye
    // to at least 5 above the tower's foot keeps the slope from putting the view below it.
    c.z = std::max(c.z, coast().at(kTowerX, kTowerY) + 5);
    c.fov = 1.45f;
    Img big(640, 400);
    drawLandscape(big, coast(), s, c, 0);
    drawTower(big, coast(), s, c, kTowerX, kTowerY, false, 0);
    // Only the width is halved, which leaves 320 x 400. The caption follows so that its letters
    // stay whole.
    Img img = shrink(big, 2, 1);
    caption(img, "NINETY FEET OF STONE, AND NO LIGHT.", "THE DOOR");
    // At 320 x 400 the picture keeps few colours so that it packs into 64 KB.
    save256(img, "LHOUSE.png", 96, 0.4f);
}

// door() needs the room and the lamp before their definitions, which stand further down. The
// parameters here must match them, or the calls would refer to functions that nobody defines.
Room hallRoom();
void tableLamp(Img &img, const View &v, V3 p, float phase, bool flameOnly);

// The tower's door opening on the hall: the hall is drawn from the doorway
// and shows through as the door swings in.
void door() {
    Img inside(320, 200);
    View v{4.5f, 5.7f, -1.29f, 1.0f, 0.5f};
    // The hall is drawn once and every frame of the door takes pixels from it, so the room stays
    // still while the door moves.
    drawRoom(inside, hallRoom(), v);
    tableLamp(inside, v, {5.5f, 2.2f, 0}, 0, false);
    const float cx = 160, archY = 96, rad = 46, sill = 184;
    auto archTop = [&](float x) {  // the top of the doorway at column x
        float d = (x - cx) / rad;
        // The opening's top is a half circle of radius 46 round (160, 96): row 50 in the middle
        // and about row 55 at x = 140. Columns outside the radius return a huge value, so the test
        // fy >= archTop(fx) fails there and no square root of a negative number is taken.
        return std::fabs(d) >= 1 ? 1e9f : archY - rad * std::sqrt(1 - d * d);
    };
    std::vector<Img> frames;
    for (int i = 0; i < 6; ++i) {
        float open = static_cast<float>(i) / 5;
        Img img(320, 200);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                float fx = static_cast<float>(x), fy = static_cast<float>(y);
                // The round tower's whitewashed wall in the last light from the west.
                float n = fbm(fx / 10, fy / 10, 3, 61);
                // The cosine is largest at x = 90 and falls off to both sides, more on the right,
                // which makes the flat wall look round.
                float shade = 0.3f + 0.7f * std::cos((fx - 90) / 230);
                V3 c = hex(0xe0d8c8) * (shade * (0.82f + 0.25f * n)) * hex(0xffc898);
                // Courses are 22 rows high and blocks 74 pixels long, shifted by 37 from one
                // course to the next. The arch, step and door replace this colour later in the
                // same pass.
                if ((y % 22) == 0 || ((x + (y / 22) * 37) % 74) == 0) c = c * 0.8f;
                // The stone arch round the doorway.
                float d = std::hypot(fx - cx, fy - archY);
                bool jamb = fy > archY && std::fabs(fx - cx) > rad &&
                            std::fabs(fx - cx) < rad + 10 && fy < sill;
                if ((d > rad && d < rad + 10 && fy <= archY) || jamb) {
                    // Above the spring line the stones are counted by angle round the arch, below
                    // it by height in steps of 14 rows. Odd and even stones differ slightly in
                    // brightness.
                    int block = fy <= archY ? static_cast<int>(std::atan2(archY - fy, fx - cx) * 7)
                                            : static_cast<int>(fy / 14);
                    c = hex(0x9a8c78) * (shade * (block % 2 ? 0.9f : 1.05f) * (0.85f + 0.2f * n));
                }
                if (fy >= sill && std::fabs(fx - cx) < rad + 22)
                    c = hex(0x8a8070) * (0.6f + 0.3f * n) * shade;
                bool doorway = fy < sill && fy >= archTop(fx);
                // The hall brightens from 0.5 to 1.4 of its drawn light as the door opens.
                if (doorway) c = inside.get(x, y) * (0.5f + 0.9f * open);
                // The door: planks on a hinge at the left, narrowing as it swings in.
                float wdt = 2 * rad * std::cos(open * 1.45f);
                if (doorway && fx < cx - rad + wdt) {
                    // u runs from 0 at the hinge to 1 at the free edge, whatever the current
                    // width. Planks, grain and handle are placed by u, so they narrow together as
                    // the door swings. The lower limit of 1 guards the division.
                    float u = (fx - (cx - rad)) / std::max(1.0f, wdt);
                    float plank = std::fmod(u * 6, 1.0f);
                    float g = noise2(u * 6, fy / 26, 63) * 0.3f + 0.7f;
                    c = hex(0x6a4226) * g * (plank < 0.07f ? 0.55f : 1.0f) * (0.9f - open * 0.5f) *
                        shade * 1.4f;
                    // The iron bands and the handle replace the wood colour, so they have to come
                    // after it.
                    if (std::fabs(fy - 112) < 3 || std::fabs(fy - 164) < 3)
                        c = hex(0x2a2a2c) * (1.2f - open);
                    if (std::hypot(u - 0.85f, (fy - 140) / 60) < 0.05f) c = hex(0x202020);
                }
                img.at(x, y) = c;
            }
        frames.push_back(std::move(img));
    }
    saveFrames(frames, "DOOR");
}

Room hallRoom() {
    Room r;
    // Positions read as column and row of this map: the lamps and both views of the room fall on
    // open cells. The first lamp stands at (5.5, 2.2), the same point where door() and hall() draw
    // the table, so the light and the visible flame must be moved together.
    r.map = {"#########", "#.......#", "#.......#", "#...#...#",
             "#.......#", "#.......#", "#########"};
    r.wallTint = hex(0xc8c0b0);
    r.ambient = {0.07f, 0.06f, 0.08f};
    r.lamps = {{5.5f, 2.2f, 0.5f, hex(0xffa050), 3.2f}, {1.6f, 1.5f, 0.8f, hex(0x6080c0), 0.5f}};
    return r;
}

// A table with an oil lamp on it at the room's point p, and the lamp's flame.
void tableLamp(Img &img, const View &v, V3 p, float phase, bool flameOnly) {
    float sx, sy, k;
    // The point projected is the table top, 0.32 above the floor; sx and sy are its place on the
    // screen and k the scale there. If projectRoom() returns false, nothing is drawn.
    if (!projectRoom(img, v, {p.x, p.y, 0.32f}, sx, sy, k)) return;
    V3 l{0.0f, -1.0f, 0.4f};
    // An animation can draw the table once and afterwards repaint the flame alone. All sizes are
    // multiples of k, so the same table serves near and distant views.
    if (!flameOnly) {
        // Legs, top, the lamp's brass foot and its glass.
        for (float dx : {-0.17f, 0.17f})
            img.rect(static_cast<int>(sx + dx * k), static_cast<int>(sy),
                     std::max(1, static_cast<int>(k * 0.03f)), static_cast<int>(k * 0.32f),
                     hex(0x2a1a10));
        shadedEllipse(img, sx, sy, k * 0.25f, k * 0.05f, hex(0x7a4a28), l, hex(0xffb060),
                      hex(0x201410), 0.3f);
        shadedEllipse(img, sx, sy - k * 0.05f, k * 0.05f, k * 0.03f, hex(0xb08a3a), l,
                      hex(0xffd090), hex(0x302010), 0.8f);
        shadedEllipse(img, sx, sy - k * 0.13f, k * 0.045f, k * 0.07f, hex(0xfff0c0), {0, 0, 1},
                      hex(0xffffff), hex(0x806040), 0.9f);
    }
    // The flame never gets smaller than 4, which keeps it visible when the table is far away.
    drawFlame(img, sx, sy - k * 0.1f, std::max(4.0f, k * 0.09f), phase);
}

void hall() {
    Room r = hallRoom();
    Img base(320, 200);
    View v{1.2f, 1.4f, 0.32f, 1.15f, 0.55f};
    drawRoom(base, r, v);
    tableLamp(base, v, {5.5f, 2.2f, 0}, 0, false);
    // The plaque by the stairs.
    base.rect(14, 64, 108, 48, hex(0x4a3010));
    base.rect(16, 66, 104, 44, hex(0xb08a3a));
    // Three nested rectangles, each 2 pixels further in, make the plaque's dark rim, brass edge
    // and face.
    base.rect(18, 68, 100, 40, hex(0xc89a48));
    text(base, 24, 71, "THE STAR", hex(0x3a2808), 1, {-1, 0, 0}, false);
    text(base, 24, 83, "THEN THE MOON", hex(0x3a2808), 1, {-1, 0, 0}, false);
    text(base, 24, 95, "THE SUN LAST", hex(0x3a2808), 1, {-1, 0, 0}, false);
    caption(base, "A BRASS PLAQUE HANGS BY THE STAIRS.", "CLIMB THE STAIRS");
    std::vector<Img> frames;
    for (int i = 0; i < 8; ++i) {
        Img img = base;
        // Eight steps of pi / 4 make one full turn, so the step from the last frame back to the
        // first is as large as the others.
        tableLamp(img, v, {5.5f, 2.2f, 0}, static_cast<float>(i) * kPi / 4, true);
        frames.push_back(std::move(img));
    }
    saveFrames(frames, "HALL");
}

void endCard(const std::string &name, const std::string &a, const std::string &b, const Sky &s,
             const Camera &c, bool lit, bool ham) {
    // The beam's heading is taken from the camera's yaw, so cards seen from different places have
    // it on the same side. The flag ham decides between preparing the picture for HAM and reducing
    // it to 256 colours.
    Img img = vista(320, 200, s, c, true, lit, c.yaw - 0.8f, 3);
    centredText(img, 40, a, hex(0xfff4d0), 2, hex(0xd89040));
    centredText(img, 68, b, hex(0xf0e8d8), 1);
    if (ham)
        saveHam(img, name);
    else
        save256(img, name);
}

// --- Disc two -------------------------------------------------------------

void stairs() {
    Img img(320, 400);
    // Looking up the stairwell: rings of stone narrowing to the light above.
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 320; ++x) img.at(x, y) = hex(0x0a0808);
    // The rings are drawn from the nearest to the farthest, so each smaller one goes over the
    // larger ones.
    for (int k = 40; k >= 0; --k) {
        float t = static_cast<float>(k) / 40;  // 1 near, 0 far up
        // The square of t packs the far rings closely and spreads the near ones, which gives the
        // depth. The radius across grows from 18 to 208, while the centre moves from row 90 down
        // to row 390.
        float rx = 18 + 190 * t * t, ry = 10 + 110 * t * t;
        float cx = 160 + 20 * std::sin(t * 4), cy = 90 + 300 * t * t;
        V3 stone = hex(0x8a7a68) * (0.15f + 0.85f * (1 - t));
        for (int y = static_cast<int>(cy - ry); y <= static_cast<int>(cy + ry); ++y)
            for (int x = static_cast<int>(cx - rx); x <= static_cast<int>(cx + rx); ++x) {
                // The nearest rings reach beyond the canvas, for example down to row 510 of 400,
                // so each pixel must be checked before it is written.
                if (!img.in(x, y)) continue;
                float u = (static_cast<float>(x) - cx) / rx, v = (static_cast<float>(y) - cy) / ry;
                float q = u * u + v * v;
                // Only a band between about 0.85 and 1 of the radius is painted; the inside is
                // left for the rings further up.
                if (q > 1 || q < 0.72f) continue;
                // Each ring is a turn of steps: lighter edges where it faces up.
                float step = std::fmod((std::atan2(v, u) + kPi) * 6 / kPi + t * 8, 1.0f);
                img.at(x, y) = stone * (0.6f + 0.5f * (1 - q) * 3) * (step < 0.1f ? 0.55f : 1.0f);
            }
    }
    // The light sits at (160, 90), the centre of the farthest ring, and goes on after all the
    // stone.
    glow(img, 160, 90, 60, hex(0xc0d0ff), 0.8f);
    caption(img, "THE STAIRS WIND UP INTO THE DARK.", "CLIMB");
    save256(img, "STAIRS.png", 64, 0);
}

Room keeperRoom() {
    Room r;
    r.map = {"#######", "#.....#", "#.....#", "#.....#", "#.....#", "#######"};
    r.wallTint = hex(0xb0a890);
    r.ambient = {0.06f, 0.05f, 0.07f};
    // The lamp's place matches the table that keeper() draws at (1.7, 2.2), so the light on the
    // walls comes from the flame in the picture.
    r.lamps = {{1.7f, 2.2f, 0.45f, hex(0xffa050), 2.6f}};
    return r;
}

// Tobias in his bed, seen from its foot, lit by the bedside lamp on the left.
void keeper(bool tended) {
    Room r = keeperRoom();
    Img img(320, 200);
    View v{4.6f, 4.3f, -2.45f, 1.1f, 0.6f};
    drawRoom(img, r, v);
    // The two pictures share room, view and pose. The flag changes the flame's phase, the blanket,
    // the splinted leg, the caption and the file name.
    tableLamp(img, v, {1.7f, 2.2f, 0}, tended ? 1.0f : 2.0f, false);
    V3 l{-0.7f, -0.5f, 0.5f}, warm = hex(0xffb070), amb = hex(0x1a1820);
    // The bed frame, the pillow, the blanket with its folds.
    polygon(img, {{70, 128}, {270, 122}, {300, 196}, {40, 200}}, hex(0x3a2414));
    shadedEllipse(img, 120, 122, 46, 16, hex(0xe0d8c8), l, warm, amb, 0.05f);
    V3 blanket = tended ? hex(0x4a5a7a) : hex(0x7a4a3a);
    shadedEllipse(img, 190, 160, 110, 34, blanket, l, warm, amb, 0.02f);
    for (int k = 0; k < 4; ++k)  // folds
        shadedEllipse(img, 150.f + static_cast<float>(k) * 30, 168, 10, 22, blanket * 0.92f, l,
                      warm, amb, 0.0f);
    if (tended)
        shadedCapsule(img, 230, 150, 280, 160, 7, hex(0xe8e8e0), l, warm, amb);  // the splinted leg
    // His head: white hair, the face, closed eyes, nose and beard.
    shadedEllipse(img, 112, 112, 19, 13, hex(0xe8e8e0), l, warm, amb, 0.2f);
    shadedEllipse(img, 118, 118, 15, 17, hex(0xd8a080), l, warm, amb, 0.25f);
    shadedEllipse(img, 121, 132, 12, 9, hex(0xe8e4dc), l, warm, amb, 0.1f);
    shadedEllipse(img, 121, 120, 3, 4, hex(0xc88a6a), l, warm, amb, 0.3f);
    img.rect(111, 114, 5, 1, hex(0x3a2010));
    img.rect(124, 114, 5, 1, hex(0x3a2010));
    // A hand on the blanket.
    shadedEllipse(img, 150, 142, 7, 5, hex(0xd8a080), l, warm, amb, 0.2f);
    if (tended)
        caption(img, "TOBIAS: THANK YOU. MARA SENT YOU, DIDN'T SHE?", "CLIMB ON");
    else
        caption(img, "TOBIAS: MY LEG IS BROKEN. THE LAMP, QUICK!",
                "TEND HIS LEG          CLIMB ON");
    save256(img, tended ? "TEND.png" : "KEEPER.png");
}

void chart() {
    Img img(640, 400);
    const Terrain &t = coast();
    // A chart of the bay from the height field: depth bands, the shore, hatched land.
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) {
            // One pixel covers 1.6 units across and 2.2 down. The top row is y = 1500 and y falls
            // going down, so north is up.
            float wx = 600 + static_cast<float>(x) * 1.6f, wy = 1500 - static_cast<float>(y) * 2.2f;
            float h = t.at(wx, wy);
            V3 c;
            if (h < 0) {
                // Each band covers 8 units of depth: a depth of 20 lies in band 2 and gets a
                // colour halfway between the light and the dark blue. From band 4 on the colour
                // stays the same.
                float band = std::floor(-h / 8);
                c = mix(hex(0xc8dce0), hex(0x7aa0b8), clamp01(band / 4));
                // The right and lower neighbours are sampled with the same steps as the pixel
                // grid. Where either lies in another band, the pixel becomes part of a contour
                // line.
                float hn = t.at(wx + 1.6f, wy), vn = t.at(wx, wy - 2.2f);
                if (std::floor(-hn / 8) != band || std::floor(-vn / 8) != band) c = hex(0x5a7a90);
            } else {
                c = hex(0xe0d0a8);
                if ((x + y) % 6 == 0 && h > 30) c = hex(0xa08a60);
                if (h < 4) c = hex(0x6a5030);
            }
            img.at(x, y) = c;
        }
    // The Teeth: rocks off the headland, and the ferry's course past them.
    for (int k = 0; k < 5; ++k) {
        float rx = 300 + static_cast<float>(k) * 14, ry = 60 + static_cast<float>(k % 2) * 10;
        for (int d = -4; d <= 4; ++d) {
            img.rect(static_cast<int>(rx) + d, static_cast<int>(ry) + d, 2, 2, hex(0x802020));
            img.rect(static_cast<int>(rx) + d, static_cast<int>(ry) - d, 2, 2, hex(0x802020));
        }
    }
    for (int x = 0; x < 640; x += 10) {
        int y = 40 + static_cast<int>(30 * std::sin(static_cast<float>(x) / 150));
        img.rect(x, y, 6, 2, hex(0x202040));
    }
    // The lighthouse's mark and the compass.
    float lx = (kTowerX - 600) / 1.6f, ly = (1500 - kTowerY) / 2.2f;
    shadedEllipse(img, lx, ly, 8, 8, hex(0xe0b040), {-0.5f, -0.5f, 0.7f}, hex(0xffffff),
                  hex(0x303030));
    for (int a = 0; a < 16; ++a) {
        float ang = static_cast<float>(a) * kPi / 8;
        // Every fourth ray is a long main point of 40 pixels, the ones halfway between are 24 and
        // the rest 14.
        float rr = a % 4 == 0 ? 40 : a % 2 == 0 ? 24 : 14;
        polygon(img,
                {{560, 320},
                 {560 + std::cos(ang - 0.15f) * 8, 320 + std::sin(ang - 0.15f) * 8},
                 {560 + std::cos(ang) * rr, 320 + std::sin(ang) * rr},
                 {560 + std::cos(ang + 0.15f) * 8, 320 + std::sin(ang + 0.15f) * 8}},
                a % 2 ? hex(0x6a5030) : hex(0x202040));
    }
    text(img, 380, 40, "THE TEETH", hex(0x802020), 2, {-1, 0, 0}, false);
    text(img, 40, 290, "KESTREL BAY", hex(0x202040), 3, {-1, 0, 0}, false);
    text(img, 20, 90, "FERRY COURSE", hex(0x202040), 1, {-1, 0, 0}, false);
    caption(img, "TOBIAS: PAST THE TEETH BY MIDNIGHT.", "CLICK TO GO ON");
    save256(img, "CHART.png", 16, 0);
}

void window() {
    Sky s = night(true);
    s.fog = 0.0022f;
    std::vector<Img> frames;
    // The camera is set once and stays still; between frames only the waves and the rain change.
    // It stands 30 units above the tower's foot.
    Camera c{kTowerX,
             kTowerY + 4,
             coast().at(kTowerX, kTowerY) + 30,
             std::atan2(1356 - kTowerY, 1128 - kTowerX),
             52,
             1.5f};
    for (int i = 0; i < 8; ++i) {
        Img img(320, 200);
        drawLandscape(img, coast(), s, c, static_cast<float>(i) * 0.25f, 0, 200);
        drawRain(img, static_cast<std::uint32_t>(40 + i), 0.5f);
        // The window's frame in the tower wall.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                float dx = (static_cast<float>(x) - 160) / 120,
                      dy = (static_cast<float>(y) - 95) / 85;
                // Above row 95 the opening is a half ellipse, below it a rectangle from x = 40 to
                // 280, which together make an arched window. Everything outside, and all rows
                // below 180, is stone.
                bool arch = dy < 0 ? dx * dx + dy * dy > 1 : std::fabs(dx) > 1;
                if (arch || y > 180)
                    img.at(x, y) =
                        hex(0x3a3430) * (0.4f + 0.3f * noise2(static_cast<float>(x) / 6,
                                                              static_cast<float>(y) / 6, 71));
                if (std::fabs(dx) < 0.02f && !arch) img.at(x, y) = hex(0x1a1612);
            }
        caption(img, "ONLY THE LAMP CAN GUIDE THEM PAST THE ROCKS.", "CLIMB TO THE LAMP ROOM");
        frames.push_back(std::move(img));
    }
    saveFrames(frames, "WIN");
}

// The lamp-room door with its keypad; `lit` lamps show the numbers given,
// `wrong` lights them red.
void codeDoor(int lit, bool wrong, const std::string &name) {
    // `lit` counts the glowing lamps from the left. main() draws the states 0, 1 and 2 as CODE0 to
    // CODE2 and uses 3 with `wrong` for CODEX.
    Img img(320, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            float g =
                noise2(static_cast<float>(x) / 4, static_cast<float>(y) / 60, 81) * 0.3f + 0.7f;
            // The light is a bell curve round x = 170: full strength there, and about 0.59 at a
            // distance of 140 pixels.
            float lightF =
                0.35f + 0.65f * std::exp(-std::pow((static_cast<float>(x) - 170) / 140, 2.0f));
            img.at(x, y) = hex(0x4a3424) * g * lightF * ((x % 40) < 2 ? 0.5f : 1.0f);
        }
    // The brass plate with nine keys and the three lamps.
    V3 l{-0.4f, -0.6f, 0.7f};
    img.rect(104, 20, 112, 150, hex(0x6a5020));
    img.rect(106, 22, 108, 146, hex(0xa88a40));
    const char *symbols[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    for (int k = 0; k < 9; ++k) {
        // The keys form a 3 x 3 grid with 30 pixels between centres, starting at (130, 72). Key 5
        // has the index 4 and therefore lies at (160, 102).
        int cx = 130 + (k % 3) * 30, cy = 72 + (k / 3) * 30;
        shadedEllipse(img, static_cast<float>(cx), static_cast<float>(cy), 11, 11, hex(0xc8a860), l,
                      hex(0xffe0b0), hex(0x302010), 0.5f);
        text(img, cx - 2, cy - 4, symbols[k], hex(0x3a2808), 1, {-1, 0, 0}, false);
    }
    for (int k = 0; k < 3; ++k) {
        V3 c = k < lit ? (wrong ? hex(0xff3020) : hex(0x60ff80)) : hex(0x202a20);
        shadedEllipse(img, 136.f + static_cast<float>(k) * 24, 38, 6, 6, c, l, hex(0xffffff),
                      c * 0.6f, 0.8f);
        if (k < lit) glow(img, 136.f + static_cast<float>(k) * 24, 38, 14, c, 0.4f);
    }
    if (wrong)
        caption(img, "THE LAMPS BURN RED. THE DOOR STAYS SHUT.", "TRY AGAIN          GO BACK DOWN");
    else
        caption(img, "THE LAMP ROOM DOOR. THREE NUMBERS OPEN IT.", "CLICK THE KEYS OR TYPE 1 TO 9");
    save256(img, name);
}

void lens(Img &img, float cx, float cy, float rx, float ry, float lit, float turn) {
    V3 l{-0.5f, -0.4f, 0.7f};
    for (int y = static_cast<int>(cy - ry); y <= static_cast<int>(cy + ry); ++y)
        for (int x = static_cast<int>(cx - rx); x <= static_cast<int>(cx + rx); ++x) {
            if (!img.in(x, y)) continue;
            float u = (static_cast<float>(x) - cx) / rx, v = (static_cast<float>(y) - cy) / ry;
            // The weight of 0.3 on v lets the shape stay 0.84 of its full width at the top and
            // bottom, so the outline is a barrel cut off flat and not an ellipse.
            if (u * u + v * v * 0.3f > 1) continue;
            // Glass rings: the normal bends with each prism.
            float ring = std::fmod(std::fabs(v) * 7, 1.0f);
            // The added 10 keeps the argument positive, since u * 2.2 goes down to -2.2 and fmod
            // would return negative values there. Increasing turn moves the panels sideways, which
            // is all the rotation there is.
            float panel = std::fmod(u * 2.2f + turn + 10, 1.0f);
            // The vertical part of the normal changes sign in the lower half, because the rings
            // are mirrored there.
            V3 n = norm(V3{u * 0.8f, (ring - 0.5f) * 0.9f * (v < 0 ? -1 : 1), 0.6f});
            float d = std::max(0.0f, dot(n, norm(l)));
            float sp = std::pow(std::max(0.0f, dot(n, norm(l + V3{0, 0, 1}))), 30.0f);
            V3 glass = hex(0x4a6a70) * (0.2f + 0.5f * d) + hex(0xf0ffff) * sp * 0.8f;
            float core = std::exp(-(u * u * 4 + v * v * 2));
            // The inner light is added to the reflected light and scaled by lit, so a value of 0
            // leaves plain dark glass. It is strongest in the centre and rises and falls across
            // each panel.
            glass = glass + hex(0xfff0b0) * (lit * (0.4f + 1.2f * core) *
                                             (0.6f + 0.4f * std::sin(panel * 2 * kPi)));
            if (panel < 0.04f) glass = glass * 0.4f;
            img.at(x, y) = glass;
        }
}

void lampRoom(bool dry) {
    Sky s = night(true);
    Img img(320, 200);
    // Camera, lens centre and lens radii are the same as in the first half of lighting(), so the
    // cut-scene takes over from this picture without a change of view. Alter both together.
    Camera c{kTowerX - 2, kTowerY, 75, 1.4f, 120, 1.3f};
    drawLandscape(img, coast(), s, c, 0.5f, 0, 200);
    // The lantern's glazing bars and the brass floor.
    for (int x = 0; x < 320; x += 64) img.rect(x, 0, 4, 200, hex(0x20242a));
    img.rect(0, 30, 320, 3, hex(0x20242a));
    for (int y = 150; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            img.at(x, y) = hex(0x5a4a2a) * (0.3f + 0.5f * static_cast<float>(y - 150) / 50);
    lens(img, 160, 100, 62, 70, 0, 0);
    img.rect(130, 170, 60, 30, hex(0x3a3020));
    // The oil tank beside the lamp, and its gauge.
    V3 l{-0.5f, -0.4f, 0.7f};
    shadedCylinder(img, 236, 112, 48, 56, hex(0x8a7a50), l, 0.12f, 0.6f, hex(0xa0b0c0) * 0.3f, 30);
    shadedEllipse(img, 260, 112, 24, 5, hex(0x9a8a60), l, hex(0xa0b0c0), hex(0x181818));
    shadedEllipse(img, 260, 134, 9, 9, hex(0xe0d8c0), {0, 0, 1}, hex(0x808080), hex(0x303030),
                  0.6f);
    // An angle of 0 points to the left, pi / 2 straight up and larger values to the right. So 0.8
    // puts the needle to the upper left and 2.3 to the upper right.
    float needle = dry ? 2.3f : 0.8f;  // the gauge's angle: empty or half full
    for (int k = 0; k < 8; ++k)
        img.rect(static_cast<int>(260 - std::cos(needle) * static_cast<float>(k)),
                 static_cast<int>(134 - std::sin(needle) * static_cast<float>(k)), 1, 1,
                 hex(0xa02010));
    if (dry) text(img, 241, 148, "EMPTY", hex(0xc03020), 1, {-1, 0, 0}, false);
    if (dry)
        caption(img, "THE OIL TANK IS DRY. THE LAMP WILL NOT BURN.", "GO BACK DOWN");
    else
        caption(img, "THE GREAT LENS WAITS IN THE DARK.", "LIGHT THE LAMP");
    save256(img, dry ? "DRY.png" : "LAMPRM.png");
}

// The cut-scene: the lamp lit, the lens turning, the beam out over the storm.
void lighting(std::vector<std::string> &src) {
    Sky s = night(true);
    // At 6 ticks per frame the scene lasts 360 ticks, or 6 seconds, and the cut to the outside at
    // frame 30 falls at 3 seconds.
    const int frames = 60;
    src.push_back("# The lamp is lit: a cut-scene made by showcase_gen.");
    src.push_back("screen width 320 height 200 depth 8 audio 16000");
    src.push_back("sound lighting.wav from 0");
    src.push_back("input slot 0");
    src.push_back("on select stop 3 once");
    for (int i = 0; i < frames; ++i) {
        float t = static_cast<float>(i) / (frames - 1);
        Img img(320, 200);
        if (i < 30) {
            // Inside: the flame catches and the lens begins to turn.
            Camera c{kTowerX - 2, kTowerY, 75, 1.4f, 120, 1.3f};
            drawLandscape(img, coast(), s, c, t * 4, 0, 200);
            for (int x = 0; x < 320; x += 64) img.rect(x, 0, 4, 200, hex(0x20242a));
            for (int y = 150; y < 200; ++y)
                for (int x = 0; x < 320; ++x)
                    img.at(x, y) = hex(0x5a4a2a) * (0.3f + 0.5f * static_cast<float>(y - 150) / 50);
            // The lamp stays dark up to frame 4 and reaches full strength at frame 24, so it burns
            // fully for the last frames before the cut.
            float lit = clamp01(static_cast<float>(i - 4) / 20);
            lens(img, 160, 100, 62, 70, lit, t * 3);
            glow(img, 160, 100, 120, hex(0xffd890), lit * 0.5f);
        } else {
            // Outside: the tower from the sea, its beam sweeping the rain.
            Camera c = lookAt(kTowerX + 240, kTowerY + 230, 12, kTowerX, kTowerY, 110);
            drawLandscape(img, coast(), s, c, t * 8, 0, 200);
            // c.yaw + kPi points from the tower back to the viewer. The beam starts about 1.7
            // radians to one side, crosses the camera at t = 0.75, near frame 44, and ends about
            // as far on the other side.
            drawTower(img, coast(), s, c, kTowerX, kTowerY, true, c.yaw + kPi + (t - 0.75f) * 7);
            drawRain(img, static_cast<std::uint32_t>(i), 0.8f);
        }
        img.rect(0, 0, 320, 20, {});
        img.rect(0, 180, 320, 20, {});
        Img band(160, 160);  // its first line is the black of the bar above
        // Rows 20 to 179 are copied and pairs of columns averaged, so the 160 x 160 result fits at
        // row 20 when it is stretched back across the screen.
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 160; ++x)
                band.at(x, y) =
                    y == 0 ? V3{} : (img.get(2 * x, y + 20) + img.get(2 * x + 1, y + 20)) * 0.5f;
        auto px = reduce({&band}, 256, 0.5f, nullptr);
        char name[32];
        std::snprintf(name, sizeof name, "LT%03d.png", i);
        gOk = savePng(gOut + "/" + name, band.w, band.h, px) && gOk;
        src.push_back(std::string("picture ") + name + " at " + std::to_string(i * 6) +
                      " pos 0 20 mode stretch");
    }
    src.push_back("end");
    Wave w = machinery(frames * 6 / 60.0 + 1);
    // The times are in seconds from the start: the whoosh at 1.8 comes as the flame is growing,
    // and the voice at 3.6 follows the cut to the outside at 3.0.
    mixInto(w, wind(frames * 6 / 60.0 + 1, 8, 0.4f), 0, 1.0f);
    mixInto(w, whoosh(1.5), 1.8, 0.8f);
    mixInto(w, readWave(gVoices + "/light.wav"), 3.6, 2.0f);
    finish(w, 0.85f, 0.6);
    gOk = writeWave(gOut + "/lighting.wav", w) && gOk;
}

// --- Disc three -----------------------------------------------------------

void storm(bool lit, const std::string &name, const std::string &a, const std::string &b,
           bool ham) {
    Sky s = night(true);
    Camera c = lookAt(kTowerX + 260, kTowerY + 180, 14, kTowerX, kTowerY, 105);
    Img img = vista(320, 200, s, c, true, lit, c.yaw + kPi - 0.6f, 2);
    // The rain goes over the whole view but under the caption, which keeps the words clear.
    drawRain(img, 4, 1.0f);
    caption(img, a, b, ham);
    if (ham)
        saveHam(img, name);
    else
        save256(img, name);
}

void ship(Img &img, float x, float y, float s, bool wrecked) {
    float tilt = wrecked ? 0.35f : 0;
    // Points are given in the ship's own coordinates, turned by the tilt about (x, y) and then
    // scaled. As y grows downwards, a positive tilt lowers the right end: with 0.35 radians the
    // point (44, 0) drops by about 15 units.
    auto rot = [&](float px, float py) {
        return std::pair<float, float>{x + (px * std::cos(tilt) - py * std::sin(tilt)) * s,
                                       y + (px * std::sin(tilt) + py * std::cos(tilt)) * s};
    };
    polygon(img, {rot(-40, 0), rot(44, 0), rot(36, 12), rot(-34, 12)}, hex(0x1a1c22));
    polygon(img, {rot(-20, 0), rot(20, 0), rot(18, -12), rot(-16, -12)}, hex(0x2a2c30));
    polygon(img, {rot(-2, -12), rot(6, -12), rot(5, -24), rot(-1, -24)}, hex(0x6a2a20));
    for (int k = 0; k < 5; ++k) {
        auto p = rot(-14 + static_cast<float>(k) * 7, -6);
        // On the wreck the second and fourth windows are dark; the others stay lit.
        img.rect(static_cast<int>(p.first), static_cast<int>(p.second), 2, 2,
                 wrecked && k % 2 ? hex(0x202020) : hex(0xffd070));
    }
    auto m = rot(3, -26);
    glow(img, m.first, m.second, 5 * s, hex(0xff4030), 0.8f);
}

void shipShot() {
    Sky s = night(true);
    Camera c = lookAt(kTowerX + 150, kTowerY + 420, 10, kTowerX, kTowerY, 105);
    Img img = vista(320, 200, s, c, true, true, c.yaw + kPi - 0.3f, 3);
    // The ship is placed after the tower and the sea but before the rain, so the rain falls in
    // front of it.
    ship(img, 200, 116, 1.1f, false);
    drawRain(img, 6, 0.6f);
    caption(img, "FERRY: KESTREL POINT, WE SEE YOUR LIGHT.", "CLICK TO GO ON");
    save256(img, "SHIP.png");
}

void wreck() {
    Sky s = night(true);
    // The same camera as in shipShot() shows both outcomes from one place; here the tower is dark
    // and the waves are higher.
    Camera c = lookAt(kTowerX + 150, kTowerY + 420, 10, kTowerX, kTowerY, 105);
    Img img = vista(320, 200, s, c, true, false, 0, 5);
    ship(img, 150, 118, 1.2f, true);
    drawRain(img, 8, 1.0f);
    caption(img, "A FLARE GOES UP OVER THE TEETH. TOO LATE.", "CLICK TO GO ON");
    save256(img, "WRECK.png");
}

void quay() {
    Img img = quayBackground();
    drawRain(img, 10, 0.7f);
    // A flare in Mara's raised hand.
    figure(img, 150, 182, 1.9f, hex(0x2a4a6a), {0.6f, -0.4f, 0.7f}, hex(0xff6040), hex(0x202838),
           1.0f, false, 0, true);
    // The glow is set by hand to match the figure: with arm 1 and scale 1.9 the raised hand comes
    // out near (185, 62). If the figure is moved or resized, this point must follow.
    glow(img, 178, 58, 60, hex(0xff3020), 0.7f);
    caption(img, "MARA: WE'LL WARN THEM WITH THE FLARE. ROW!", "ROW OUT");
    save256(img, "QUAY.png");
}

void row() {
    Sky s = night(true);
    std::vector<Img> frames;
    for (int i = 0; i < 6; ++i) {
        // All motions of the boat use this one phase, so the eye, the horizon, the bow and the
        // oars rise and fall together. Six steps make a full turn, which brings the boat back to
        // its first position.
        float ph = static_cast<float>(i) / 6 * 2 * kPi;
        Camera c{kTowerX + 100, kTowerY + 150,          4 + std::sin(ph) * 1.5f,
                 1.6f,          100 + std::sin(ph) * 6, 1.1f};
        Img img(320, 200);
        drawLandscape(img, coast(), s, c, static_cast<float>(i) * 0.4f);
        // The bow of the boat and the oars.
        polygon(img, {{60, 200}, {160, 150 + std::sin(ph) * 3}, {260, 200}}, hex(0x4a3020));
        polygon(img, {{80, 200}, {160, 165 + std::sin(ph) * 3}, {240, 200}}, hex(0x2a1a10));
        float oar = std::sin(ph) * 20;
        shadedCapsule(img, 40, 190, 10, 150 + oar, 3, hex(0x8a6a40), {0, -1, 1}, hex(0xff8060),
                      hex(0x202020));
        shadedCapsule(img, 280, 190, 310, 150 + oar, 3, hex(0x8a6a40), {0, -1, 1}, hex(0xff8060),
                      hex(0x202020));
        glow(img, 250, 60, 50, hex(0xff3020), 0.5f);
        drawRain(img, static_cast<std::uint32_t>(20 + i), 0.8f);
        caption(img, "OUT INTO THE STORM, THE FLARE HELD HIGH.", "CLICK TO GO ON");
        frames.push_back(std::move(img));
    }
    saveFrames(frames, "ROW");
}

// --- Sounds ---------------------------------------------------------------

// A shot's sample: a spoken line over an ambient bed, at most 3.9 seconds.
void line(const std::string &name, const std::string &voice, const Wave &bed,
          bool isRadio = false) {
    Wave v = readWave(gVoices + "/" + voice + ".wav");
    // The radio effect comes before the loudness is measured, so that the bed is balanced against
    // the voice as it will be heard.
    if (isRadio) v = radio(v);
    const double most = 3.9;
    Wave w = bed;
    // A shorter bed is padded with silence and a longer one is cut. This is why silence(1) is
    // enough for lines without a background.
    w.resize(static_cast<std::size_t>(most * kRate), 0.0f);
    Wave vv = v;
    // The voice may last 3.6 seconds. It starts 0.2 seconds in, so at least 0.1 second remains
    // after it.
    if (vv.size() > static_cast<std::size_t>((most - 0.3) * kRate)) {
        std::fprintf(stderr, "showcase_gen: the line %s is longer than a shot sample; cut\n",
                     voice.c_str());
        vv.resize(static_cast<std::size_t>((most - 0.3) * kRate));
    }
    // The bed sits well under the voice, whatever its own level.
    auto rms = [](const Wave &x) {
        double sum = 0;
        for (float v : x) sum += static_cast<double>(v) * v;
        return x.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(x.size()));
    };
    const double rb = rms(w), rv = rms(vv);
    // The bed is brought to 15 percent of the voice's average level: with 0.1 for the voice and
    // 0.05 for the bed the factor is 0.3. When either is silent the step is skipped, which also
    // avoids a division by zero.
    if (rb > 0 && rv > 0)
        for (float &x : w) x *= static_cast<float>(0.15 * rv / rb);
    mixInto(w, vv, 0.2, 1.0f);
    w.resize(std::min(w.size(), static_cast<std::size_t>(most * kRate)));
    // The sample ends half a second after the voice but never beyond the limit: a voice of 2
    // seconds gives 2.7 seconds, while one of 3.6 would need 4.3 and is held at 3.9.
    std::size_t end = std::min(
        w.size(),
        static_cast<std::size_t>((0.2 + static_cast<double>(vv.size()) / kRate + 0.5) * kRate));
    w.resize(end);
    // Finishing comes after the last cut, because it has to work on the final length.
    finish(w, 0.8f, 0.3);
    gOk = writeWave(gOut + "/" + name + ".wav", w) && gOk;
}

void sounds() {
    // line() rescales every bed to the voice, so a bed's own loudness does not set the final
    // balance; the differing first values vary the wind from shot to shot.
    auto bedWind = [](std::uint32_t seed) { return wind(4, seed, 0.25f); };
    line("v_cliff", "cliff", bedWind(1));
    line("v_ask", "ask", surf(4, 2));
    line("v_oil", "oil", surf(4, 3));
    line("v_shop", "shop", silence(1));
    line("v_tower", "tower", bedWind(4));
    line("v_plaque", "plaque", silence(1));
    line("v_hurt", "hurt", silence(1));
    line("v_thanks", "thanks", silence(1));
    line("v_chart", "chart", silence(1));
    line("v_window", "window", bedWind(5));
    line("v_code", "code", silence(1));
    line("v_lens", "lens", bedWind(6));
    line("v_dry", "dry", bedWind(7));
    line("v_down", "down", silence(1));
    line("v_radio", "radio", wind(4, 9, 0.2f), true);
    line("v_boat", "boat", wind(4, 10, 0.4f));
    line("v_flare", "flare", wind(4, 11, 0.4f));
    line("v_stormd", "stormd", wind(4, 12, 0.4f));
    line("v_storml", "storml", wind(4, 13, 0.4f));
    line("v_enda", "enda", surf(4, 14));
    line("v_endb", "endb", surf(4, 15));
    line("v_endc", "endc", surf(4, 16));
    line("v_title", "title", bedWind(17));
    line("v_end1", "end1", silence(1));
    line("v_end2", "end2", silence(1));
    struct Fx {
        const char *name;
        Wave w;
    };
    Wave door = doorCreak();
    Wave st = steps(6, 0.32);
    Wave thun = thunder(3);
    mixInto(thun, wind(3.5, 4, 0.5f), 0, 1);
    Wave wrong = buzz();
    // The spoken words begin 0.6 seconds in, after the start of the buzzer.
    mixInto(wrong, readWave(gVoices + "/wrong.wav"), 0.6, 2.5f);
    Wave press = click();
    Wave keyChime = chime();
    Wave rowing = surf(3.5, 30);
    mixInto(rowing, steps(3, 1.0), 0, 0.4f);
    // Each entry is copied into f, because finish() changes the samples in place and the elements
    // of a braced list are constant.
    for (Fx f : {Fx{"door", door}, Fx{"steps", st}, Fx{"thunder", thun}, Fx{"wrong", wrong},
                 Fx{"press", press}, Fx{"chime", keyChime}, Fx{"rowing", rowing}}) {
        finish(f.w, 0.8f, 0.05);
        gOk = writeWave(gOut + "/" + f.name + ".wav", f.w) && gOk;
    }
}

void songs() {
    Song theme{"the theme", 57, true, 84, {0, 5, 2, 6, 0, 3, 4, 4}, 73, 49, 32, 1, 3, 2};
    Song tower{"the tower", 52, true, 72, {0, 0, 5, 5, 3, 3, 4, 6}, 71, 48, 33, 1, 8, 2};
    Song storm{"the storm", 50, true, 120, {0, 6, 5, 6, 0, 6, 3, 4}, 56, 48, 38, 2, 5, 2};
    Song dawn{"the dawn", 60, false, 76, {0, 4, 5, 3, 0, 3, 4, 0}, 68, 52, 32, 1, 12, 2};
    // Songs and file names are paired by position through k, so the two lists must keep the same
    // order and length.
    for (const Song *s : {&theme, &tower, &storm, &dawn}) {
        static const char *names[] = {"theme.txt", "tower.txt", "storm.txt", "dawn.txt"};
        static int k = 0;
        gOk = writeSong(gOut + "/" + names[k++], *s) && gOk;
    }
}

// A newline is added after each entry, so the entries themselves carry none. A file that cannot be
// opened leaves the stream in a failed state, which clears gOk.
void writeSource(const std::string &name, const std::vector<std::string> &lines) {
    std::ofstream f(gOut + "/" + name);
    for (const auto &l : lines) f << l << "\n";
    gOk = static_cast<bool>(f) && gOk;
}

}  // namespace

int main(int argc, char **argv) {
    // A wrong call gives status 2, which keeps it apart from status 1 for files that could not be
    // written.
    if (argc != 3) {
        std::fprintf(stderr, "usage: showcase_gen OUTDIR VOICEDIR\n");
        return 2;
    }
    gOut = argv[1];
    gVoices = argv[2];
    std::string only = std::getenv("SHOWCASE_ONLY") ? std::getenv("SHOWCASE_ONLY") : "";
    // A scene runs when its name occurs anywhere in SHOWCASE_ONLY, so any separator works, as in
    // "door,hall". Since this is a substring test, "title2" also selects "title". An unset or
    // empty variable selects everything.
    auto want = [&](const char *n) { return only.empty() || only.find(n) != std::string::npos; };
    if (want("title")) title();
    if (want("flight")) {
        std::vector<std::string> src;
        // The function fills the script while it draws the frames, so the source can only be
        // written once it has returned.
        flight(src);
        writeSource("flight.txt", src);
    }
    if (want("cliff")) cliff();
    if (want("village")) village();
    if (want("mara")) mara();
    if (want("oil")) oil();
    if (want("shop")) shop();
    if (want("lhouse")) lighthouse();
    if (want("door")) door();
    if (want("hall")) hall();
    if (want("end1")) {
        Camera c = lookAt(700, 500, 40, kTowerX, kTowerY, 110);
        endCard("END1.png", "END OF PART ONE", "THE TOWER AWAITS.", dusk(), c, false, false);
    }
    if (want("stairs")) stairs();
    if (want("keeper")) keeper(false), keeper(true);
    if (want("chart")) chart();
    if (want("window")) window();
    if (want("code")) {
        for (int k = 0; k < 3; ++k) codeDoor(k, false, "CODE" + std::to_string(k) + ".png");
        codeDoor(3, true, "CODEX.png");
    }
    if (want("lamp")) lampRoom(false), lampRoom(true);
    if (want("lighting")) {
        std::vector<std::string> src;
        lighting(src);
        writeSource("lighting.txt", src);
    }
    if (want("title2")) {
        Camera c = lookAt(kTowerX - 200, kTowerY - 240, 30, kTowerX, kTowerY, 110);
        endCard("TITLE2.png", "PART TWO", "THE TOWER", night(false), c, false, false);
        endCard("END2.png", "END OF PART TWO", "MIDNIGHT IS COMING.", night(true), c, false, false);
    }
    if (want("storm")) {
        storm(true, "STORML.png", "THE BEAM SWEEPS THE WATER.", "WATCH FOR THE FERRY", false);
        storm(false, "STORMM.png", "MARA: THE LIGHT'S OUT! TO THE BOAT!",
              "RUN TO THE QUAY          STAY", false);
        storm(false, "STORMD.png", "THE TOWER STANDS DARK IN THE STORM.", "WATCH THE SEA", false);
    }
    // Some names cover more than one picture: "ship" also draws the wreck and "quay" also the
    // rowing frames.
    if (want("ship")) shipShot(), wreck();
    if (want("quay")) quay(), row();
    if (want("ends")) {
        // The three endings share one camera, so they differ only in the gloom of the sky, 0, 0.3
        // and 0.9, in whether the lamp is lit, and in their words.
        Camera c = lookAt(760, 560, 30, kTowerX, kTowerY, 110);
        endCard("ENDA.png", "THE LIGHT", "THE FERRY CAME HOME SAFE.", dawn(0), c, true, true);
        endCard("ENDB.png", "THE FERRYWOMAN", "MARA'S FLARE TURNED THE FERRY IN TIME.", dawn(0.3f),
                c, false, true);
        endCard("ENDC.png", "THE DARK", "THE TEETH TOOK THE FERRY.", dawn(0.9f), c, false, true);
    }
    if (want("sounds")) sounds();
    if (want("songs")) songs();
    return gOk ? 0 : 1;
}
