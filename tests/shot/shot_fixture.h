// SPDX-License-Identifier: GPL-3.0-or-later
// A machine with a headless host, a C: drive on a fresh temporary folder and
// build 4.31 (so the debug log is written), plus shot files made from source.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/options.h"
#include "platform/machine/machine.h"
#include "player/graphics/private/graphics_state.h"
#include "player/graphics/view.h"
#include "player/services/localise.h"
#include "player/services/services.h"
#include "player/shot/avenues.h"
#include "player/shot/private/shot_state.h"
#include "player/shot/scores.h"
#include "player/shot/shot_reader.h"
#include "player/startup/private/startup_state.h"
#include "player/startup/startup.h"
#include "support/scratch.h"
#include "tools/shot/shot_source.h"

namespace shottest {

class ShotFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = testsupport::FreshTestFolder("qvx-shot");
        std::filesystem::create_directories(root_ / "c");
        vpc::HostOptions o;
        o.build = 431;
        vpc::setHostOptions(o);
        machine_ = std::make_unique<vpc::Machine>(host_);
        vpc::setCurrentMachine(machine_.get());
        vpc::dos().mount('C', {root_ / "c"}, "HARDDISK");
        vpc::dos().setCurrentDrive('C');
        // Names are opened as they are, on the current drive C:.
        TheStartup().DataDrive = 0;
        TheStartup().DataPath[0] = 0;
        ResetLocalisation();
        ShotReset();  // no shot, an empty stack and score store
    }
    void TearDown() override {
        ShotReset();  // what the engine pointed at lived in this test's memory
        vpc::setCurrentMachine(nullptr);
        machine_.reset();
        vpc::setHostOptions(vpc::HostOptions{});
        std::filesystem::remove_all(root_);
    }

    static std::vector<std::uint8_t> compile(const std::string &source) {
        std::vector<std::uint8_t> out;
        std::string error;
        EXPECT_TRUE(qvxtool::CompileShotSource("test.txt", source, out, error)) << error;
        return out;
    }
    // Reads a shot from an exact-size copy, so a read past the end is a fault
    // the sanitizers see.
    static Shot *read(const std::vector<std::uint8_t> &bytes, std::size_t size = SIZE_MAX) {
        size = std::min(size, bytes.size());
        auto copy = std::make_unique<std::uint8_t[]>(size ? size : 1);
        std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size), copy.get());
        return ReadShotImage("TEST.SHT", copy.get(), size);
    }

    void put(const std::string &rel, const std::string &bytes) {
        auto p = root_ / "c" / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    void putBytes(const std::string &rel, const std::vector<std::uint8_t> &bytes) {
        put(rel, std::string(bytes.begin(), bytes.end()));
    }
    std::string get(const std::string &rel) {
        std::ifstream in(root_ / "c" / rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string log() { return get("QVXEXEC.LOG"); }

    std::filesystem::path root_;
    vpc::HeadlessHost host_;
    std::unique_ptr<vpc::Machine> machine_;
};

// A running shot made from source (nothing on screen), a view showing a
// chosen frame and a draw that returns t - 1 for a chosen t.
class RunningShotFixture : public ShotFixture {
  protected:
    void SetUp() override {
        ShotFixture::SetUp();
        std::memset(&view_, 0, sizeof view_);
        view_.currFrNum = 1;
        TheGraphics().CurrentView = &view_;
        draw_ = 1;
        TheShotState().AvenueRandom = [](std::uint16_t n) -> std::uint16_t {
            lastTotal_ = n;
            return static_cast<std::uint16_t>(draw_ - 1);
        };
    }
    void TearDown() override {
        TheShotState().AvenueRandom = Random;
        FreeShot(TheShotState().CurrentShot);
        TheGraphics().CurrentView = nullptr;
        ShotFixture::TearDown();
    }
    void run(const std::string &source, const char *name = "HERE.SHT") {
        FreeShot(TheShotState().CurrentShot);
        TheShotState().CurrentShot =
            read(compile("backdrop { file \"A.LBM\" } input { mode pointer }\n" + source));
        ASSERT_NE(TheShotState().CurrentShot, nullptr);
        std::strcpy(TheShotState().CurrentShot->Name, name);
    }
    EventList *event(int n) {
        EventList *e = TheShotState().CurrentShot->Events;
        while (n-- && e) e = e->NextEv;
        return e;
    }
    AveList *avenue(EventList *e, int n) {
        AveList *a = e->Avenues;
        while (n-- && a) a = a->NextAv;
        return a;
    }
    // The shots ExecuteShot was asked for, from the debug log.
    std::vector<std::string> shotsAsked() {
        std::vector<std::string> names;
        std::string l = log();
        for (std::size_t p = 0; (p = l.find("Shot = ", p)) != std::string::npos; p += 7)
            names.push_back(l.substr(p + 7, l.find('\n', p) - p - 7));
        return names;
    }

    ViewRec view_;
    static inline int draw_ = 1;
    static inline int lastTotal_ = 0;
};

}  // namespace shottest
