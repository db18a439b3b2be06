// SPDX-License-Identifier: GPL-3.0-or-later
// The IFF reader on small files built chunk by chunk.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "gfx_fixture.h"
#include "platform/host/options.h"
#include "platform/machine/exit.h"
#include "platform/xms/xms.h"
#include "player/graphics/iff.h"
#include "player/graphics/view.h"
#include "player/services/services.h"
#include "tools/iff/anim_build.h"
#include "tools/iff/iff_write.h"

namespace {

using tools::AppendChunk;
using tools::Bytes;
using tools::Form;

class IffReader : public GfxTest {
  protected:
    // Build 4.31 writes the debug log that these tests read.
    IffReader() {
        vpc::HostOptions o;
        o.build = 431;
        vpc::setHostOptions(o);
    }
    ~IffReader() override { vpc::setHostOptions({}); }
    void Write(const std::string &name, const Bytes &data) {
        std::ofstream out(path(name), std::ios::binary);
        out.write(reinterpret_cast<const char *>(data.data()),
                  static_cast<std::streamsize>(data.size()));
    }
    ViewPtr Read(const Bytes &data) {
        Write("t.iff", data);
        FileInfo *fi = bopen(dosPath("t.iff").c_str());
        EXPECT_NE(fi, nullptr);
        if (!fi) return nullptr;
        ViewPtr v = ReadIFF(fi);
        bclose(fi);
        return v;
    }
    std::string Log() {
        std::ifstream in(path("QVXEXEC.LOG"), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static tools::Indexed Picture(int w, int h, int planes) {
        tools::Indexed p;
        p.width = w;
        p.height = h;
        p.planes = planes;
        p.pix.assign(static_cast<std::size_t>(w) * h, 0);
        for (std::size_t i = 0; i < p.pix.size(); ++i)
            p.pix[i] = static_cast<std::uint8_t>(i % (1u << planes));
        for (int i = 0; i < (1 << planes); ++i)
            p.palette.push_back(static_cast<std::uint32_t>(i * 0x010203));
        return p;
    }
    static Bytes Bmhd(int w, int h, int planes, std::size_t extra = 0) {
        tools::IlbmOptions o;
        o.compress = false;
        Bytes b = tools::BmhdChunkData(Picture(w, h, planes), o);
        b.resize(b.size() + extra, 0);
        return b;
    }
    static Bytes Body(int w, int h, int planes) {
        tools::IlbmOptions o;
        o.compress = false;
        return tools::BodyChunkData(Picture(w, h, planes), o);
    }
    static Bytes Camg(std::uint32_t v) {
        Bytes b;
        tools::PutBe32(b, v);
        return b;
    }
    static Bytes Ilbm(int w, int h, int planes, const Bytes &before = {}) {
        Bytes c;
        AppendChunk(c, "BMHD", Bmhd(w, h, planes));
        c.insert(c.end(), before.begin(), before.end());
        AppendChunk(c, "BODY", Body(w, h, planes));
        return Form("ILBM", c);
    }
};

TEST_F(IffReader, SkipsOtherFormsAndReadsTheFirstPicture) {
    Bytes file = Form("8SVX", Bytes(10, 1));
    Bytes pic = Ilbm(320, 200, 4);
    file.insert(file.end(), pic.begin(), pic.end());
    ViewPtr v = Read(file);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->AnimType, 0);
    EXPECT_EQ(v->XMSHandle, 0);
    EXPECT_EQ(v->DataPos, 0);
    EXPECT_EQ(v->DataLen, 320 * 200 * 4 / 8);
    EXPECT_EQ(v->ViewMode, 0);
    DisposeView(v);
}

TEST_F(IffReader, ACatIsSkippedWhole) {
    Bytes cat;
    Bytes inner = Bytes{'I', 'L', 'B', 'M'};
    Bytes pic = Ilbm(320, 200, 2);
    inner.insert(inner.end(), pic.begin(), pic.end());
    AppendChunk(cat, "CAT ", inner);
    EXPECT_EQ(Read(cat), nullptr);
    EXPECT_NE(Log().find("File Error - dumping NewView\n\r"), std::string::npos);
}

TEST_F(IffReader, ALongerBmhdIsReadAndItsExtraSkipped) {
    Bytes c;
    AppendChunk(c, "BMHD", Bmhd(320, 200, 3, 1));
    AppendChunk(c, "BODY", Body(320, 200, 3));
    ViewPtr v = Read(Form("ILBM", c));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->NumPlanes, 3);
    DisposeView(v);
}

TEST_F(IffReader, ChoosesTheModeFromSizeDepthAndHam) {
    struct Case {
        int w, h, planes;
        bool camg;
        std::uint32_t modes;
        int wantMode;  // -1: no view
        int origY, palSize;
    } cases[] = {
        {320, 200, 6, false, 0, 4, 200, 64},  // six planes without CAMG are HAM
        {320, 200, 6, true, 0, 0, 200, 64},   // CAMG without the HAM bit
        {320, 200, 6, true, 0x800, 4, 200, 64}, {320, 256, 5, true, 0, 0, 256, 32},
        {320, 200, 4, true, 0, 0, 200, 16},  // never entry 6
        {320, 400, 6, false, 0, 5, 400, 64},    {640, 200, 4, true, 0, 2, 200, 16},
        {640, 400, 1, true, 0, 3, 400, 2},      {640, 200, 5, true, 0, -1, 0, 0},
        {512, 342, 1, true, 0, -1, 0, 0},
    };
    for (const Case &c : cases) {
        Bytes extra;
        if (c.camg) AppendChunk(extra, "CAMG", Camg(c.modes));
        Bytes chunks;
        AppendChunk(chunks, "BMHD", Bmhd(c.w, c.h, c.planes));
        chunks.insert(chunks.end(), extra.begin(), extra.end());
        // A small body: the mode is chosen before the body is read.
        AppendChunk(chunks, "BODY", Bytes(64, 0));
        ViewPtr v = Read(Form("ILBM", chunks));
        if (c.wantMode < 0) {
            EXPECT_EQ(v, nullptr) << c.w << "x" << c.h;
            EXPECT_NE(Log().find("Could not find ViewMode W: " + std::to_string(c.w) +
                                 " H: " + std::to_string(c.h) + "\r\n"),
                      std::string::npos);
            continue;
        }
        ASSERT_NE(v, nullptr) << c.w << "x" << c.h << "x" << c.planes;
        EXPECT_EQ(v->ViewMode, c.wantMode) << c.w << "x" << c.h << "x" << c.planes;
        EXPECT_EQ(v->OrigY, c.origY);
        EXPECT_EQ(v->PalSize, c.palSize);
        DisposeView(v);
    }
}

TEST_F(IffReader, CmapIsScaledAndAShortOneCompletedWithBlack) {
    Bytes cmap = {0, 0, 0, 255, 128, 4};
    Bytes extra;
    AppendChunk(extra, "CMAP", cmap);
    ViewPtr v = Read(Ilbm(320, 200, 4, extra));
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->Pallette, nullptr);
    const std::uint8_t want[6] = {3, 3, 3, 63, 32, 1};
    EXPECT_EQ(0, std::memcmp(v->Pallette, want, 6));
    for (int i = 6; i < 48; ++i) EXPECT_EQ(v->Pallette[i], 0) << i;
    DisposeView(v);
}

TEST_F(IffReader, RefusesABodyLargerThanTheTransferBuffer) {
    Bytes c;
    AppendChunk(c, "BMHD", Bmhd(320, 400, 8));
    AppendChunk(c, "BODY", Body(320, 400, 8));  // 128000 bytes
    EXPECT_EQ(Read(Form("ILBM", c)), nullptr);
}

TEST_F(IffReader, ABodyWithoutBmhdFails) {
    Bytes c;
    AppendChunk(c, "BODY", Bytes(100, 0));
    EXPECT_EQ(Read(Form("ILBM", c)), nullptr);
}

class IffAnim : public IffReader {
  protected:
    // An animation of `frames` delta frames after the first picture; frame
    // `noAnhd` (1-based, 0 none) has no ANHD.
    Bytes Anim(int frames, int noAnhd, int dpanFrames) {
        tools::Indexed pic = Picture(320, 200, 2);
        Bytes before;
        if (dpanFrames >= 0) {
            Bytes d;
            tools::PutBe16(d, 0);
            tools::PutBe16(d, static_cast<std::uint16_t>(dpanFrames));
            d.resize(8, 0);
            AppendChunk(before, "DPAN", d);
        }
        tools::IlbmOptions o;
        Bytes forms = Form("ILBM", tools::IlbmChunks(pic, o, before));
        for (int k = 1; k <= frames; ++k) {
            Bytes c;
            if (k != noAnhd) {
                Bytes anhd(40, 0);
                anhd[0] = 5;
                AppendChunk(c, "ANHD", anhd);
            }
            AppendChunk(c, "DLTA", tools::Method5Delta(pic, pic, 2));
            Bytes f = Form("ILBM", c);
            forms.insert(forms.end(), f.begin(), f.end());
        }
        return Form("ANIM", forms);
    }
};

TEST_F(IffAnim, CountsFramesWithAnhdOrTakesDpan) {
    ViewPtr v = Read(Anim(4, 2, -1));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->AnimType, 1);
    EXPECT_NE(v->XMSHandle, 0);
    EXPECT_EQ(v->NumAnim, 3);
    int linked = 0;
    for (AnimPtr f = v->AnFrames; f; f = f->NextFr) ++linked;
    EXPECT_EQ(linked, 3);
    // Body and all four deltas are in the block, in file order.
    std::uint32_t deltas = 0;
    for (AnimPtr f = v->AnFrames; f; f = f->NextFr) deltas += f->DltaSize;
    EXPECT_GT(v->XMSSize, static_cast<std::uint32_t>(v->DataLen) + deltas);
    DisposeView(v);

    v = Read(Anim(2, 0, 10));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->NumAnim, 10);
    DisposeView(v);
}

TEST_F(IffAnim, NoExtendedMemoryEndsTheProgram) {
    std::uint16_t largest = 0, total = 0;
    vpc::xms().query(largest, total);
    std::uint16_t h = 0;
    ASSERT_EQ(vpc::xms().allocate(largest, h), 0);
    EXPECT_THROW(Read(Anim(2, 0, -1)), vpc::ProgramExit);
}

TEST_F(IffAnim, ADamagedFrameFailsTheFile) {
    Bytes file = Anim(3, 0, -1);
    file.resize(file.size() - 30);  // the last delta is cut short
    EXPECT_EQ(Read(file), nullptr);
    std::string log = Log();
    EXPECT_NE(log.find("readiffilbm failed\n\r"), std::string::npos);
    EXPECT_NE(log.find("File Error - dumping NewView\n\r"), std::string::npos);
}

class Iff8svx : public IffReader {
  protected:
    static Bytes Vhdr(std::uint32_t oneShot, std::uint32_t repeat, std::uint16_t rate,
                      std::uint8_t comp) {
        Bytes b;
        tools::PutBe32(b, oneShot);
        tools::PutBe32(b, repeat);
        tools::PutBe32(b, 32);
        tools::PutBe16(b, rate);
        b.push_back(1);
        b.push_back(comp);
        tools::PutBe32(b, 0x10000);
        return b;
    }
    std::uint32_t ReadSample(const Bytes &data, std::uint16_t &rate, int *next = nullptr) {
        Write("s.8sv", data);
        FileInfo *fi = bopen(dosPath("s.8sv").c_str());
        EXPECT_NE(fi, nullptr);
        std::uint32_t n = ReadIFF8SVX(fi, &rate);
        std::uint8_t b = 0;
        if (next) *next = bread(fi, &b, 1) == 1 ? b : -1;
        bclose(fi);
        return n;
    }
};

TEST_F(Iff8svx, ReturnsLengthAndRateAtTheSampleData) {
    Bytes c;
    AppendChunk(c, "VHDR", Vhdr(1000, 200, 11025, 0));
    AppendChunk(c, "ANNO", Bytes{'h', 'i', '!'});
    AppendChunk(c, "BODY", Bytes(1200, 0x7B));
    std::uint16_t rate = 0;
    int next = 0;
    EXPECT_EQ(ReadSample(Form("8SVX", c), rate, &next), 1200u);
    EXPECT_EQ(rate, 11025);
    EXPECT_EQ(next, 0x7B);
}

TEST_F(Iff8svx, RefusesCompressedAndMisorderedSamples) {
    Bytes c;
    AppendChunk(c, "VHDR", Vhdr(10, 0, 8000, 1));
    AppendChunk(c, "BODY", Bytes(10, 0));
    std::uint16_t rate = 0;
    EXPECT_EQ(ReadSample(Form("8SVX", c), rate), 0u);

    Bytes d;
    AppendChunk(d, "BODY", Bytes(10, 0));
    AppendChunk(d, "VHDR", Vhdr(10, 0, 8000, 0));
    EXPECT_EQ(ReadSample(Form("8SVX", d), rate), 0u);
    EXPECT_NE(Log().find("8SVX fileerr!\n"), std::string::npos);
}

}  // namespace
