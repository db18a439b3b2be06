// SPDX-License-Identifier: GPL-3.0-or-later
// The page's rasteriser of ImGui's lists, run natively: blending, clipping,
// shared edges and texture lookups, pixel for pixel.
#include "platform/host/web/menu_raster.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>

namespace vpc {
namespace {

constexpr int kSize = 48;

// One ImGui frame of kSize x kSize pixels with `draw` on its background list.
std::vector<std::uint32_t> frame(const std::function<void(ImDrawList &)> &draw) {
    ImGuiContext *context = ImGui::CreateContext();
    ImGuiIO &io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(kSize, kSize);
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    unsigned char *rgba = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&rgba, &w, &h);
    io.Fonts->SetTexID(nullptr);  // the atlas's white texel: plain white
    ImGui::NewFrame();
    draw(*ImGui::GetBackgroundDrawList());
    ImGui::Render();
    std::vector<std::uint32_t> out;
    rasterise(*ImGui::GetDrawData(), out, kSize, kSize);
    ImGui::DestroyContext(context);
    return out;
}

std::uint32_t at(const std::vector<std::uint32_t> &p, int x, int y) {
    return p[static_cast<std::size_t>(y) * kSize + x];
}

TEST(MenuRaster, BlendsEachPixelOfAClippedRectangleOnce) {
    // Two half-transparent red rectangles, the second over the first where
    // they meet, the first cut by a clip rectangle at x = 24.
    const auto p = frame([](ImDrawList &dl) {
        dl.PushClipRect(ImVec2(0, 0), ImVec2(24, kSize));
        dl.AddRectFilled(ImVec2(8, 8), ImVec2(40, 40), IM_COL32(255, 0, 0, 128));
        dl.PopClipRect();
        dl.AddRectFilled(ImVec2(16, 16), ImVec2(32, 24), IM_COL32(0, 0, 255, 255));
    });
    int inside = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const bool blue = x >= 16 && x < 32 && y >= 16 && y < 24;
            const bool red = x >= 8 && x < 24 && y >= 8 && y < 40;
            // Bytes R, G, B, A: straight alpha, the diagonal of each
            // rectangle's two triangles drawn once.
            const std::uint32_t want = blue ? 0xFFFF0000u : red ? 0x800000FFu : 0;
            ASSERT_EQ(at(p, x, y), want) << "at " << x << ", " << y;
            inside += red || blue;
        }
    EXPECT_EQ(inside, 16 * 32 + 8 * 8);
}

TEST(MenuRaster, TakesTheNearestTexelAndTintsIt) {
    // A 2 x 2 texture over 16 x 16 pixels: each quarter is one texel, times
    // the vertices' colour.
    MenuTexture t{2, 2, {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0x80FFFFFFu}};
    const auto p = frame([&](ImDrawList &dl) {
        dl.AddImage(&t, ImVec2(8, 8), ImVec2(24, 24), ImVec2(0, 0), ImVec2(1, 1),
                    IM_COL32(255, 255, 255, 255));
        dl.AddImage(&t, ImVec2(32, 8), ImVec2(40, 16), ImVec2(0, 0), ImVec2(0.5f, 0.5f),
                    IM_COL32(255, 0, 255, 255));
    });
    EXPECT_EQ(at(p, 8, 8), 0xFF0000FFu);
    EXPECT_EQ(at(p, 23, 15), 0xFF00FF00u);
    EXPECT_EQ(at(p, 15, 16), 0xFFFF0000u);
    EXPECT_EQ(at(p, 23, 23), 0x80FFFFFFu);
    EXPECT_EQ(at(p, 7, 8), 0u);
    EXPECT_EQ(at(p, 24, 8), 0u);
    // The red texel alone, its red and blue kept.
    EXPECT_EQ(at(p, 32, 8), 0xFF0000FFu);
    EXPECT_EQ(at(p, 39, 15), 0xFF0000FFu);
    EXPECT_EQ(at(p, 36, 16), 0u);
}

}  // namespace
}  // namespace vpc
