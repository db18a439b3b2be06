// SPDX-License-Identifier: GPL-3.0-or-later
#include "demo/showcase/gen/render.h"

#include <algorithm>
#include <cstdio>

#include "demo/showcase/gen/font.h"
#include "platform/host/png.h"
#include "tools/iff/picture_fit.h"

namespace showcase {

constexpr float kPi = 3.14159265f;

std::uint32_t hash3(int x, int y, std::uint32_t seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

namespace {
float unit(std::uint32_t h) {
    return static_cast<float>(h >> 8) / 16777216.0f;
}
}  // namespace

float noise2(float x, float y, std::uint32_t seed) {
    float fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    float tx = x - fx, ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    float a = unit(hash3(ix, iy, seed)), b = unit(hash3(ix + 1, iy, seed));
    float c = unit(hash3(ix, iy + 1, seed)), d = unit(hash3(ix + 1, iy + 1, seed));
    return a + (b - a) * tx + (c - a) * ty + (a - b - c + d) * tx * ty;
}

float fbm(float x, float y, int octaves, std::uint32_t seed) {
    float sum = 0, amp = 0.5f, total = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * noise2(x, y, seed + static_cast<std::uint32_t>(o) * 101u);
        total += amp;
        amp *= 0.5f;
        // A rotation between octaves hides the grid.
        float nx = x * 1.6f - y * 1.2f, ny = x * 1.2f + y * 1.6f;
        x = nx + 17.3f;
        y = ny + 5.1f;
    }
    return sum / total;
}

V3 skyColour(const Sky &s, float az, float el) {
    float e = std::max(el, 0.0f);
    V3 c = mix(s.horizon, s.zenith, std::pow(clamp01(e / 0.9f), 0.55f));
    // Sun disc and its glow, stronger near the horizon.
    V3 d{std::cos(el) * std::cos(az), std::cos(el) * std::sin(az), std::sin(el)};
    V3 sd{std::cos(s.sunEl) * std::cos(s.sunAz), std::cos(s.sunEl) * std::sin(s.sunAz),
          std::sin(s.sunEl)};
    float cs = std::max(0.0f, dot(d, sd));
    c = c + s.sunColour * (0.55f * std::pow(cs, 12.0f) + 0.25f * std::pow(cs, 3.0f));
    if (s.sunEl > -0.05f) c = c + s.sunColour * (std::pow(cs, 900.0f) * 3.0f);
    // Clouds on a plane above: denser towards the horizon, lit from the sun side.
    if (el > 0.005f && s.cloudCover > 0) {
        float k = 1.0f / std::tan(std::max(el, 0.02f));
        float u = std::cos(az) * k * 0.9f, v = std::sin(az) * k * 0.9f;
        float n = fbm(u * 0.8f, v * 0.8f, 5, s.seed);
        float cover = smooth(1.0f - s.cloudCover, 1.0f - s.cloudCover + 0.35f, n);
        cover *= smooth(0.0f, 0.12f, el);
        float lit = 0.35f + 0.65f * std::pow(cs, 2.0f);
        V3 cloud = mix(s.horizon * 0.55f, s.sunColour * 0.9f + s.horizon * 0.3f, lit);
        float shade = fbm(u * 1.7f + 3, v * 1.7f, 3, s.seed + 9);
        cloud = cloud * (0.75f + 0.45f * shade);
        c = mix(c, cloud, cover * 0.9f);
    }
    if (s.stars > 0 && el > 0.05f) {
        int gx = static_cast<int>(az * 260), gy = static_cast<int>(el * 260);
        std::uint32_t h = hash3(gx, gy, 99);
        if ((h & 1023) < 6) c = c + V3{1, 1, 0.9f} * (s.stars * unit(h) * 0.8f);
    }
    return c;
}

float Terrain::at(float x, float y) const {
    float gx = x / size * static_cast<float>(n - 1), gy = y / size * static_cast<float>(n - 1);
    gx = std::clamp(gx, 0.0f, static_cast<float>(n - 2));
    gy = std::clamp(gy, 0.0f, static_cast<float>(n - 2));
    int ix = static_cast<int>(gx), iy = static_cast<int>(gy);
    float tx = gx - static_cast<float>(ix), ty = gy - static_cast<float>(iy);
    auto h = [&](int a, int b) { return height[static_cast<std::size_t>(b) * n + a]; };
    float top = h(ix, iy) + (h(ix + 1, iy) - h(ix, iy)) * tx;
    float bot = h(ix, iy + 1) + (h(ix + 1, iy + 1) - h(ix, iy + 1)) * tx;
    return top + (bot - top) * ty;
}

V3 Terrain::colourAt(float x, float y) const {
    float gx = std::clamp(x / size * static_cast<float>(n - 1), 0.0f, static_cast<float>(n - 1));
    float gy = std::clamp(y / size * static_cast<float>(n - 1), 0.0f, static_cast<float>(n - 1));
    return albedo[static_cast<std::size_t>(gy) * n + static_cast<std::size_t>(gx)];
}

V3 Terrain::normalAt(float x, float y) const {
    float e = size / static_cast<float>(n - 1);
    float dx = at(x + e, y) - at(x - e, y), dy = at(x, y + e) - at(x, y - e);
    return norm(V3{-dx, -dy, 2 * e});
}

Terrain makeCoast(std::uint32_t seed) {
    Terrain t;
    t.n = 512;
    t.size = 2048;
    t.height.resize(static_cast<std::size_t>(t.n) * t.n);
    t.albedo.resize(t.height.size());
    for (int j = 0; j < t.n; ++j)
        for (int i = 0; i < t.n; ++i) {
            float x = static_cast<float>(i) * t.size / static_cast<float>(t.n - 1);
            float y = static_cast<float>(j) * t.size / static_cast<float>(t.n - 1);
            // Land to the south (small y), the sea to the north; a headland
            // reaches out at (1100, 1150) where the lighthouse stands.
            float coast = 900 + 160 * (fbm(x / 500, 3.3f, 4, seed) - 0.5f);
            float hx = x - 1100, hy = y - 1150;
            float head = std::exp(-(hx * hx / 9000 + hy * hy / 40000));
            float inland = (coast - y) * 0.12f + 45 * head;
            float hills = 80 * (fbm(x / 380, y / 380, 6, seed + 1) - 0.42f);
            float h = inland + hills;
            // Cliffs: land rises steeply out of the water.
            if (h > 0)
                h = 6 + h * 1.25f + 25 * smooth(0, 30, h);
            else
                h = h * 0.4f - 2;
            // The Teeth: five rocks off the headland.
            static const float rocks[][2] = {
                {1085, 1362}, {1108, 1350}, {1130, 1366}, {1150, 1348}, {1170, 1360}};
            for (const auto &r : rocks) {
                float dx = x - r[0], dy = y - r[1];
                float rough = 0.7f + 0.6f * noise2(x / 3, y / 3, 13);
                h = std::max(h, 10 * rough * std::exp(-(dx * dx + dy * dy) / 90) - 2.5f);
            }
            t.height[static_cast<std::size_t>(j) * t.n + i] = h;
        }
    // Colours from height, slope and a patch noise.
    for (int j = 0; j < t.n; ++j)
        for (int i = 0; i < t.n; ++i) {
            float x = static_cast<float>(i) * t.size / static_cast<float>(t.n - 1);
            float y = static_cast<float>(j) * t.size / static_cast<float>(t.n - 1);
            float h = t.height[static_cast<std::size_t>(j) * t.n + i];
            V3 nrm = t.normalAt(x, y);
            float patch = fbm(x / 60, y / 60, 4, seed + 5);
            V3 grass = mix(hex(0x4a6a2a), hex(0x7a8a3a), patch);
            V3 heather = hex(0x6a4a5a);
            V3 rock = mix(hex(0x6a6258), hex(0x8a8276), fbm(x / 20, y / 20, 3, seed + 8));
            V3 sand = hex(0xb8a478);
            V3 c = mix(grass, heather, smooth(0.58f, 0.72f, patch));
            c = mix(c, rock, smooth(0.82f, 0.7f, nrm.z));
            c = mix(c, rock * 1.1f, smooth(110, 150, h));
            if (h < 9) c = mix(sand, c, smooth(5, 9, h));
            if (h <= 0) c = hex(0x3a4a48);
            t.albedo[static_cast<std::size_t>(j) * t.n + i] = c;
        }
    return t;
}

void drawLandscape(Img &img, const Terrain &t, const Sky &s, const Camera &c, float waterTime,
                   int top, int bottom) {
    if (bottom < 0) bottom = img.h;
    const float f = static_cast<float>(img.w) / 2 / std::tan(c.fov / 2);
    V3 sun = norm(V3{std::cos(s.sunEl) * std::cos(s.sunAz), std::cos(s.sunEl) * std::sin(s.sunAz),
                     std::sin(s.sunEl)});
    V3 sunLight = s.sunColour * clamp01(s.sunEl * 6 + 0.35f);
    V3 skyLight = mix(s.horizon, s.zenith, 0.4f) * 0.9f;
    for (int col = 0; col < img.w; ++col) {
        float off = std::atan((static_cast<float>(col) + 0.5f - static_cast<float>(img.w) / 2) / f);
        float az = c.yaw - off;
        float dx = std::cos(az), dy = std::sin(az), cosOff = std::cos(off);
        float ybuf = static_cast<float>(bottom);
        float z = 2, dz = 0.25f;
        while (z < 2600 && ybuf > static_cast<float>(top)) {
            float px = c.x + dx * z, py = c.y + dy * z;
            float h = t.at(px, py);
            bool water = h < 0;
            float surf = std::max(h, 0.0f);
            float zp = z * cosOff;
            float sy = c.horizon - (surf - c.z) / zp * f;
            if (sy < ybuf) {
                V3 col3;
                float fogAmt = 1 - std::exp(-z * s.fog);
                if (water) {
                    // Waves: a moving noise tilts the normal; the sky is reflected.
                    float wn = noise2(px / 9 + waterTime, py / 5, 3) -
                               noise2(px / 7, py / 9 - waterTime, 4);
                    float el = std::atan((c.z - surf) / zp);
                    float refl = el + wn * 0.08f;
                    V3 sk = skyColour(s, az + wn * 0.2f, std::max(0.01f, refl));
                    float fres = 0.25f + 0.65f * std::pow(1 - std::min(1.0f, refl * 4), 3.0f);
                    V3 deep = mix(hex(0x0e2a36), hex(0x1a4a50), clamp01(-h / 40 + 0.3f)) *
                              (0.3f + 0.7f * clamp01(s.sunEl * 5 + 0.4f));
                    col3 = mix(deep, sk, fres);
                    // Foam where the water is shallow.
                    if (h > -2.5f)
                        col3 =
                            mix(col3, hex(0xd8e0e0) * (0.4f + 0.6f * clamp01(s.sunEl * 5 + 0.4f)),
                                (1 + h / 2.5f) * noise2(px / 3 + waterTime * 2, py / 3, 8));
                } else {
                    V3 n = t.normalAt(px, py);
                    float diff = std::max(0.0f, dot(n, sun));
                    // Shadows from the terrain towards the sun, a few steps.
                    float shadow = 1;
                    if (diff > 0 && s.sunEl > -0.02f) {
                        float hl = std::max(0.05f, std::hypot(sun.x, sun.y));
                        float ux = sun.x / hl, uy = sun.y / hl, rise = sun.z / hl;
                        for (int k = 1; k < 24 && shadow > 0; ++k) {
                            float d = 6.0f * static_cast<float>(k);
                            if (t.at(px + ux * d, py + uy * d) > h + 2 + d * rise) shadow = 0;
                        }
                    }
                    V3 a = t.colourAt(px, py);
                    col3 = a *
                           (sunLight * (diff * shadow * 1.5f) + skyLight * (0.5f + 0.4f * n.z)) *
                           1.2f;
                }
                V3 fogC = skyColour(s, az, 0.01f) * 0.9f + s.fogColour * 0.1f;
                col3 = mix(col3, fogC, fogAmt);
                int y0 = std::max(top, static_cast<int>(std::ceil(sy)));
                for (int y = y0; y < static_cast<int>(ybuf) && y < bottom; ++y) {
                    img.at(col, y) = col3;
                    img.depth[static_cast<std::size_t>(y) * img.w + col] = zp;
                }
                ybuf = std::min(ybuf, static_cast<float>(y0));
            }
            z += dz;
            dz = 0.25f + z * 0.006f;
        }
        for (int y = top; y < static_cast<int>(ybuf) && y < bottom; ++y) {
            float el = std::atan((c.horizon - static_cast<float>(y)) / f);
            img.at(col, y) = skyColour(s, az, el);
        }
    }
}

void drawTower(Img &img, const Terrain &t, const Sky &s, const Camera &c, float tx, float ty,
               bool lit, float beamAz) {
    const float f = static_cast<float>(img.w) / 2 / std::tan(c.fov / 2);
    float base = t.at(tx, ty);
    float rx = tx - c.x, ry = ty - c.y;
    float ca = std::cos(c.yaw), sa = std::sin(c.yaw);
    float fwd = rx * ca + ry * sa, side = -rx * sa + ry * ca;
    if (fwd < 5) return;
    const float height = 40, radius = 5.0f;
    float sx = static_cast<float>(img.w) / 2 - side / fwd * f;
    float pr = radius / fwd * f;
    float yTop = c.horizon - (base + height - c.z) / fwd * f;
    float yBase = c.horizon - (base - 2 - c.z) / fwd * f;
    float fogAmt = 1 - std::exp(-fwd * s.fog);
    V3 sun = norm(V3{std::cos(s.sunAz), std::sin(s.sunAz), 0.3f});
    float lightSide = -(sun.x * -sa + sun.y * ca);  // sun from the right is positive
    V3 fogC = skyColour(s, c.yaw - std::atan((sx - static_cast<float>(img.w) / 2) / f), 0.01f);
    const float shaft = yBase - yTop;
    for (int y = std::max(0, static_cast<int>(yTop - shaft * 0.3f));
         y < std::min(img.h, static_cast<int>(yBase) + 1); ++y) {
        float v = (static_cast<float>(y) + 0.5f - yTop) / shaft;  // 0 top of the shaft .. 1 base
        // The profile: a tapering shaft, a gallery, the glazed lantern, a dome, a finial.
        float rr = pr * (0.78f + 0.25f * v);
        int part = 0;  // 0 shaft, 1 gallery, 2 lantern, 3 dome, 4 finial
        if (v < 0.025f && v >= -0.01f)
            rr = pr * 1.12f, part = 1;
        else if (v < -0.01f && v >= -0.13f)
            rr = pr * 0.62f, part = 2;
        else if (v < -0.13f && v >= -0.21f) {
            float q = (v + 0.13f) / 0.08f;
            rr = pr * 0.72f * std::sqrt(std::max(0.0f, 1 - q * q)), part = 3;
        } else if (v < -0.21f) {
            rr = v > -0.25f ? std::max(0.6f, pr * 0.08f) : 0, part = 4;
        }
        for (int x = static_cast<int>(sx - rr - 1); x <= static_cast<int>(sx + rr + 1); ++x) {
            if (!img.in(x, y) || rr <= 0) continue;
            float u = (static_cast<float>(x) + 0.5f - sx) / std::max(0.5f, rr);
            if (std::fabs(u) > 1) continue;
            std::size_t k = static_cast<std::size_t>(y) * img.w + x;
            if (img.depth[k] < fwd) continue;
            float nz = std::sqrt(1 - u * u);
            float diff = clamp01(u * lightSide + nz * 0.6f);
            V3 light = s.sunColour * (diff * 0.9f) + s.horizon * 0.3f + s.zenith * 0.25f;
            V3 col;
            if (part == 0) {
                V3 paint = static_cast<int>(v * 5) % 2 == 0 ? hex(0xe8e4dc) : hex(0xb02a22);
                // Window slits, and the door at the foot facing the sea path.
                bool slit = std::fabs(u) < 0.07f &&
                            (std::fabs(v - 0.3f) < 0.03f || std::fabs(v - 0.6f) < 0.03f);
                bool doorway = std::fabs(u) < 0.22f && v > 0.84f;
                if (doorway) paint = hex(0x3a2414) * (std::fabs(u) > 0.18f ? 0.6f : 1.0f);
                col = paint * light;
                if (slit) col = lit ? hex(0xffc870) : hex(0x141418);
            } else if (part == 1) {
                col = hex(0x2a2c30) * (0.5f + diff);
                if (static_cast<int>((u + 1) * 10) % 2 == 0 && v < 0.0f) col = hex(0x101214);
            } else if (part == 2) {
                bool bar = std::fmod(std::asin(u) * 2.5f + 10, 1.0f) < 0.12f;
                col = lit ? hex(0xfff0b0) * (1.3f - 0.4f * std::fabs(u))
                          : mix(hex(0x1a2430), s.horizon * 0.5f, 0.4f * nz);
                if (bar) col = hex(0x1a1c20);
            } else {
                col = hex(0x30363a) * (0.4f + diff) + V3{0.1f, 0.1f, 0.1f} * std::pow(diff, 8.0f);
            }
            img.at(x, y) = mix(col, fogC, fogAmt * 0.8f);
            img.depth[k] = fwd;
        }
    }
    if (lit) {
        // The lamp's glow and its beam swept across the sky.
        float ly = yTop - shaft * 0.07f;
        float rel = beamAz - c.yaw;
        // The lamp flares when its beam swings towards the viewer.
        float facing = std::max(0.0f, -std::cos(rel));
        glow(img, sx, ly, pr * 6 + 4 + facing * 40, hex(0xffe8a0), 0.9f + facing * 0.6f);
        float dir = std::sin(rel) > 0 ? 1.0f : -1.0f;
        float spread = 0.06f + 0.5f * std::fabs(std::cos(rel));
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x) {
                float ddx = (static_cast<float>(x) - sx) * dir, ddy = static_cast<float>(y) - ly;
                if (ddx <= 0) continue;
                float ang = std::atan2(ddy, ddx);
                float w = spread * 0.18f;
                float a = std::exp(-(ang * ang) / (w * w)) * std::exp(-ddx / (img.w * 0.9f));
                img.at(x, y) = img.at(x, y) + hex(0xfff0c0) * (a * 0.55f);
            }
    }
}

void drawRain(Img &img, std::uint32_t seed, float amount) {
    int drops = static_cast<int>(amount * static_cast<float>(img.w * img.h) / 90);
    for (int i = 0; i < drops; ++i) {
        std::uint32_t h = hash3(i, 7, seed);
        int x = static_cast<int>(h % static_cast<std::uint32_t>(img.w));
        int y = static_cast<int>((h >> 12) % static_cast<std::uint32_t>(img.h));
        int len = 4 + static_cast<int>(h >> 28);
        for (int k = 0; k < len; ++k) img.blend(x + k / 3, y + k, hex(0xb0c0d0), 0.25f);
    }
}

namespace {

bool solid(const Room &r, int x, int y) {
    if (y < 0 || y >= static_cast<int>(r.map.size()) || x < 0 ||
        x >= static_cast<int>(r.map[static_cast<std::size_t>(y)].size()))
        return true;
    char c = r.map[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
    return c != '.' && c != ' ';
}
char cell(const Room &r, int x, int y) {
    if (y < 0 || y >= static_cast<int>(r.map.size()) || x < 0 ||
        x >= static_cast<int>(r.map[static_cast<std::size_t>(y)].size()))
        return '#';
    return r.map[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
}

// Whether the straight line from a to b (floor plan) runs through a wall.
bool blocked(const Room &r, float ax, float ay, float bx, float by) {
    float dx = bx - ax, dy = by - ay;
    float len = std::hypot(dx, dy);
    int steps = static_cast<int>(len * 8) + 1;
    for (int i = 1; i < steps; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(steps);
        float x = ax + dx * t, y = ay + dy * t;
        if (solid(r, static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)))) return true;
    }
    return false;
}

// Surface textures of the room: stone blocks, bricks, planks.
V3 wallTexture(char kind, float u, float v, V3 tint) {
    if (kind == 'W') {
        float plank = std::fmod(u * 6, 1.0f);
        float grain = noise2(u * 6, v * 40, 31) * 0.3f + 0.85f;
        return tint * hex(0xa07850) * grain * (plank < 0.05f ? 0.5f : 1.0f) * 1.4f;
    }
    float rows = kind == 'B' ? 8 : 4, cols = kind == 'B' ? 4 : 2;
    float rv = v * rows;
    int row = static_cast<int>(std::floor(rv));
    float ru = u * cols + (row % 2 ? 0.5f : 0);
    float fu = ru - std::floor(ru), fv = rv - static_cast<float>(row);
    bool mortar = fu < 0.04f || fv < 0.06f;
    float n = noise2(u * 30, v * 30, 17) * 0.25f + 0.8f;
    float block = 0.85f + 0.3f * unit(hash3(static_cast<int>(std::floor(ru)), row, 23));
    V3 c = tint * (block * n);
    if (kind == 'B') c = c * hex(0xc07060) * 1.3f;
    return mortar ? c * 0.45f : c;
}

}  // namespace

V3 roomLight(const Room &r, V3 p, V3 n) {
    V3 sum = r.ambient;
    for (const Lamp &l : r.lamps) {
        V3 d = V3{l.x, l.y, l.z} - p;
        float dist2 = dot(d, d);
        float lam = std::max(0.0f, dot(n, norm(d)));
        if (lam <= 0) continue;
        if (blocked(r, p.x + n.x * 0.01f, p.y + n.y * 0.01f, l.x, l.y)) continue;
        sum = sum + l.colour * (l.power * lam / (0.3f + dist2));
    }
    return sum;
}

namespace {
// One wall height fills this many rows at distance 1.
float wallRows(const Img &img, float f) {
    return f * 0.9f * static_cast<float>(img.h) / 200 * 200 / static_cast<float>(img.w) * 1.6f;
}
}  // namespace

bool projectRoom(const Img &img, const View &v, V3 p, float &sx, float &sy, float &scale) {
    const float f = static_cast<float>(img.w) / 2 / std::tan(v.fov / 2);
    float dx = p.x - v.x, dy = p.y - v.y;
    float rel = std::atan2(dy, dx) - v.angle;
    while (rel > kPi) rel -= 2 * kPi;
    while (rel < -kPi) rel += 2 * kPi;
    if (std::fabs(rel) > 1.5f) return false;
    float perp = std::hypot(dx, dy) * std::cos(rel);
    sx = static_cast<float>(img.w) / 2 + std::tan(rel) * f - 0.5f;
    scale = wallRows(img, f) / perp;
    sy = static_cast<float>(img.h) / 2 - (p.z - v.eye) * scale;
    return true;
}

void drawRoom(Img &img, const Room &r, const View &v) {
    const float f = static_cast<float>(img.w) / 2 / std::tan(v.fov / 2);
    const float wallPx = wallRows(img, f);
    const float mid = static_cast<float>(img.h) / 2;
    for (int col = 0; col < img.w; ++col) {
        float off = std::atan((static_cast<float>(col) + 0.5f - static_cast<float>(img.w) / 2) / f);
        float a = v.angle + off;
        float dx = std::cos(a), dy = std::sin(a);
        // DDA through the grid to the first wall.
        int mx = static_cast<int>(std::floor(v.x)), my = static_cast<int>(std::floor(v.y));
        float ddx = std::fabs(1 / (dx == 0 ? 1e-6f : dx)),
              ddy = std::fabs(1 / (dy == 0 ? 1e-6f : dy));
        int stepX = dx < 0 ? -1 : 1, stepY = dy < 0 ? -1 : 1;
        float sideX =
            (dx < 0 ? v.x - static_cast<float>(mx) : static_cast<float>(mx) + 1 - v.x) * ddx;
        float sideY =
            (dy < 0 ? v.y - static_cast<float>(my) : static_cast<float>(my) + 1 - v.y) * ddy;
        int side = 0;
        for (int k = 0; k < 64; ++k) {
            if (sideX < sideY)
                sideX += ddx, mx += stepX, side = 0;
            else
                sideY += ddy, my += stepY, side = 1;
            if (solid(r, mx, my)) break;
        }
        float dist = side == 0 ? sideX - ddx : sideY - ddy;
        float hitX = v.x + dx * dist, hitY = v.y + dy * dist;
        float u = side == 0 ? hitY - std::floor(hitY) : hitX - std::floor(hitX);
        V3 wn =
            side == 0 ? V3{static_cast<float>(-stepX), 0, 0} : V3{0, static_cast<float>(-stepY), 0};
        float perp = dist * std::cos(off);
        float wallTop = mid - (1 - v.eye) * wallPx / perp;
        float wallBot = mid + v.eye * wallPx / perp;
        char kind = cell(r, mx, my);
        for (int y = 0; y < img.h; ++y) {
            float fy = static_cast<float>(y) + 0.5f;
            V3 c;
            float d;
            if (fy >= wallTop && fy < wallBot) {
                float z = 1 - (fy - wallTop) / (wallBot - wallTop);
                V3 p{hitX, hitY, z};
                c = wallTexture(kind, u, 1 - z, r.wallTint) * roomLight(r, p, wn);
                d = perp;
            } else {
                bool floor = fy >= wallBot;
                // Distance along the floor or ceiling to this row.
                float rows = floor ? fy - mid : mid - fy;
                float height = floor ? v.eye : 1 - v.eye;
                float pd = height * wallPx / std::max(0.5f, rows);
                float wd = pd / std::cos(off);
                V3 p{v.x + dx * wd, v.y + dy * wd, floor ? 0.0f : 1.0f};
                V3 n{0, 0, floor ? 1.0f : -1.0f};
                if (floor) {
                    float plank = std::fmod(std::fabs(p.x) * 3, 1.0f);
                    float g = noise2(p.x * 3, p.y * 25, 41) * 0.3f + 0.8f;
                    c = r.floorTint * g * (plank < 0.06f ? 0.55f : 1.0f);
                } else {
                    float beam = std::fmod(std::fabs(p.y) * 1.5f, 1.0f);
                    c = r.ceilTint * (beam < 0.15f ? 0.6f : 1.0f) *
                        (0.8f + 0.3f * noise2(p.x * 8, p.y * 8, 43));
                }
                c = c * roomLight(r, p, n);
                d = pd;
            }
            // Haze lit by the lamps along the ray.
            for (const Lamp &l : r.lamps) {
                float lx = l.x - v.x, ly = l.y - v.y;
                float along = lx * dx + ly * dy;
                if (along <= 0 || along > d / std::cos(off) + 0.3f) continue;
                float lzRow = mid - (l.z - v.eye) * wallPx / (along * std::cos(off));
                float across = std::fabs(lx * dy - ly * dx);
                float dy2 = (fy - lzRow) / wallPx * along;
                float dd = across * across + dy2 * dy2;
                c = c + l.colour * (l.power * 0.05f / (0.05f + dd * 6) / (1 + along * 0.3f));
            }
            std::size_t k = static_cast<std::size_t>(y) * img.w + col;
            img.px[k] = c;
            img.depth[k] = d;
        }
    }
}

void glow(Img &img, float x, float y, float r, V3 c, float strength) {
    for (int j = static_cast<int>(y - r); j <= static_cast<int>(y + r); ++j)
        for (int i = static_cast<int>(x - r); i <= static_cast<int>(x + r); ++i) {
            if (!img.in(i, j)) continue;
            float d = std::hypot(static_cast<float>(i) - x, static_cast<float>(j) - y) / r;
            if (d >= 1) continue;
            float a = (1 - d) * (1 - d) * strength;
            img.at(i, j) = img.at(i, j) + c * a;
        }
}

void drawFlame(Img &img, float x, float y, float h, float phase) {
    glow(img, x, y - h * 0.4f, h * 3.2f, hex(0xff9030), 0.35f + 0.08f * std::sin(phase * 2.3f));
    for (int j = 0; j < static_cast<int>(h * 1.3f); ++j) {
        float v = static_cast<float>(j) / h;  // 0 at the base
        float sway = std::sin(phase + v * 3) * v * h * 0.12f +
                     std::sin(phase * 1.7f + v * 5) * v * h * 0.05f;
        float wdt = h * 0.28f * std::sin(std::min(1.0f, v * 1.1f + 0.15f) * kPi) * (1 - v * 0.3f);
        for (int i = static_cast<int>(-wdt - 1); i <= static_cast<int>(wdt + 1); ++i) {
            float u = (static_cast<float>(i) - sway) / std::max(0.6f, wdt);
            if (std::fabs(u) > 1) continue;
            float core = (1 - std::fabs(u)) * (1 - v * 0.7f);
            V3 c = mix(hex(0xff5010), hex(0xfff0a0), clamp01(core * 1.6f));
            img.blend(static_cast<int>(x) + i, static_cast<int>(y) - j, c,
                      clamp01(0.4f + core * 1.5f));
        }
    }
}

void shadedEllipse(Img &img, float cx, float cy, float rx, float ry, V3 base, V3 l, V3 lightCol,
                   V3 ambient, float highlight) {
    l = norm(l);
    for (int y = static_cast<int>(cy - ry - 1); y <= static_cast<int>(cy + ry + 1); ++y)
        for (int x = static_cast<int>(cx - rx - 1); x <= static_cast<int>(cx + rx + 1); ++x) {
            if (!img.in(x, y)) continue;
            float u = (static_cast<float>(x) + 0.5f - cx) / rx,
                  v = (static_cast<float>(y) + 0.5f - cy) / ry;
            float q = u * u + v * v;
            if (q > 1) continue;
            V3 n{u, v, std::sqrt(1 - q)};
            float d = std::max(0.0f, dot(n, l));
            V3 hv = norm(l + V3{0, 0, 1});
            float s = std::pow(std::max(0.0f, dot(n, hv)), 24.0f) * highlight;
            V3 c = base * (lightCol * d + ambient) + lightCol * s;
            float edge = clamp01((1 - q) * std::min(rx, ry) * 0.8f);
            img.blend(x, y, c, edge);
        }
}

void shadedCapsule(Img &img, float ax, float ay, float bx, float by, float r, V3 base, V3 l,
                   V3 lightCol, V3 ambient) {
    l = norm(l);
    float minx = std::min(ax, bx) - r - 1, maxx = std::max(ax, bx) + r + 1;
    float miny = std::min(ay, by) - r - 1, maxy = std::max(ay, by) + r + 1;
    float vx = bx - ax, vy = by - ay, vl = vx * vx + vy * vy;
    for (int y = static_cast<int>(miny); y <= static_cast<int>(maxy); ++y)
        for (int x = static_cast<int>(minx); x <= static_cast<int>(maxx); ++x) {
            if (!img.in(x, y)) continue;
            float px = static_cast<float>(x) + 0.5f - ax, py = static_cast<float>(y) + 0.5f - ay;
            float t = vl > 0 ? clamp01((px * vx + py * vy) / vl) : 0;
            float qx = px - vx * t, qy = py - vy * t;
            float d = std::hypot(qx, qy) / r;
            if (d > 1) continue;
            V3 n{qx / r, qy / r, std::sqrt(std::max(0.0f, 1 - d * d))};
            V3 c = base * (lightCol * std::max(0.0f, dot(n, l)) + ambient);
            img.blend(x, y, c, clamp01((1 - d) * r));
        }
}

void shadedCylinder(Img &img, int x0, int y0, int w, int h, V3 paint, V3 l, float ambient,
                    float diffuse, V3 highlight, float shininess) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            if (!img.in(x, y)) continue;
            float u = (static_cast<float>(x - x0) + 0.5f) / (static_cast<float>(w) / 2) - 1;
            float nz = std::sqrt(std::max(0.0f, 1 - u * u));
            float d = std::max(0.0f, u * l.x + nz * l.z);
            float sp = std::pow(std::max(0.0f, u * 0.3f + nz * 0.95f), shininess);
            img.at(x, y) = paint * (ambient + d * diffuse) + highlight * sp;
        }
}

void polygon(Img &img, const std::vector<std::pair<float, float>> &pts, V3 c, float a) {
    float miny = 1e9f, maxy = -1e9f;
    for (auto &p : pts) miny = std::min(miny, p.second), maxy = std::max(maxy, p.second);
    for (int y = std::max(0, static_cast<int>(miny));
         y <= std::min(img.h - 1, static_cast<int>(maxy)); ++y) {
        float fy = static_cast<float>(y) + 0.5f;
        std::vector<float> xs;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            auto p = pts[i], q = pts[(i + 1) % pts.size()];
            if ((p.second <= fy) != (q.second <= fy))
                xs.push_back(p.first +
                             (fy - p.second) / (q.second - p.second) * (q.first - p.first));
        }
        std::sort(xs.begin(), xs.end());
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
            for (int x = static_cast<int>(std::lround(xs[i]));
                 x < static_cast<int>(std::lround(xs[i + 1])); ++x)
                img.blend(x, y, c, a);
    }
}

void text(Img &img, int x, int y, const std::string &s, V3 c, int scale, V3 c2, bool shadow) {
    for (int pass = shadow ? 0 : 1; pass < 2; ++pass) {
        int cx = x;
        for (char ch : s) {
            if (const char *const *rows = glyphRows(ch))
                for (int r = 0; r < kFontH; ++r)
                    for (int b = 0; rows[r][b]; ++b) {
                        if (rows[r][b] != '#') continue;
                        float t = static_cast<float>(r) / (kFontH - 1);
                        V3 ink =
                            pass == 0 ? V3{0.02f, 0.02f, 0.04f} : (c2.x < 0 ? c : mix(c, c2, t));
                        int o = pass == 0 ? std::max(1, scale / 2 + 1) : 0;
                        img.rect(cx + b * scale + o, y + r * scale + o, scale, scale, ink,
                                 pass == 0 ? 0.8f : 1.0f);
                    }
            cx += (glyphWidth(ch) + 1) * scale;
        }
    }
}

void centredText(Img &img, int y, const std::string &s, V3 c, int scale, V3 c2) {
    text(img, (img.w - textWidth(s) * scale) / 2, y, s, c, scale, c2);
}

void caption(Img &img, const std::string &a, const std::string &b, bool solid) {
    int sx = img.w / 320, sy = img.h / 200;
    int lines = b.empty() ? 1 : 2;
    int bandH = (lines * 12 + 6) * sy;
    int top = img.h - bandH;
    for (int y = top; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            float t = static_cast<float>(y - top) / static_cast<float>(bandH);
            if (solid)
                img.at(x, y) = hex(0x06080e);
            else
                img.blend(x, y, hex(0x06080e), 0.55f + 0.25f * t);
        }
    for (int x = 0; x < img.w; ++x) img.blend(x, top, hex(0xc8a050), solid ? 1.0f : 0.8f);
    auto line = [&](int n, const std::string &s) {
        int tw = textWidth(s) * sx;
        int scale = sx;  // 640-wide pictures draw each font pixel twice across
        (void)scale;
        int x0 = (img.w - tw) / 2;
        for (int yy = 0; yy < sy; ++yy) (void)yy;
        // Draw with horizontal scale sx and vertical scale sy.
        int cx = x0;
        int y0 = top + (4 + n * 12) * sy;
        for (char ch : s) {
            if (const char *const *rows = glyphRows(ch))
                for (int r = 0; r < kFontH; ++r)
                    for (int bb = 0; rows[r][bb]; ++bb)
                        if (rows[r][bb] == '#') {
                            img.rect(cx + bb * sx + 1, y0 + r * sy + sy, sx, sy, hex(0x000000),
                                     0.8f);
                            img.rect(cx + bb * sx, y0 + r * sy, sx, sy,
                                     solid ? hex(0xf0e0b0)
                                           : mix(hex(0xfff4d0), hex(0xe0b060),
                                                 static_cast<float>(r) / kFontH));
                        }
            cx += (glyphWidth(ch) + 1) * sx;
        }
    };
    line(0, a);
    if (!b.empty()) line(1, b);
}

void button(Img &img, int x, int y, int w, int h, const std::string &s) {
    img.rect(x, y, w, h, hex(0x0a0c14), 0.6f);
    V3 gold = hex(0xd8b060);
    img.rect(x, y, w, 1, gold), img.rect(x, y + h - 1, w, 1, gold);
    img.rect(x, y, 1, h, gold), img.rect(x + w - 1, y, 1, h, gold);
    text(img, x + (w - textWidth(s)) / 2, y + (h - kFontH) / 2, s, hex(0xfff4d0), 1, hex(0xe0b060));
}

namespace {
std::uint32_t pack(V3 c) {
    auto q = [](float v) { return static_cast<std::uint32_t>(std::lround(clamp01(v) * 255)); };
    return q(c.x) << 16 | q(c.y) << 8 | q(c.z);
}
}  // namespace

std::vector<std::uint32_t> reduce(const std::vector<const Img *> &frames, int colours, float dither,
                                  std::vector<std::vector<std::uint32_t>> *all) {
    // The palette: the tools' median cut over every frame together.
    std::vector<tools::RgbImage> rgb;
    for (const Img *f : frames)
        rgb.push_back(
            tools::MakeRgbImage(f->w, f->h, [&](int x, int y) { return pack(f->get(x, y)); }));
    std::vector<tools::RgbImage *> ptrs;
    for (auto &r : rgb) ptrs.push_back(&r);
    std::vector<tools::RgbImage> reduced = rgb;
    std::vector<tools::RgbImage *> rptrs;
    for (auto &r : reduced) rptrs.push_back(&r);
    tools::ReduceColours(rptrs, colours);
    std::vector<V3> pal;
    {
        std::vector<std::uint32_t> seen;
        for (auto &r : reduced)
            for (int y = 0; y < r.height; ++y)
                for (int x = 0; x < r.width; ++x) seen.push_back(r.at(x, y));
        std::sort(seen.begin(), seen.end());
        seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
        for (auto c : seen) pal.push_back(hex(c));
    }
    std::vector<std::vector<std::uint32_t>> out;
    for (std::size_t fi = 0; fi < frames.size(); ++fi) {
        const Img &f = *frames[fi];
        std::vector<std::uint32_t> px(f.px.size());
        if (dither <= 0) {
            for (int y = 0; y < f.h; ++y)
                for (int x = 0; x < f.w; ++x)
                    px[static_cast<std::size_t>(y) * f.w + x] = reduced[fi].at(x, y);
        } else {
            std::vector<V3> work(f.px.begin(), f.px.end());
            for (auto &v : work) v = {clamp01(v.x), clamp01(v.y), clamp01(v.z)};
            for (int y = 0; y < f.h; ++y)
                for (int x = 0; x < f.w; ++x) {
                    std::size_t k = static_cast<std::size_t>(y) * f.w + x;
                    V3 want = work[k];
                    std::size_t best = 0;
                    float bd = 1e9f;
                    for (std::size_t i = 0; i < pal.size(); ++i) {
                        V3 d = pal[i] - want;
                        float dd = d.x * d.x * 0.3f + d.y * d.y * 0.5f + d.z * d.z * 0.2f;
                        if (dd < bd) bd = dd, best = i;
                    }
                    px[k] = pack(pal[best]);
                    V3 err = (want - pal[best]) * dither;
                    auto push = [&](int xx, int yy, float wgt) {
                        if (xx >= 0 && xx < f.w && yy < f.h)
                            work[static_cast<std::size_t>(yy) * f.w + xx] =
                                work[static_cast<std::size_t>(yy) * f.w + xx] + err * wgt;
                    };
                    push(x + 1, y, 7 / 16.f), push(x - 1, y + 1, 3 / 16.f);
                    push(x, y + 1, 5 / 16.f), push(x + 1, y + 1, 1 / 16.f);
                }
        }
        out.push_back(std::move(px));
    }
    std::vector<std::uint32_t> first = out.empty() ? std::vector<std::uint32_t>{} : out[0];
    if (all) *all = std::move(out);
    return first;
}

std::vector<std::uint32_t> hamReady(const Img &img) {
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    std::vector<std::uint32_t> px(img.px.size());
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            V3 c = img.get(x, y);
            float t = (static_cast<float>(bayer[y & 3][x & 3]) + 0.5f) / 16 - 0.5f;
            // Steps of the 3-3-2 table: 1/7 for red and green, 1/3 for blue.
            V3 d{clamp01(c.x + t / 7), clamp01(c.y + t / 7), clamp01(c.z + t / 3)};
            px[static_cast<std::size_t>(y) * img.w + x] = pack(d);
        }
    return px;
}

bool savePng(const std::string &path, int w, int h, const std::vector<std::uint32_t> &px) {
    vpc::FrameView v{w, h, px};
    if (vpc::writePng(path, v)) return true;
    std::fprintf(stderr, "showcase_gen: cannot write %s\n", path.c_str());
    return false;
}

}  // namespace showcase
