// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up detection of the machine and the three information screens.
#include <cstdio>

#include "installer/inst_state.h"
#include "installer/operations.h"
#include "installer/screen.h"
#include "platform/dos/dos.h"
#include "platform/machine/machine.h"
#include "platform/vga/reelmagic.h"
#include "platform/vga/vga_bios.h"
#include "platform/xms/xms.h"

namespace inst {

namespace {

constexpr int kCpu8086 = 0, kCpu286 = 1, kCpu386 = 2, kCpu486 = 3;
constexpr int kFpuNone = 3, kFpuBuiltIn = 4;

struct DisplayClass {
    std::uint8_t code;
    std::int16_t adapter, monitor;
};
constexpr DisplayClass kDisplays[] = {{0x06, 3, 1}, {0x07, 3, 3}, {0x08, 3, 4},
                                      {0x0A, 4, 1}, {0x0B, 4, 3}, {0x0C, 4, 4}};

void infoBox(const char *title, int titleY) {
    RestoreBackground();
    ShadeBox(16, 100, 288, 80);
    DrawTextCentred(titleY, kGreen, title);
}

void row(int y, int valueX, const char *label, const char *value) {
    DrawText(40, y, kWhite, label);
    char text[64];
    std::snprintf(text, sizeof text, ":  %s", value);
    DrawText(valueX, y, kWhite, text);
}

}  // namespace

const char *CpuName(int t) {
    static const char *const n[] = {"8086/88 CPU", "80286 CPU",         "80386 CPU",
                                    "80486SX CPU", "80486DX or better", "Unknown..."};
    return t >= 0 && t <= 5 ? n[t] : "";
}
const char *FpuName(int t) {
    static const char *const n[] = {"8087 CP", "80287 CP", "80387 CP", "Not Detected", "Built-in"};
    return t >= 0 && t <= 4 ? n[t] : "";
}
const char *AdapterName(int t) {
    return t == 3 ? "VGA or better" : t == 4 ? "SuperVGA" : "";
}
const char *MonitorName(int t) {
    static const char *const n[] = {"Monochrome", "Colour", "Enhanced", "Analogue Mono",
                                    "Analogue Colour"};
    return t >= 0 && t <= 4 ? n[t] : "";
}

// The processor probes answer as the machine profile's processor would: the
// pushed stack pointer, the IOPL and AC flag bits, and the co-processor's
// status word, control word and infinity control.
void DetectCPU() {
    const vpc::MachineProfile &p = vpc::pc().profile();
    int cls = p.cpuClass <= kCpu486 ? p.cpuClass : kCpu486;
    S.FpuType = kFpuNone;
    const bool fpu = p.fpu != 0;
    if (fpu) {
        if (cls == kCpu486) {
            S.CpuType = 4;
            S.FpuType = kFpuBuiltIn;
            return;
        }
        if (cls == kCpu386)
            S.FpuType = p.fpu == 2 ? 1 : 2;  // an 80287 knows only projective infinity
        else if (cls == kCpu8086)
            S.FpuType = 0;
        else if (cls == kCpu286)
            S.FpuType = 1;
    }
    S.CpuType = static_cast<std::int16_t>(cls);
}

void GetDosVersion() {
    S.DosVersion = vpc::dos().version();
}

int GetConvMem() {
    return vpc::dos().largestFree() / 64;
}

void GetXmsFree() {
    auto &x = vpc::xms();
    if (!x.present()) {
        S.XmsFreeK = kNoDriver;
        return;
    }
    std::uint16_t largest = 0, total = 0;
    x.query(largest, total);
    S.XmsFreeK = largest;
}

void GetEmsFree() {
    const vpc::MachineProfile &p = vpc::pc().profile();
    S.EmsFreeK = p.emsPresent ? static_cast<std::int32_t>(p.emsFreeKB / 16 * 16) : kNoDriver;
}

int DetectCDROM() {
    const vpc::MachineProfile &p = vpc::pc().profile();
    const int count = static_cast<int>(p.cdromCount);
    S.CDDriveCount = static_cast<std::int16_t>(count > 6 ? 6 : count);
    S.CDFirstDrive = static_cast<std::int16_t>(p.cdromFirst - 'A');
    return count;
}

bool GetDisplayCode() {
    const vpc::DisplayCombination dc = vpc::biosDisplayCombination();
    S.DisplayCode = dc.active;
    for (const DisplayClass &d : kDisplays)
        if (d.code == dc.active) {
            S.AdapterType = d.adapter;
            S.MonitorType = d.monitor;
            return true;
        }
    return false;
}

void DetectMpeg() {
    if (vpc::reelMagicMultiplex(0x9800, 0) != 0x524D) return;
    S.MpegPresent = 1;
    if (vpc::reelMagicMultiplex(0x9800, 0x1E) & 0xFF) vpc::reelMagicMultiplex(0x9804, 0);
}

void ShowSystemConfig() {
    infoBox("-- SYSTEM CONFIGURATION --", 106);
    row(124, 156, "Main Processor", CpuName(S.CpuType));
    row(136, 156, "Co-Processor", FpuName(S.FpuType));
    row(148, 156, "Video Adapter", AdapterName(S.AdapterType));
    row(160, 156, "Monitor Type", MonitorName(S.MonitorType));
    CopyRows(Image::Back, Image::Screen, 78, 120);
}

void ShowSystemConfig2() {
    infoBox("-- SYSTEM CONFIGURATION (contd.) --", 106);
    char v[40];
    char minor[8];
    std::snprintf(minor, sizeof minor, "%d", S.DosVersion >> 8);
    minor[2] = 0;
    std::snprintf(v, sizeof v, "%c.%s", '0' + (S.DosVersion & 0xFF) % 10, minor);
    row(124, 168, "DOS Version", v);
    std::snprintf(v, sizeof v, "%dK Free", static_cast<int>(S.ConvMemK));
    row(136, 168, "Conventional mem.", v);
    if (S.XmsFreeK == kNoDriver)
        std::snprintf(v, sizeof v, "No XMS Driver");
    else
        std::snprintf(v, sizeof v, "%dK Free", static_cast<int>(S.XmsFreeK));
    row(148, 168, "Extended memory", v);
    if (S.EmsFreeK == kNoDriver)
        std::snprintf(v, sizeof v, "No EMS Driver");
    else
        std::snprintf(v, sizeof v, "%dK Free", static_cast<int>(S.EmsFreeK));
    row(160, 168, "Expanded memory", v);
    CopyRows(Image::Back, Image::Screen, 78, 120);
}

void ShowVideoConfig() {
    RestoreBackground();
    ShadeBox(24, 100, 272, 80);
    DrawTextCentred(110, kGreen, "-- Video Configuration --");
    char line[64];
    std::snprintf(line, sizeof line, "Adapter Type : %s", AdapterName(S.AdapterType));
    DrawTextCentred(134, kWhite, line);
    std::snprintf(line, sizeof line, "Monitor Type : %s", MonitorName(S.MonitorType));
    DrawTextCentred(154, kWhite, line);
    CopyRows(Image::Back, Image::Screen, 78, 120);
}

}  // namespace inst
