// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/services/localise.h"

#include <cstring>

#include "player/services/private/localise_state.h"
#include "player/services/services.h"
#include "player/startup/private/startup_state.h"
#include "player/startup/startup.h"
#include "startup_fixture.h"
#include "support/scratch_machine.h"

namespace startup_test {
namespace {

void setData(char drive, const char *path) {
    ResetLocalisation();
    TheStartup().DataDrive = drive;
    std::strcpy(TheStartup().DataPath, path);
}

TEST(Localise, Names) {
    testsupport::ScratchMachine machine;
    struct Case {
        char drive;
        const char *path;
        std::vector<std::string> aliases;
        const char *name;
        const char *expected;
    } cases[] = {
        {'D', "TORVA1/", {}, "START.SHT", "D:\\TORVA1\\START.SHT"},
        {'D', "TORVA1/", {}, "pics/sub\\x.iff", "D:\\TORVA1\\pics\\sub\\x.iff"},
        {'D', "TORVA1/", {"TORVA=TORVA2/"}, "TORVA:NEXT.SHT", "D:\\TORVA1\\TORVA2\\NEXT.SHT"},
        {'D', "TORVA1/", {"TORVA=TORVA2/"}, "torva:NEXT.SHT", "D:\\TORVA1\\TORVA2\\NEXT.SHT"},
        {'D', "TORVA1/", {"Torva=TORVA2/"}, "TORVA:NEXT.SHT", "D:\\TORVA1\\TORVA2\\NEXT.SHT"},
        {'D',
         "",
         {},
         "C:OTHER.SHT",
         "D:\\OTHER.SHT"},  // a drive prefix without an alias is dropped
        {'D', "", {"C=SAVES/"}, "C:OTHER.SHT", "D:\\SAVES\\OTHER.SHT"},
        {'D', "TORVA1/", {}, "", ""},
        {0, "", {}, "A/B.SHT", "A\\B.SHT"},
        {'D',
         "",
         {"A=1/", "B=2/", "C=3/", "D=4/", "E=5/", "F=6/", "G=7/", "H=8/", "I=9/"},
         "I:X",
         "D:\\X"},
        {'D',
         "",
         {"A=1/", "B=2/", "C=3/", "D=4/", "E=5/", "F=6/", "G=7/", "H=8/", "I=9/"},
         "H:X",
         "D:\\8\\X"},
        {'D', "", {"noequals"}, "noequals:X", "D:\\X"},
    };
    for (const Case &c : cases) {
        setData(c.drive, c.path);
        for (auto &a : c.aliases) AddPathAlias(a.c_str());
        EXPECT_STREQ(LocaliseFN(c.name), c.expected) << c.name;
    }
}

TEST(Localise, LongNamesAndAliasesAreCut) {
    testsupport::ScratchMachine machine;
    setData('D', "TORVA1/");
    std::string longAlias(40, 'A'), longTo(40, 'T');
    AddPathAlias((longAlias + "=" + longTo).c_str());
    EXPECT_EQ(std::strlen(TheLocalisation().FromAlias[0]), 31u);
    EXPECT_EQ(std::strlen(TheLocalisation().ToAlias[0]), 31u);
    std::string longName(300, 'x');
    const char *r = LocaliseFN(longName.c_str());
    EXPECT_EQ(std::strlen(r), 127u);
    // The result may be handed back in: it is copied before the buffer is rebuilt.
    setData('D', "");
    LocaliseFN("A/B");
    EXPECT_STREQ(LocaliseFN(TheLocalisation().newFN), "D:\\\\A\\B");
}

TEST_F(PlayerRun, MapFileFromTheCommandLine) {
    put("c/NAMES.MAP", "START.SHT=TORVA:OTHER.SHT\nx.iff=y.iff\r\n");
    run({"-m", "NAMES.MAP", "-P", "TORVA1/"});
    ASSERT_STREQ(TheLocalisation().MapFromName[0], "START.SHT");
    EXPECT_STREQ(MapFN("start.sht"), "TORVA:OTHER.SHT");
    EXPECT_STREQ(MapFN("X.IFF"), "y.iff");
    EXPECT_EQ(MapFN("none"), nullptr);
    TheStartup().DataDrive = 'D';
    TheStartup().DataPath[0] = 0;
    AddPathAlias("TORVA=D:/TORVA2/");
    EXPECT_STREQ(LocaliseFN("START.SHT"),
                 "D:\\TORVA2\\OTHER.SHT");  // no data drive or directory put in front

    put("c/BAD.MAP", "A=B\nno line end=");
    run({"-m", "BAD.MAP"});
    EXPECT_NE(output_.find("\x10 Map file BAD.MAP not used: a line without '=' or line end.\n"),
              std::string::npos);
    EXPECT_EQ(TheLocalisation().MapFromName[0], nullptr);
}

TEST(MapFile, Errors) {
    testsupport::ScratchMachine machine;
    struct Case {
        std::string text;
        int result;
    } cases[] = {{"", 0}, {"A=B\n", 0}, {"A=B", -2}, {"AB\n", -2}, {"=\n", 0}};
    for (auto &c : cases) {
        ResetLocalisation();
        std::string buf = c.text;
        EXPECT_EQ(ParseMapFile(buf.data(), buf.size()), c.result) << c.text;
    }
    std::string many, enough;
    for (int i = 0; i < 310; ++i) many += "N" + std::to_string(i) + "=R\n";
    for (int i = 0; i < 309; ++i) enough += "N" + std::to_string(i) + "=R\n";
    ResetLocalisation();
    EXPECT_EQ(ParseMapFile(many.data(), many.size()), -3);
    ResetLocalisation();
    EXPECT_EQ(ParseMapFile(enough.data(), enough.size()), 0);
    EXPECT_STREQ(MapFN("n308"), "R");
    EXPECT_EQ(TheLocalisation().MapFromName[309], nullptr);
}

TEST_F(PlayerRun, DebugLogOnlyInBuild431) {
    vpc::HostOptions o;
    for (int build : {431, 432}) {
        o.build = build;
        vpc::setHostOptions(o);
        vpc::HeadlessHost host;
        vpc::Machine m(host);
        vpc::setCurrentMachine(&m);
        vpc::dos().mount('C', {root_ / "c"}, "");
        EXPECT_EQ(sdblog("ExecuteShot(%s)\n\r", "START.SHT"), 0);
        std::string longText(400, 'z');
        sdblog("%s", longText.c_str());
        vpc::setCurrentMachine(nullptr);
    }
    std::ifstream in(root_ / "c" / "QVXEXEC.LOG", std::ios::binary);
    std::string log(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(log, "ExecuteShot(START.SHT)\n\r" + std::string(255, 'z'));
}

TEST(Services, SmallHelpers) {
    EXPECT_EQ(cistrcmp("start.sht", "START.SHT"), 0);
    EXPECT_EQ(cistrcmp("", ""), 0);
    EXPECT_LT(cistrcmp("A", "AB"), 0);
    EXPECT_EQ(ifftohl(0x02010000), 258u);
    EXPECT_EQ(ifftohs(0x0102), 0x0201);
    vpc::HeadlessHost host;
    vpc::Machine m(host);
    vpc::setCurrentMachine(&m);
    EXPECT_EQ(dmalloc(65521), nullptr);  // would wrap to a tiny block
    void *a = dmalloc(17);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 16,
              reinterpret_cast<std::uintptr_t>(m.memory().base()) % 16);
    EXPECT_EQ(dfree(a), 0);
    EXPECT_EQ(dfree(a), 9);
    EXPECT_EQ(Random(1), 0);
    vpc::setCurrentMachine(nullptr);
}

TEST(Services, XmsAndFiles) {
    vpc::HeadlessHost host;
    vpc::MachineProfile p;
    p.xmsTotalKB = 100;
    vpc::Machine m(host, p);
    vpc::setCurrentMachine(&m);
    std::uint16_t h = 7;
    EXPECT_EQ(XMS_Alloc(101, &h), 0xA0);
    EXPECT_EQ(h, 0);
    ASSERT_EQ(XMS_Alloc(60, &h), 1);
    XMS_Available av{};
    XMS_Avail(&av);
    EXPECT_EQ(av.largest_block, 40);
    auto *buf = static_cast<std::uint8_t *>(dmalloc(64));
    for (int i = 0; i < 64; ++i) buf[i] = static_cast<std::uint8_t>(i);
    XMS_Transfer t{};
    t.transfer_size = 64;
    t.source_handle = 0;
    t.source_offset = RealAddress(buf);
    t.destination_handle = h;
    t.destination_offset.long_offset = 1000;
    EXPECT_EQ(XMS_Move(&t), 1);
    std::memset(buf, 0, 64);
    std::swap(t.source_handle, t.destination_handle);
    std::swap(t.source_offset, t.destination_offset);
    EXPECT_EQ(XMS_Move(&t), 1);
    EXPECT_EQ(buf[63], 63);
    t.transfer_size = 63;
    EXPECT_EQ(XMS_Move(&t), 0xA7);  // odd length
    t.transfer_size = 64;
    t.source_offset.long_offset = 60 * 1024 - 32;
    EXPECT_EQ(XMS_Move(&t), 0xA4);  // past the block's end
    EXPECT_EQ(XMS_Free(h), 1);
    EXPECT_EQ(XMS_Free(h), 0xA2);

    auto dir = std::filesystem::temp_directory_path() / ("qvx-bfile-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "BIG.DAT", std::ios::binary) << std::string(40000, 'b') << "END";
    vpc::dos().mount('D', {dir}, "");
    FileInfo *fi = bopen("d:\\big.dat");
    ASSERT_NE(fi, nullptr);
    EXPECT_EQ(bseek(fi, 40000, 0), 40000);  // beyond 32767 stays positive
    char end[8] = {};
    EXPECT_EQ(bread(fi, end, sizeof end), 3);
    EXPECT_STREQ(end, "END");
    EXPECT_EQ(bseek(fi, -50000, 1), -1);
    bclose(fi);
    EXPECT_EQ(bopen("D:\\MISSING.DAT"), nullptr);
    std::filesystem::remove_all(dir);
    vpc::setCurrentMachine(nullptr);
}

}  // namespace
}  // namespace startup_test
