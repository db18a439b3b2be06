// SPDX-License-Identifier: GPL-3.0-or-later
// A small rasteriser of Dear ImGui's triangle lists into an RGBA picture: the
// page's menu is drawn with it, without a GPU, the same on every browser.
#pragma once

#include <cstdint>
#include <vector>

struct ImDrawData;

namespace vpc {

// An RGBA texture (bytes R, G, B, A) as the rasteriser samples it; ImGui's
// texture IDs are pointers to these (null: plain white).
struct MenuTexture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

// Draws ImGui's lists into `target` (width x height, R, G, B, A bytes in
// memory, straight alpha), which starts transparent. Texels are taken
// nearest; triangles sharing an edge share no pixel.
void rasterise(const ImDrawData &dd, std::vector<std::uint32_t> &target, int width, int height);

}  // namespace vpc
