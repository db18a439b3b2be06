// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/dos/dos.h"
#include "platform/dos/dos_crt.h"
#include "platform/host/headless/headless_host.h"
#include "platform/machine/machine.h"
#include "support/scratch.h"

namespace {

class ConfigFile : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = testsupport::FreshTestFolder("qvx-config");
        vpc::setCurrentMachine(&machine_);
        vpc::dos().mount('C', {dir_}, "");
    }
    void TearDown() override {
        vpc::setCurrentMachine(nullptr);
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(dir_);
    }
    std::string file() {
        std::ifstream in(dir_ / "TORVA.CFG", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    Config readPlayer() {
        Config c{};
        c.Clone = 77;  // shows when the clone scan fails
        std::strcpy(c.Bus, "??");
        std::FILE *f = vpc::dosFopen("TORVA.CFG", "rt");
        EXPECT_NE(f, nullptr);
        if (f) {
            ScanPlayerConfig(f, &c);
            vpc::dosFclose(f);
        }
        return c;
    }

    std::filesystem::path dir_;
    vpc::HeadlessHost host_;
    vpc::Machine machine_{host_};
};

CfgSettings typical() {
    CfgSettings s{};
    std::strcpy(s.processorClass, "486 DX");
    std::strcpy(s.videoAdapter, "SuperVGA");
    s.videoSpeed = 1234;
    s.cdDrive = 'E' - 'A';
    s.cdSpeed = 300;
    s.dosVersion = 5638;
    s.x1 = 12, s.x2 = 245, s.y1 = 9, s.y2 = 240;
    s.digiEnable = 1;
    std::strcpy(s.digiName, "SoundBlaster16");
    s.digiId = 0xE015, s.digiPort = 0x220, s.digiIrq = 10, s.digiDma = 1;
    s.midiKind = 1;
    std::strcpy(s.midiName, "FM");
    s.midiId = 0xA002, s.fmPort = 0x388, s.mpuPort = 0x330;
    s.clone = 1;
    return s;
}

TEST_F(ConfigFile, WriterLayoutAndBothReaders) {
    CfgSettings s = typical();
    ASSERT_EQ(WriteInstallerConfig("TORVA.CFG", &s), 0);
    EXPECT_EQ(file(),
              "\r\n[PRODUCT]         TORVANEX"
              "\r\n[PROCESSOR]       486 DX"
              "\r\n[VIDEO_ADAP]      SuperVGA"
              "\r\n[VIDEO_SPEED]     1234"
              "\r\n[CD_LETTER]       E"
              "\r\n[CD_SPEED]        300"
              "\r\n[DOS_VSN]         5638"
              "\r\n[JOYSTICK]        1 12 245 9 240"
              "\r\n[MPEG]            0"
              "\r\n[DIGITAL]         1 SoundBlaster16 ID: E015   P: 220   I: 10   D: 1"
              "\r\n[MIDI]            1 FM ID: A002 P: 388  I: 0"
              "\r\n[CLONE]           1");
    Config c = readPlayer();
    EXPECT_EQ(c.Processor, 486);
    EXPECT_STREQ(c.Bus, "DX");
    EXPECT_EQ(c.CDDrive, 'E');
    EXPECT_EQ(c.JoyEnable, 1);
    EXPECT_EQ(c.x1, 12);
    EXPECT_EQ(c.x2, 245);
    EXPECT_EQ(c.y1, 9);
    EXPECT_EQ(c.y2, 240);
    EXPECT_EQ(c.DigiEnable, 1);
    EXPECT_STREQ(c.d_name, "SoundBlaster16");
    EXPECT_EQ(static_cast<std::uint16_t>(c.d_id), 0xE015);
    EXPECT_EQ(c.d_port, 0x220);
    EXPECT_EQ(c.d_irq, 10);
    EXPECT_EQ(c.d_dma, 1);
    EXPECT_EQ(c.MidiEnable, 1);
    EXPECT_STREQ(c.m_name, "FM");
    EXPECT_EQ(c.m_port, 0x388);
    EXPECT_EQ(c.Clone, 1);

    CfgSettings back{};
    back.mpuPort = 0x300;
    ASSERT_EQ(ReadInstallerConfig("TORVA.CFG", &back), 1);
    EXPECT_STREQ(back.processorClass, "486 DX");
    EXPECT_STREQ(back.videoAdapter, "SuperVGA");
    EXPECT_EQ(back.videoSpeed, 1234);
    EXPECT_EQ(back.cdDrive, 4);
    EXPECT_EQ(back.cdSpeed, 300);
    EXPECT_EQ(back.x1 + back.x2 + back.y1 + back.y2, 12 + 245 + 9 + 240);
    EXPECT_EQ(back.digiEnable, 1);
    EXPECT_EQ(back.digiId, 0xE015);
    EXPECT_EQ(back.digiIrq, 10);
    EXPECT_EQ(back.midiKind, 1);
    EXPECT_EQ(back.fmPort, 0x388);
    EXPECT_EQ(back.mpuPort, 0x330);
    EXPECT_EQ(back.clone, 1);
    // Read back and written again, the file is the same (the DOS version is
    // not read back: the installer measures it each time).
    EXPECT_EQ(back.dosVersion, 0);
    back.dosVersion = 5638;
    std::string first = file();
    ASSERT_EQ(WriteInstallerConfig("TORVA.CFG", &back), 0);
    EXPECT_EQ(file(), first);
}

TEST_F(ConfigFile, EdgeLines) {
    // No sound at all, no joystick, an old processor, and a MIDI name that
    // was never chosen (written empty).
    CfgSettings s = typical();
    std::strcpy(s.processorClass, "386 SX");
    s.x1 = s.x2 = s.y1 = s.y2 = 0;
    s.digiEnable = 0;
    s.midiKind = 0;
    s.midiName[0] = 0;
    s.midiId = 0;
    ASSERT_EQ(WriteInstallerConfig("TORVA.CFG", &s), 0);
    std::string text = file();
    EXPECT_NE(text.find("[JOYSTICK]        0 0 0 0 0\r\n"), std::string::npos);
    EXPECT_NE(text.find("[DIGITAL]         0 NULL ID: 0  P: 0  I: 0  D: 0\r\n"), std::string::npos);
    EXPECT_NE(text.find("[MIDI]            0  ID: 0 P: 0  I: 0\r\n"), std::string::npos);

    Config c = readPlayer();
    EXPECT_EQ(c.Processor, 386);
    EXPECT_STREQ(c.Bus, "SX");
    EXPECT_EQ(c.JoyEnable, 0);
    EXPECT_EQ(c.DigiEnable, 0);
    EXPECT_STREQ(c.d_name, "NULL");
    EXPECT_EQ(c.MidiEnable, 0);
    EXPECT_STREQ(c.m_name, "ID:");  // the empty name shifts the scan
    EXPECT_EQ(c.Clone, 77);         // and the clone scan fails on "P:"

    CfgSettings back = typical();
    ReadInstallerConfig("TORVA.CFG", &back);
    EXPECT_STREQ(back.processorClass, "Unknown");
    EXPECT_EQ(back.digiEnable, 0);
    EXPECT_STREQ(back.digiName, "NULL");

    // A digital card with id 0 keeps its name but no numbers.
    s = typical();
    s.digiId = 0;
    ASSERT_EQ(WriteInstallerConfig("TORVA.CFG", &s), 0);
    EXPECT_NE(file().find("[DIGITAL]         1 SoundBlaster16 ID: 0  P: 0  I: 0  D: 0\r\n"),
              std::string::npos);
    // An MPU-401 with its IRQ.
    s.midiKind = 2;
    std::strcpy(s.midiName, "MPU401");
    s.midiId = 0xA001;
    s.mpuPort = 0x330;
    s.midiIrq = 9;
    ASSERT_EQ(WriteInstallerConfig("TORVA.CFG", &s), 0);
    EXPECT_NE(file().find("[MIDI]            2 MPU401 ID: A001 P: 330  I: 9\r\n"),
              std::string::npos);
    back = {};
    ReadInstallerConfig("TORVA.CFG", &back);
    EXPECT_EQ(back.midiKind, 2);
    EXPECT_EQ(back.mpuPort, 0x330);
    EXPECT_EQ(back.fmPort, 0x388);
    EXPECT_EQ(back.midiIrq, 9);
}

TEST_F(ConfigFile, AFailedWriteIsReportedAndKeepsTheOldFile) {
    std::ofstream(dir_ / "TORVA.CFG", std::ios::binary) << "old";
    vpc::dos().setFreeSpace('C', 40);
    CfgSettings s = typical();
    EXPECT_EQ(WriteInstallerConfig("TORVA.CFG", &s), -1);
    EXPECT_EQ(file(), "old");
    vpc::dos().setFreeSpace('C', std::nullopt);
    if (::geteuid() != 0) {  // root writes into read-only folders anyway
        std::filesystem::permissions(
            dir_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_EQ(WriteInstallerConfig("TORVA.CFG", &s), -1);
        EXPECT_EQ(file(), "old");
    }
    CfgSettings keep = typical();
    EXPECT_EQ(ReadInstallerConfig("MISSING.CFG", &keep), 0);
    EXPECT_EQ(keep.videoSpeed, 1234);
}

}  // namespace
