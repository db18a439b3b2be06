// SPDX-License-Identifier: GPL-3.0-or-later
// Video memory through the window: write modes, latches, masks, chain-4.
#include <array>

#include "vga_fixture.h"

namespace {

class VgaMemory : public VgaTest {
  protected:
    void SetUp() override { unchained13(); }
    void planes(std::uint32_t at, std::array<std::uint8_t, 4> v) {
        for (int p = 0; p < 4; ++p) vga().setPlaneByte(p, at, v[p]);
    }
    std::array<std::uint8_t, 4> planesAt(std::uint32_t at) {
        return {vga().planeByte(0, at), vga().planeByte(1, at), vga().planeByte(2, at),
                vga().planeByte(3, at)};
    }
};

TEST_F(VgaMemory, WriteModeZeroHonoursMapMaskAndBitMask) {
    planes(10, {0x11, 0x22, 0x33, 0x44});
    seq(0x02, 0x05);  // planes 0 and 2
    vga().writeMem(10, 0xAB);
    EXPECT_EQ(planesAt(10), (std::array<std::uint8_t, 4>{0xAB, 0x22, 0xAB, 0x44}));

    // With a bit mask the unmasked bits come from the latches, not memory.
    planes(20, {0xFF, 0xFF, 0xFF, 0xFF});
    seq(0x02, 0x0F);
    vga().readMem(20);  // latches = FF in every plane
    planes(20, {0x00, 0x00, 0x00, 0x00});
    gfx(0x08, 0x0F);
    vga().writeMem(20, 0x00);
    EXPECT_EQ(planesAt(20), (std::array<std::uint8_t, 4>{0xF0, 0xF0, 0xF0, 0xF0}));
}

TEST_F(VgaMemory, WriteModeZeroSetResetRotateAndFunctions) {
    struct Case {
        std::uint8_t setReset, enable, rotate, write, latch;
        std::array<std::uint8_t, 4> expect;
    };
    const Case cases[] = {
        {0x05, 0x0F, 0x00, 0x12, 0x00, {0xFF, 0x00, 0xFF, 0x00}},  // set/reset on all planes
        {0x01, 0x01, 0x00, 0x12, 0x00, {0xFF, 0x12, 0x12, 0x12}},  // on plane 0 only
        {0x00, 0x00, 0x04, 0x12, 0x00, {0x21, 0x21, 0x21, 0x21}},  // rotate right by 4
        {0x00, 0x00, 0x08, 0x0F, 0x3C, {0x0C, 0x0C, 0x0C, 0x0C}},  // AND with latches
        {0x00, 0x00, 0x10, 0x0F, 0x3C, {0x3F, 0x3F, 0x3F, 0x3F}},  // OR
        {0x00, 0x00, 0x18, 0x0F, 0x3C, {0x33, 0x33, 0x33, 0x33}},  // XOR
    };
    for (const Case &c : cases) {
        planes(0, {c.latch, c.latch, c.latch, c.latch});
        vga().readMem(0);
        gfx(0x00, c.setReset);
        gfx(0x01, c.enable);
        gfx(0x03, c.rotate);
        vga().writeMem(0, c.write);
        EXPECT_EQ(planesAt(0), c.expect)
            << "set/reset " << int(c.setReset) << " rotate " << int(c.rotate);
    }
}

TEST_F(VgaMemory, WriteModeOneStoresTheLatchesInFourPlanes) {
    // A latched copy: one read and one write move all four planes.
    for (std::uint32_t a = 0; a < 8; ++a)
        planes(a,
               {std::uint8_t(a), std::uint8_t(a + 10), std::uint8_t(a + 20), std::uint8_t(a + 30)});
    gfx(0x05, 0x41);
    for (std::uint32_t a = 0; a < 8; ++a) vga().writeMem(0x4000 + a, vga().readMem(a));
    for (std::uint32_t a = 0; a < 8; ++a) EXPECT_EQ(planesAt(0x4000 + a), planesAt(a));
    // The map mask still limits the planes written.
    seq(0x02, 0x02);
    planes(0x5000, {0, 0, 0, 0});
    vga().readMem(3);
    vga().writeMem(0x5000, 0);
    EXPECT_EQ(planesAt(0x5000), (std::array<std::uint8_t, 4>{0, 13, 0, 0}));
}

TEST_F(VgaMemory, WriteModeTwoSpreadsTheColourOverThePlanes) {
    planes(40, {0x00, 0xFF, 0x00, 0xFF});
    vga().readMem(40);
    gfx(0x05, 0x02);
    gfx(0x08, 0x81);  // two pixels: the leftmost and the rightmost
    vga().writeMem(40, 0x05);
    EXPECT_EQ(planesAt(40), (std::array<std::uint8_t, 4>{0x81, 0x7E, 0x81, 0x7E}));
}

TEST_F(VgaMemory, WriteModeThreeMasksWithTheCpuByte) {
    planes(50, {0, 0, 0, 0});
    vga().readMem(50);
    gfx(0x05, 0x03);
    gfx(0x00, 0x09);
    vga().writeMem(50, 0xF0);
    EXPECT_EQ(planesAt(50), (std::array<std::uint8_t, 4>{0xF0, 0x00, 0x00, 0xF0}));
}

TEST_F(VgaMemory, ReadModesAndReadMap) {
    planes(60, {0x0F, 0x33, 0x55, 0xFF});
    gfx(0x04, 0x02);
    EXPECT_EQ(vga().readMem(60), 0x55);
    // Colour compare: pixels whose colour is 0b1001 (planes 0 and 3 set, 1 and 2 clear).
    gfx(0x05, 0x08);
    gfx(0x02, 0x09);
    gfx(0x07, 0x0F);
    EXPECT_EQ(vga().readMem(60), static_cast<std::uint8_t>(0x0F & ~0x33 & ~0x55 & 0xFF));
    gfx(0x07, 0x01);  // only plane 0 counts
    EXPECT_EQ(vga().readMem(60), 0x0F);
}

TEST_F(VgaMemory, ChainFourAddressesAPlaneByTheLowBits) {
    vpc::biosSetVideoMode(0x13);
    for (std::uint32_t a = 0; a < 8; ++a) vga().writeMem(100 + a, static_cast<std::uint8_t>(a + 1));
    EXPECT_EQ(vga().planeByte(0, 100), 1);
    EXPECT_EQ(vga().planeByte(1, 100), 2);
    EXPECT_EQ(vga().planeByte(3, 100), 4);
    EXPECT_EQ(vga().planeByte(0, 104), 5);
    EXPECT_EQ(vga().readMem(102), 3);
    EXPECT_EQ(vga().readMem(107), 8);
}

TEST_F(VgaMemory, BulkFormsMatchBytewiseAccess) {
    std::vector<std::uint8_t> data(300);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    seq(0x02, 0x06);
    vga().writeMemBlock(0xFFF0, data);  // wraps at the end of the window
    EXPECT_EQ(vga().planeByte(1, 0xFFF0), data[0]);
    EXPECT_EQ(vga().planeByte(2, 0x0000), data[16]);
    EXPECT_EQ(vga().planeByte(0, 0x0000), 0);
    gfx(0x08, 0x0F);  // slow path
    vga().fillMem(0x200, 4, 0xFF);
    EXPECT_EQ(vga().planeByte(1, 0x203), 0x0F);
    std::vector<std::uint8_t> back(16);
    gfx(0x04, 0x01);
    vga().readMemBlock(0xFFF0, back);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin()));
}

TEST_F(VgaMemory, BulkRowsMatchPlaneByPlaneWrites) {
    // The bulk rows against four map-mask writes of its planes, in the plain
    // write state and in states that need the full write path.
    struct Case {
        const char *what;
        std::uint8_t gfxIndex, gfxValue;
        std::uint32_t at;
        std::size_t pixels;
    };
    const Case cases[] = {
        {"plain", 0x08, 0xFF, 0x0100, 320},
        {"wraps at the window's end", 0x08, 0xFF, 0xFFE0, 320},
        {"bit mask", 0x08, 0x3C, 0x0100, 320},
        {"write mode 2", 0x05, 0x02, 0x0100, 320},
        {"not whole cells", 0x08, 0xFF, 0x0100, 318},
    };
    std::vector<std::uint8_t> px(320);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i * 37 + 5);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto reset = [&] {
            for (std::uint32_t a = 0; a < 0x10000; a += 1)
                planes(a, {static_cast<std::uint8_t>(a), 0x11, 0x22,
                           static_cast<std::uint8_t>(a >> 8)});
        };
        gfx(c.gfxIndex, c.gfxValue);
        const std::span<const std::uint8_t> row(px.data(), c.pixels);
        reset();
        vga().readMem(0x0100);  // latches for the modes that use them
        for (int k = 0; k < 4; ++k) {
            seq(0x02, static_cast<std::uint8_t>(1 << k));
            std::vector<std::uint8_t> plane;
            for (std::size_t i = static_cast<std::size_t>(k); i < row.size(); i += 4)
                plane.push_back(row[i]);
            vga().writeMemBlock(c.at, plane);
        }
        std::vector<std::array<std::uint8_t, 4>> want;
        for (std::uint32_t a = 0; a < 0x10000; ++a) want.push_back(planesAt(a));
        reset();
        vga().readMem(0x0100);
        seq(0x02, 0x05);
        vga().writePixelsUnchained(c.at, row);
        EXPECT_EQ(vga().seqReg(0x02), 0x05) << "map mask unchanged";
        for (std::uint32_t a = 0; a < 0x10000; ++a)
            ASSERT_EQ(planesAt(a), want[a]) << "address " << a;
        // The same planes as separate rows, all four and with one left out.
        if (c.pixels % 4 == 0) {
            std::vector<std::uint8_t> split[4];
            for (std::size_t i = 0; i < row.size(); ++i) split[i % 4].push_back(row[i]);
            for (int skip : {-1, 2}) {
                reset();
                vga().readMem(0x0100);
                for (int k = 0; k < 4; ++k) {
                    if (k == skip) continue;
                    seq(0x02, static_cast<std::uint8_t>(1 << k));
                    vga().writeMemBlock(c.at, split[k]);
                }
                for (std::uint32_t a = 0; a < 0x10000; ++a) want[a] = planesAt(a);
                reset();
                vga().readMem(0x0100);
                seq(0x02, 0x05);
                const std::uint8_t *rows[4];
                for (int k = 0; k < 4; ++k) rows[k] = k == skip ? nullptr : split[k].data();
                vga().writePlanes(c.at, rows, split[0].size());
                EXPECT_EQ(vga().seqReg(0x02), 0x05);
                for (std::uint32_t a = 0; a < 0x10000; ++a)
                    ASSERT_EQ(planesAt(a), want[a]) << "planes, address " << a << " skip " << skip;
            }
        }
        gfx(c.gfxIndex, c.gfxIndex == 0x08 ? 0xFF : 0x00);
    }
}

TEST_F(VgaMemory, ReadWriteIsAReadThenAWrite) {
    // Write mode 2 as animations use it, with a function (the full path),
    // and write mode 0: the same cells and latches either way.
    struct Case {
        const char *what;
        std::uint8_t mode, rotate, bitMask;
    };
    const Case cases[] = {
        {"write mode 2", 0x02, 0x00, 0x10},
        {"write mode 2, XOR", 0x02, 0x18, 0x81},
        {"write mode 0", 0x00, 0x00, 0xFF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        gfx(0x05, c.mode);
        gfx(0x03, c.rotate);
        gfx(0x08, c.bitMask);
        std::vector<std::array<std::uint8_t, 4>> want;
        std::vector<std::uint32_t> latches;
        for (int pass = 0; pass < 2; ++pass) {
            for (std::uint32_t a = 0; a < 64; ++a)
                planes(a, {static_cast<std::uint8_t>(a * 3), static_cast<std::uint8_t>(a ^ 0x5A),
                           0x0F, static_cast<std::uint8_t>(0xF0 - a)});
            for (std::uint32_t a = 0; a < 64; ++a) {
                const auto v = static_cast<std::uint8_t>(a * 11);
                if (pass == 0) {
                    vga().readMem(a);
                    vga().writeMem(a, v);
                    latches.push_back(vga().latches());
                } else {
                    vga().readWriteMem(a, v);
                    ASSERT_EQ(vga().latches(), latches[a]) << a;
                }
            }
            for (std::uint32_t a = 0; a < 64; ++a) {
                if (pass == 0)
                    want.push_back(planesAt(a));
                else
                    ASSERT_EQ(planesAt(a), want[a]) << a;
            }
        }
    }
    gfx(0x05, 0x00);
    gfx(0x03, 0x00);
    gfx(0x08, 0xFF);
}

TEST_F(VgaMemory, WriteCostChargesVirtualTime) {
    vga().setWriteCost(100);
    const vpc::Nanos before = machine.now();
    vga().fillMem(0, 64000, 1);
    EXPECT_EQ(machine.now() - before, 6'400'000);
}

}  // namespace
