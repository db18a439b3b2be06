// SPDX-License-Identifier: GPL-3.0-or-later
// Memory running out at each allocation point of loading a picture or an
// animation, in conventional memory and in XMS: the load fails cleanly or
// the program ends with its message, and whatever was taken is given back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/host/headless/headless_host.h"
#include "platform/machine/exit.h"
#include "platform/machine/machine.h"
#include "platform/machine/memory_arena.h"
#include "platform/xms/xms.h"
#include "player/graphics/iff.h"
#include "player/graphics/view.h"
#include "player/services/services.h"
#include "player/startup/startup.h"
#include "tools/iff/anim_build.h"
#include "tools/iff/iff_write.h"
#include "tools/iff/render.h"

namespace {

tools::RgbImage Pattern(int w, int h, int shift) {
    tools::RgbImage img;
    img.width = w;
    img.height = h;
    img.rgb.resize(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t *p = &img.rgb[3 * (static_cast<std::size_t>(y) * w + x)];
            int i = ((x + shift) / 8 + y / 8) % 16;
            p[0] = static_cast<std::uint8_t>(i * 16);
            p[1] = static_cast<std::uint8_t>(255 - i * 16);
            p[2] = static_cast<std::uint8_t>(i * 5);
        }
    return img;
}

class MemoryFaults : public ::testing::Test {
  protected:
    MemoryFaults() : machine_(host_) {
        vpc::setCurrentMachine(&machine_);
        dir_ = std::filesystem::temp_directory_path() /
               ("qvx_faults_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        vpc::dos().mount('C', {dir_}, "");
        tools::PrepareDisplay();
    }
    ~MemoryFaults() override {
        vpc::setCurrentMachine(nullptr);
        std::filesystem::remove_all(dir_);
    }
    void put(const std::string &name, const std::vector<std::uint8_t> &bytes) {
        std::ofstream(dir_ / name, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    struct Levels {
        std::uint32_t arenaFree;
        std::size_t blocks;
        std::uint32_t xmsFree;
        int xmsHandles;
        int files;
        bool operator==(const Levels &) const = default;
        friend std::ostream &operator<<(std::ostream &o, const Levels &l) {
            return o << "arena " << l.arenaFree << " paragraphs free in " << l.blocks
                     << " blocks, XMS " << l.xmsFree << " KB free in " << l.xmsHandles
                     << " handles, " << l.files << " files open";
        }
    };
    static Levels now() {
        auto &m = vpc::pc().memory();
        return {m.totalFree(), m.blocksInUse(), vpc::xms().freeKB(), vpc::xms().handlesInUse(),
                vpc::dos().openHandles()};
    }

    // Fails allocation k = 1, 2, ... of `load` (through `arm`) until a load
    // runs with no failure left to fire. `load` returns what it made (or
    // null) and `dispose` frees it. Every failed load leaves the levels as
    // they were; a program that ended must have said why.
    void sweep(const std::function<void(int)> &arm, const std::function<void *()> &load,
               const std::function<void(void *)> &dispose, const std::function<bool()> &pending,
               bool mustAllocate) {
        int k = 1;
        for (; k < 500; ++k) {
            SCOPED_TRACE("allocation " + std::to_string(k));
            Levels before = now();
            std::size_t said = vpc::pc().console().output().size();
            arm(k);
            void *made = nullptr;
            bool ended = false;
            try {
                made = load();
            } catch (const vpc::ProgramExit &) {
                ended = true;
            }
            bool fired = !pending();
            arm(0);
            if (ended) {
                EXPECT_GT(vpc::pc().console().output().size(), said) << "ended without a message";
                break;
            }
            if (made) dispose(made);
            EXPECT_EQ(now(), before);
            if (!fired) break;
        }
        if (mustAllocate) {
            EXPECT_GT(k, 1) << "the load allocated nothing";
        }
        EXPECT_LT(k, 500);
    }

    void *loadIff(const char *name) {
        FileInfo *fi = bopen(name);
        if (!fi) return nullptr;
        ViewPtr v = ReadIFF(fi);
        bclose(fi);
        return v;
    }

    void sweepBoth(const std::function<void *()> &load,
                   const std::function<void(void *)> &dispose) {
        auto &arena = vpc::pc().memory();
        {
            SCOPED_TRACE("conventional memory");
            sweep([&](int k) { arena.failAllocationNumber(k); }, load, dispose,
                  [&] { return arena.failurePending(); }, true);
        }
        {
            SCOPED_TRACE("XMS");
            sweep([&](int k) { vpc::xms().failAllocationNumber(k); }, load, dispose,
                  [&] { return vpc::xms().failurePending(); }, false);
        }
    }

    vpc::HeadlessHost host_;
    vpc::Machine machine_;
    std::filesystem::path dir_;
};

TEST_F(MemoryFaults, PictureLoadingGivesBackWhatItTook) {
    tools::IlbmOptions io;
    io.planes = 4;
    tools::Indexed pic;
    std::string err;
    ASSERT_TRUE(tools::Quantise(Pattern(320, 200, 0), io, pic, err)) << err;
    put("P.IFF", tools::EncodeIlbm(pic, io));
    sweepBoth([this] { return loadIff("C:\\P.IFF"); },
              [](void *v) { DisposeView(static_cast<ViewPtr>(v)); });
}

TEST_F(MemoryFaults, AnimationLoadingGivesBackWhatItTook) {
    tools::AnimOptions ao;
    ao.ilbm.planes = 4;
    std::vector<tools::RgbImage> frames;
    for (int k = 0; k < 4; ++k) frames.push_back(Pattern(320, 200, k * 8));
    tools::Bytes anim;
    std::string err;
    ASSERT_TRUE(tools::BuildAnim(frames, ao, anim, err)) << err;
    put("A.ANM", anim);
    sweepBoth([this] { return loadIff("C:\\A.ANM"); },
              [](void *v) { DisposeView(static_cast<ViewPtr>(v)); });
}

}  // namespace
