// SPDX-License-Identifier: GPL-3.0-or-later
// Every writer of a state file through its temporary name: whatever lies at
// that name (a link planted there, a file a killed run left) is never
// written through, and the file ends up whole and of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/host/menu/save_file.h"
#include "platform/host/menu/settings.h"
#include "platform/host/png.h"
#include "platform/machine/atomic_file.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;
using namespace vpc;

std::string Read(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(PlantedLinks, NoWriterWritesThroughItsTemporaryName) {
    const fs::path dir = testsupport::FreshTestFolder("qvx-planted");
    const std::vector<std::uint32_t> pixels(4 * 3, 0x336699);
    struct Case {
        const char *what, *file;
        std::function<bool(const fs::path &)> write;
    };
    const Case cases[] = {
        {"a save", "slot1.qvs",
         [](const fs::path &p) {
             SaveFile f;
             f.name = "x";
             f.state = {1, 2, 3};
             std::string e;
             return writeSaveFile(p, f, e);
         }},
        {"the settings", "qvx.ini",
         [](const fs::path &p) {
             std::string e;
             return writeSettings(p, Settings{}, e);
         }},
        {"a screenshot", "qvx-0001.png",
         [&](const fs::path &p) {
             return writePng(p.string(), FrameView{4, 3, pixels});
         }},
        {"any file", "any.bin",
         [](const fs::path &p) { return writeFileAtomically(p, std::string_view("new")) == 0; }},
    };
    for (const Case &c : cases) {
        for (const bool dangling : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (dangling ? ", a dangling link" : ", a link"));
            const fs::path victim = dir / "victim", target = dir / c.file;
            fs::remove(victim);
            if (!dangling) std::ofstream(victim) << "keep me";
            fs::remove(target.string() + ".tmp");
            fs::create_symlink(victim, target.string() + ".tmp");
            ASSERT_TRUE(c.write(target));
            EXPECT_EQ(fs::exists(victim), !dangling);
            if (!dangling) {
                EXPECT_EQ(Read(victim), "keep me");
            }
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
            EXPECT_FALSE(fs::exists(fs::symlink_status(target.string() + ".tmp")));
        }
    }
    // A numbered name (a screenshot's, a recording's) is claimed only where
    // nothing is, not even a dangling link, whose target stays unmade.
    fs::create_symlink(dir / "elsewhere.mkv", dir / "qvx-0001.mkv");
    EXPECT_EQ(createNewFile(dir / "qvx-0001.mkv"), EEXIST);
    EXPECT_FALSE(fs::exists(dir / "elsewhere.mkv"));
    EXPECT_EQ(createNewFile(dir / "qvx-0002.mkv"), 0);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "qvx-0002.mkv")));
    // A temporary a killed run left is replaced, never appended to.
    std::ofstream(dir / "left.txt.tmp") << "half a file from before";
    ASSERT_EQ(writeFileAtomically(dir / "left.txt", std::string_view("whole")), 0);
    EXPECT_EQ(Read(dir / "left.txt"), "whole");
    // A folder at the temporary name is not removed: the write fails and says so.
    fs::create_directory(dir / "stuck.txt.tmp");
    EXPECT_EQ(writeFileAtomically(dir / "stuck.txt", std::string_view("x")), EISDIR);
    EXPECT_EQ(writeError(dir / "stuck.txt", EISDIR),
              "cannot write " + (dir / "stuck.txt").string() + ": Is a directory");
    fs::remove_all(dir);
}

}  // namespace
