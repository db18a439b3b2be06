// SPDX-License-Identifier: GPL-3.0-or-later
// The CD-ROM and video throughput tests and the progress bar.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "installer/inst_state.h"
#include "installer/operations.h"
#include "installer/screen.h"
#include "platform/dos/dos_crt.h"
#include "platform/machine/machine.h"
#include "platform/vga/vga.h"

namespace inst {

namespace {

constexpr std::uint32_t kBlock = 16384;
constexpr int kTimedBlocks = 200;
constexpr std::uint32_t kTimedBytes = kBlock * kTimedBlocks;  // 3276800
constexpr int kMinimumCdRate = 283;

int BarX = 0, BarY = 0;
std::uint32_t BarTotal = 1;
int LastPercent = 0;  // kept from one bar to the next within a run

// The BIOS tick count (18.2 a second) from the machine's clock.
std::int64_t BiosTicks() {
    const long double seconds = static_cast<long double>(vpc::pc().now()) / 1e9L;
    return static_cast<std::int64_t>(std::floor(seconds * 1193182.0L / 65536.0L));
}

// Spends the virtual time that moving `bytes` at `kbPerSecond` takes.
void Spend(std::uint32_t bytes, unsigned kbPerSecond) {
    if (kbPerSecond == 0) return;
    vpc::pc().advance(static_cast<vpc::Nanos>(static_cast<long double>(bytes) * 1e9L /
                                              (static_cast<long double>(kbPerSecond) * 1024.0L)));
}

std::int32_t Tenths(std::int64_t elapsed) {
    const std::int32_t t = static_cast<std::int32_t>(elapsed * 100 / 182);
    return t > 0 ? t : 1;  // a test faster than a tenth of a second rates as one tenth
}

void TestBox(const char *title) {
    RestoreBackground();
    ShadeBox(24, 100, 272, 80);
    DrawTextCentred(110, kGreen, title);
}

// The drive's speed is the time its reads take.
int ReadBlock(int h) {
    return vpc::dosRead(h, CdBuffer, kBlock);
}

void ShowRate(int rate) {
    char line[64];
    std::snprintf(line, sizeof line, "CD Drive Rating is %dKb per sec.", rate);
    DrawTextCentred(160, kWhite, line);
    CopyRows(Image::Back, Image::Screen, 140, 60);
}

}  // namespace

void StartProgress(int x, int y, std::uint32_t total) {
    BarX = x;
    BarY = y;
    BarTotal = total ? total : 1;
    std::memcpy(BandSave, BackBuffer + y * kScreenW, kBandSaveBytes);
}

void ResetProgressBar() {
    LastPercent = 0;
}

void ShowProgress(std::uint32_t done) {
    const int percent = static_cast<int>(static_cast<std::uint64_t>(done) * 100 / BarTotal);
    if (percent == LastPercent) return;
    LastPercent = percent;
    std::memcpy(BackBuffer + BarY * kScreenW, BandSave, kBandSaveBytes);
    FillBox(BarX, BarY, 2 * percent, 12, kBlue);
    char text[8];
    std::snprintf(text, sizeof text, "%d%%", percent);
    DrawTextCentred(BarY + 2, kWhite, text);
    CopyRows(Image::Back, Image::Screen, BarY, 12);
}

int TestCDSpeed() {
    const char *title = "Testing CD Throughput... Please Wait.";
    if (S.CDTested) {
        TestBox(title);
        DrawTextCentred(134, kWhite, "Test carried out previously.");
        CopyRows(Image::Back, Image::Screen, 78, 120);
        ShowRate(S.CDSpeed);
        return 0;
    }
    TestBox(title);
    CopyRows(Image::Back, Image::Screen, 78, 120);
    char name[] = "D:\\TORVA1\\ZOLLOGO.NXL";
    name[0] = static_cast<char>('A' + S.CDDriveIndex);
    const int h = vpc::dosOpen(name, 0);
    if (h < 0) {
        S.DiskErrImmediate = 1;
        DiskErrorScreen();
        return 1;
    }
    S.DiskErrImmediate = 0;
    int n = 0;
    for (int i = 0; i < 4; ++i) n = ReadBlock(h);
    if (n < 0) {
        vpc::dosClose(h);
        return 1;
    }
    StartProgress(58, 134, kTimedBytes);
    const std::int64_t start = BiosTicks();
    S.DiskErrImmediate = 1;
    for (int block = 1; block <= kTimedBlocks; ++block) {
        if (ReadBlock(h) < static_cast<int>(kBlock)) {
            vpc::dosClose(h);
            return 1;
        }
        ShowProgress(static_cast<std::uint32_t>(block) * kBlock);
    }
    const std::int32_t tenths = Tenths(BiosTicks() - start);
    const std::int32_t rate = (32768000 / tenths) / 1024;
    S.CDSpeed = static_cast<std::int16_t>(rate);
    S.CDTested = 1;
    vpc::dosClose(h);
    ShowRate(rate);
    return 0;
}

void TestVideoSpeed() {
    const char *title = "-- Testing Video Throughput --";
    TestBox(title);
    CopyRows(Image::Back, Image::Screen, 78, 120);
    std::int32_t rate = S.VideoSpeed;
    if (!S.VideoTested) {
        const std::int64_t start = BiosTicks();
        auto &vga = vpc::vga();
        const unsigned speed = vpc::pc().profile().videoKBps;
        for (int pass = 0; pass < 8; ++pass)
            for (int colour = 0; colour < 256; ++colour) {
                for (int y = 130; y < 162; ++y)
                    vga.fillMem(static_cast<std::uint32_t>(y * kScreenW + 80), 160,
                                static_cast<std::uint8_t>(colour));
                Spend(160 * 32, speed);
            }
        const std::int32_t tenths = Tenths(BiosTicks() - start);
        rate = (104857600 / tenths) / 1024;
        S.VideoSpeed = static_cast<std::int16_t>(rate);
    }
    S.VideoTested = 1;
    TestBox(title);
    char line[64];
    std::snprintf(line, sizeof line, "Video Throughput is %dKb per sec.", static_cast<int>(rate));
    DrawTextCentred(140, kWhite, line);
    CopyRows(Image::Back, Image::Screen, 78, 120);
}

void SpeedTestDrive() {
    MenuLeave = true;
    S.CDDriveIndex = static_cast<std::int16_t>(S.CDFirstDrive + SelectedPosition());
    if (TestCDSpeed() == 1) return;
    if (WaitPrompt(1)) return;
    if (S.CDSpeed < kMinimumCdRate) {
        ShowSystemWarning("Double speed CD-ROM drive required.");
        WaitPrompt(1);
    }
}

void VideoInformation() {
    MenuLeave = true;
    ShowVideoConfig();
    if (WaitPrompt(0)) return;
    TestVideoSpeed();
    if (S.MpegPresent) {
        WaitPrompt(0);
        S.MpegSetting = 0;
    }
    WaitPrompt(1);
}

}  // namespace inst
