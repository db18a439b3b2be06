// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/web/menu_raster.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace vpc {
namespace {

// Draws Dear ImGui's triangle lists into a pixel buffer on the CPU. The entry point clears the
// target and walks the draw commands, turning each clip rectangle into pixel bounds and each index
// triple into three scaled vertices. Every triangle is filled by testing pixel centres against its
// edges, and the texel colour times the interpolated vertex colour is blended over what is already
// there. Commands must therefore run in list order, since later triangles cover earlier ones.
struct Vertex {
    float x, y, u, v;
    float r, g, b, a;
};

// Moves a vertex from ImGui's coordinates to target pixels: with origin 100 and scale 2, a
// position of 110 becomes 20. The colour's bytes become floats from 0 to 1.
Vertex vertexOf(const ImDrawVert &d, float scale, ImVec2 origin) {
    const ImU32 c = d.col;
    return Vertex{(d.pos.x - origin.x) * scale,
                  (d.pos.y - origin.y) * scale,
                  d.uv.x,
                  d.uv.y,
                  static_cast<float>(c >> IM_COL32_R_SHIFT & 0xFF) / 255.0f,
                  static_cast<float>(c >> IM_COL32_G_SHIFT & 0xFF) / 255.0f,
                  static_cast<float>(c >> IM_COL32_B_SHIFT & 0xFF) / 255.0f,
                  static_cast<float>(c >> IM_COL32_A_SHIFT & 0xFF) / 255.0f};
}

// The texel nearest to (u, v), as R, G, B, A in 0 ... 1.
void sample(const MenuTexture *t, float u, float v, float out[4]) {
    // White leaves the vertex colour unchanged when the caller multiplies by it.
    if (!t || t->width <= 0 || t->height <= 0) {
        out[0] = out[1] = out[2] = out[3] = 1;
        return;
    }
    // Truncation picks the texel and the clamp keeps the far edge inside: at width 64, u = 0.5
    // gives 32 and u = 1 gives 64, clamped to 63.
    const int x = std::clamp(static_cast<int>(u * static_cast<float>(t->width)), 0, t->width - 1);
    const int y = std::clamp(static_cast<int>(v * static_cast<float>(t->height)), 0, t->height - 1);
    const std::uint32_t p = t->pixels[static_cast<std::size_t>(y) * t->width + x];
    for (int i = 0; i < 4; ++i) out[i] = static_cast<float>(p >> (8 * i) & 0xFF) / 255.0f;
}

// The edge a -> b counts its own pixels when it is a top or a left edge (of a
// triangle wound clockwise on screen), so neighbours share no pixel.
bool topLeft(const Vertex &a, const Vertex &b) {
    // With y growing downwards, a clockwise top edge runs to the right and a left edge runs
    // upwards.
    return (a.y == b.y && b.x > a.x) || b.y < a.y;
}

void triangle(Vertex a, Vertex b, Vertex c, const MenuTexture *tex, const int clip[4],
              std::uint32_t *target, int width) {
    // Twice the signed area: (0,0), (4,0), (0,4) gives 16, positive for clockwise on screen. A
    // triangle without area is dropped, which also keeps the division below from being by zero.
    float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (area == 0) return;
    // Swapping two corners makes the winding clockwise, as the weight signs and topLeft need.
    if (area < 0) {
        std::swap(b, c);
        area = -area;
    }
    // The bounding box cut to the clip rectangle, with x1 and y1 exclusive. The clip lies within
    // the target, so the pixel index below needs no check of its own.
    const int x0 = std::max(clip[0], static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
    const int y0 = std::max(clip[1], static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
    const int x1 = std::min(clip[2], static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
    const int y1 = std::min(clip[3], static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
    const bool tlA = topLeft(b, c), tlB = topLeft(c, a), tlC = topLeft(a, b);
    for (int y = y0; y < y1; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        for (int x = x0; x < x1; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            // Weights of a, b and c: each the area opposite its vertex.
            const float wa = (c.x - b.x) * (py - b.y) - (c.y - b.y) * (px - b.x);
            const float wb = (a.x - c.x) * (py - c.y) - (a.y - c.y) * (px - c.x);
            const float wc = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
            // A negative weight is outside that edge; a zero weight is on it and counts for top
            // and left edges alone.
            if (wa < 0 || wb < 0 || wc < 0) continue;
            if ((wa == 0 && !tlA) || (wb == 0 && !tlB) || (wc == 0 && !tlC)) continue;
            const float ka = wa / area, kb = wb / area, kc = wc / area;
            float t[4];
            sample(tex, ka * a.u + kb * b.u + kc * c.u, ka * a.v + kb * b.v + kc * c.v, t);
            const float sr = t[0] * (ka * a.r + kb * b.r + kc * c.r);
            const float sg = t[1] * (ka * a.g + kb * b.g + kc * c.g);
            const float sb = t[2] * (ka * a.b + kb * b.b + kc * c.b);
            const float sa = t[3] * (ka * a.a + kb * b.a + kc * c.a);
            // Skipping these also keeps oa above zero for the division in mix.
            if (sa <= 0) continue;
            std::uint32_t &d = target[static_cast<std::size_t>(y) * width + x];
            const float da = static_cast<float>(d >> 24) / 255.0f;
            const float oa = sa + da * (1 - sa);
            // Source over destination with straight alpha: white at sa 0.5 over opaque black has
            // oa 1 and o 0.5, stored as 128.
            auto mix = [&](float s, int shift) {
                const float dc = static_cast<float>(d >> shift & 0xFF) / 255.0f;
                const float o = (s * sa + dc * da * (1 - sa)) / oa;
                return static_cast<std::uint32_t>(std::lround(std::clamp(o, 0.0f, 1.0f) * 255))
                       << shift;
            };
            d = mix(sr, 0) | mix(sg, 8) | mix(sb, 16) |
                static_cast<std::uint32_t>(std::lround(oa * 255)) << 24;
        }
    }
}

}  // namespace

void rasterise(const ImDrawData &dd, std::vector<std::uint32_t> &target, int width, int height) {
    target.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    const float scale = dd.FramebufferScale.x;
    const ImVec2 origin = dd.DisplayPos;
    for (int n = 0; n < dd.CmdListsCount; ++n) {
        const ImDrawList *list = dd.CmdLists[n];
        for (const ImDrawCmd &cmd : list->CmdBuffer) {
            if (cmd.UserCallback) {
                // ImDrawCallback_ResetRenderState is a marker value and not a real function, so
                // calling it would crash.
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState)
                    cmd.UserCallback(list, &cmd);
                continue;
            }
            // Left and top round down, right and bottom round up, so partly covered pixels stay
            // in.
            const int clip[4] = {
                std::max(0, static_cast<int>((cmd.ClipRect.x - origin.x) * scale)),
                std::max(0, static_cast<int>((cmd.ClipRect.y - origin.y) * scale)),
                std::min(width, static_cast<int>(std::ceil((cmd.ClipRect.z - origin.x) * scale))),
                std::min(height, static_cast<int>(std::ceil((cmd.ClipRect.w - origin.y) * scale)))};
            if (clip[2] <= clip[0] || clip[3] <= clip[1]) continue;
            const auto *tex = static_cast<const MenuTexture *>(cmd.GetTexID());
            const ImDrawVert *vtx = list->VtxBuffer.Data + cmd.VtxOffset;
            const ImDrawIdx *idx = list->IdxBuffer.Data + cmd.IdxOffset;
            // Indices count from VtxOffset, already added to vtx; an incomplete last triple is
            // ignored.
            for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3)
                triangle(vertexOf(vtx[idx[i]], scale, origin),
                         vertexOf(vtx[idx[i + 1]], scale, origin),
                         vertexOf(vtx[idx[i + 2]], scale, origin), tex, clip, target.data(), width);
        }
    }
}

}  // namespace vpc
