// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/graphics/video_bios.h"

#include <span>

#include "platform/machine/machine.h"
#include "platform/vga/reelmagic.h"
#include "platform/vga/vga_bios.h"

std::uint8_t Int10GetMode() {
    return vpc::biosGetVideoMode().mode;
}
void Int10SetMode(std::uint8_t al) {
    vpc::biosSetVideoMode(al);
}
void Int10ShowPage0() {
    vpc::biosSetActivePage(0);
}
void Int10SetDacBlock(int first, int count, const std::uint8_t *rgb) {
    vpc::biosSetDacBlock(static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(count),
                         std::span<const std::uint8_t>(rgb, static_cast<std::size_t>(3 * count)));
}
void Int10SetDac(int entry, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    vpc::biosSetDacRegister(static_cast<std::uint16_t>(entry), r, g, b);
}
void Int10SetAttrRegs(const std::uint8_t *table17) {
    vpc::biosSetAllPaletteRegisters(std::span<const std::uint8_t, 17>(table17, 17));
}
void Int10SetOverscan(std::uint8_t colour) {
    vpc::biosSetOverscan(colour);
}
void Int10DefaultPaletteLoading(bool on) {
    vpc::biosDefaultPaletteLoading(on);
}
std::uint16_t Int10DisplayCombination() {
    vpc::DisplayCombination d = vpc::biosDisplayCombination();
    return static_cast<std::uint16_t>(d.al << 8 | d.active);
}
std::uint16_t Int2FReelMagic(std::uint16_t ax, std::uint16_t bx) {
    return vpc::reelMagicMultiplex(ax, bx);
}
