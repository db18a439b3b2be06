// SPDX-License-Identifier: GPL-3.0-or-later
#include "installer/install_main.h"

#include <cstdio>
#include <cstring>

#include "common/config.h"
#include "common/gameport.h"
#include "installer/inst_state.h"
#include "installer/menu.h"
#include "installer/operations.h"
#include "installer/screen.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_crt.h"
#include "platform/input/bios_keyboard.h"
#include "platform/machine/console.h"
#include "platform/machine/exit.h"
#include "platform/machine/machine.h"
#include "platform/vga/vga_bios.h"

namespace inst {

InstState S;
std::uint8_t *ReadmeText = nullptr;
std::uint32_t ReadmeLength = 0;
std::uint8_t *TestSample = nullptr;
std::uint32_t TestSampleLength = 0;
bool MenuLeave = false;
std::uint8_t *CdBuffer = nullptr;
std::uint8_t *BandSave = nullptr;

namespace {

const char *const kExitMessages[3] = {
    "\nTORVANEX install terminated.\n\n",
    ("\nTORVANEX successfully installed!\n\nType 'DISK1' <Return> to play Disk One.\n\nDuring the "
     "game press CTRL-ESC to exit to DOS.\n\n"),
    "\nTORVANEX has been De-installed!\n",
};

void FreeBuffers() {
    for (std::uint8_t **p :
         {&ReadmeText, &Background, &FontImage, &BackBuffer, &CdBuffer, &BandSave, &TestSample}) {
        FarFree(*p);
        *p = nullptr;
    }
}

vpc::CriticalAction DiskErrorHandler(std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t) {
    if (S.DiskErrImmediate == 0) {
        ++S.DiskErrCount;
        if (S.DiskErrCount < 5) return vpc::CriticalAction::Ignore;
    }
    DiskErrorScreen();
    return vpc::CriticalAction::Ignore;
}

// The settings the installer state and the configuration file hold alike,
// field for field: ToSettings copies them one way, FromSettings the other.
template <class Visit>
void SharedSettings(InstState &s, CfgSettings &c, Visit visit) {
    visit(s.VideoSpeed, c.videoSpeed);
    visit(s.CDDriveIndex, c.cdDrive);
    visit(s.CDSpeed, c.cdSpeed);
    visit(s.JoyLeft, c.x1);
    visit(s.JoyRight, c.x2);
    visit(s.JoyUp, c.y1);
    visit(s.JoyDown, c.y2);
    visit(s.MpegSetting, c.mpeg);
    visit(s.DigiEnabled, c.digiEnable);
    visit(s.DigiCardName, c.digiName);
    visit(s.DigiCardID, c.digiId);
    visit(s.DigiPort, c.digiPort);
    visit(s.DigiIRQ, c.digiIrq);
    visit(s.DigiDMA, c.digiDma);
    visit(s.MidiType, c.midiKind);
    visit(s.MidiName, c.midiName);
    visit(s.MidiDeviceID, c.midiId);
    visit(s.MidiIRQ, c.midiIrq);
    visit(s.CloneTiming, c.clone);
}

// Copies one setting: a number as it is, a name cut to fit.
template <class T, std::size_t N>
void CopySetting(T (&to)[N], const T (&from)[N]) {
    std::snprintf(to, N, "%s", from);
}
template <class T>
void CopySetting(T &to, const T &from) {
    to = from;
}

// The configuration file's settings from the installer state.
CfgSettings ToSettings() {
    static const char *const kClass[6] = {"86 SX",  "286 SX", "386 SX",
                                          "486 SX", "486 DX", "Unknown"};
    static const std::int16_t kGeneration[6] = {86, 286, 386, 486, 486, 0};
    CfgSettings c{};
    const int cpu = S.CpuType >= 0 && S.CpuType <= 5 ? S.CpuType : 5;
    c.processor = kGeneration[cpu];
    std::snprintf(c.processorClass, sizeof c.processorClass, "%s", kClass[cpu]);
    std::snprintf(c.videoAdapter, sizeof c.videoAdapter, "%s",
                  S.AdapterType == 4 ? "SuperVGA" : "VGA_or_better");
    c.dosVersion = S.DosVersion;
    c.fmPort = S.FMPort;
    c.mpuPort = S.GMPort;
    SharedSettings(S, c, [](auto &state, auto &file) { CopySetting(file, state); });
    return c;
}

void FromSettings(const CfgSettings &read) {
    CfgSettings c = read;
    if (c.processor == 486 && c.processorClass[4] == 'S')
        S.CpuType = 3;
    else if (c.processor == 486 && c.processorClass[4] == 'D')
        S.CpuType = 4;
    else
        S.CpuType = 5;
    if (c.videoAdapter[0] == 'V') S.AdapterType = 3;
    if (c.videoAdapter[0] == 'S' || c.videoAdapter[0] == 'M') S.AdapterType = 4;
    SharedSettings(S, c, [](auto &state, auto &file) { CopySetting(state, file); });
    // The port of the kind of MIDI chosen; the other keeps its own.
    if (c.midiKind == 1)
        S.FMPort = c.fmPort;
    else if (c.midiKind >= 2)
        S.GMPort = c.mpuPort;
}

// The CfgSettings the reader starts from: the current state, so a line it
// cannot read keeps the value the installer had.
CfgSettings CurrentSettings() {
    return ToSettings();
}

void StartDirectory() {
    std::string dir;
    const char drive = vpc::dos().currentDrive();
    vpc::dos().currentDirectory(drive, dir);
    std::snprintf(S.StartDir, sizeof S.StartDir, "%c:\\%s", drive, dir.c_str());
    S.StartDir[80] = 0;
}

}  // namespace

void ResetState() {
    S = InstState{};
    MenuLeave = false;
    // Buffers of an earlier run lived in its machine's memory.
    ReadmeText = TestSample = CdBuffer = BandSave = nullptr;
    ReadmeLength = TestSampleLength = 0;
    ResetScreen();
    ResetProgressBar();
    ResetGamePort();
}

std::uint8_t *FarAlloc(std::uint64_t bytes) {
    // In 64 bits, so that no size wraps round to a small block.
    const std::uint64_t paragraphs = (bytes + 15) / 16;
    if (bytes == 0 || paragraphs > 0xFFFF) return nullptr;
    std::uint16_t segment = 0, largest = 0;
    if (vpc::dos().allocate(static_cast<std::uint16_t>(paragraphs), segment, largest) != 0)
        return nullptr;
    return vpc::realPtr(segment, 0);
}

void FarFree(std::uint8_t *p) {
    if (!p) return;
    const std::uint8_t *base = vpc::realPtr(0, 0);
    vpc::dos().release(static_cast<std::uint16_t>((p - base) / 16));
}

std::uint8_t *LoadWholeFile(const char *name, std::uint32_t extra, std::uint32_t &length) {
    const int h = vpc::dosOpen(name, 0);
    if (h < 0) return nullptr;
    const long size = vpc::dosFileLength(h);
    if (size < 0) {
        vpc::dosClose(h);
        return nullptr;
    }
    std::uint8_t *p = FarAlloc(static_cast<std::uint64_t>(size) + extra);
    if (!p) {
        vpc::dosClose(h);
        return nullptr;
    }
    std::uint32_t got = 0;
    while (got < static_cast<std::uint32_t>(size)) {
        const std::uint32_t chunk =
            std::min<std::uint32_t>(static_cast<std::uint32_t>(size) - got, 0x8000);
        const int n = vpc::dosRead(h, p + got, chunk);
        if (n <= 0) break;
        got += static_cast<std::uint32_t>(n);
    }
    vpc::dosClose(h);
    length = got;
    return p;
}

void FatalError(const char *message) {
    vpc::biosSetVideoMode(0x03);
    vpc::conPrintf("%s\n", message);
    vpc::markFatalEnd();
    vpc::exitProgram(0);
}

bool WriteConfig() {
    const CfgSettings c = ToSettings();
    if (WriteInstallerConfig(kConfigFileName, &c) == 0) return true;
    ShowWarning("TORVA.CFG could not be written!");
    WaitPrompt(2);
    return false;
}

void QuitInstallation() {
    MenuLeave = true;
    S.QuitFlag = 1;
    S.ExitMessage = 0;
    S.InstallFiles = 0;
}

void LeaveMenu() {
    MenuLeave = true;
}

void ViewReadmeItem();

void DiskErrorScreen() {
    S.DiskErrCount = 0;
    FlushKeys();
    S.CurMenu = 0;
    S.NextMenu = 0;
    unsigned counter = 0;
    while (!KeyWaiting()) {
        CopyRows(Image::Background, Image::Back, 191, 8);
        if (!(counter & 0x40))
            DrawTextCentred(191, kWhite, "DISK ERROR!  Press any key for Main Menu.");
        ++counter;
        CopyRows(Image::Back, Image::Screen, 191, 8);
        Pass();
    }
    CopyRows(Image::Background, Image::Back, 191, 8);
    CopyRows(Image::Back, Image::Screen, 191, 8);
    S.InstallFiles = 0;
}

// A quit request from the host (window closed, a signal, the script's quit)
// ends the installer from whatever it waits in, as leaving it with Esc does:
// nothing more is asked or written, the install log is closed, the screen goes
// back to text.
[[noreturn]] void EndOnQuit() {
    if (S.InstallLog) {
        vpc::dosFclose(S.InstallLog);
        S.InstallLog = nullptr;
    }
    FreeBuffers();
    vpc::biosSetVideoMode(0x03);
    vpc::conPrintf("%s", kExitMessages[0]);
    vpc::exitProgram(0);
}

int InstallMain(int, char **) {
    ResetState();
    vpc::pc().setQuitHandler(EndOnQuit);
    vpc::dos().setCriticalHandler(DiskErrorHandler);
    vpc::conPrintf("\n\nPC TORVANEX Install v1.72\n\n");
    vpc::conPrintf("This version was compiled at %s on %s\n", "14:06:49", "Oct 18 1994");
    Delay(1000);

    TestSample = LoadWholeFile("vokstel.raw", 0, TestSampleLength);
    if (!TestSample) vpc::exitProgram(1);
    StartDirectory();
    vpc::biosSetTypematic(0, 4);

    {
        std::FILE *f = vpc::dosFopen(kConfigFileName, "rt");
        if (f) {
            CfgSettings c = CurrentSettings();
            ScanInstallerConfig(f, &c);
            vpc::dosFclose(f);
            FromSettings(c);
        }
    }
    {
        std::uint32_t exeK = 0;
        const int h = vpc::dosOpen("INSTALL.EXE", 0);
        if (h >= 0) {
            exeK = static_cast<std::uint32_t>(vpc::dosFileLength(h)) / 1024;
            vpc::dosClose(h);
        }
        S.ConvMemK = GetConvMem() + static_cast<std::int32_t>(exeK) + 1;
    }
    GetXmsFree();
    GetEmsFree();
    DetectCPU();
    GetDosVersion();
    if (DetectCDROM() == 0) FatalError("\nYou need a CD-ROM to install TORVANEX!.\n\n");
    if (!GetDisplayCode()) FatalError("\nYou need a VGA or better video card to run TORVANEX.\n\n");
    InitMenus();
    for (int i = 0; i < S.CDDriveCount; ++i) {
        for (int first : {kDriveItems1, kDriveItems2}) {
            Items[first + i].Label[7] = static_cast<char>('A' + S.CDFirstDrive + i);
        }
    }
    Menus[1].ItemCount = S.CDDriveCount;
    Menus[2].ItemCount = S.CDDriveCount;

    ReadmeText = LoadWholeFile("README.txt", 1, ReadmeLength);
    if (!ReadmeText) FatalError("Cannot find README.txt");
    ReadmeText[ReadmeLength++] = 0x1A;

    Background = FarAlloc(kBackgroundFileBytes);
    if (!Background) FatalError("Not enough conventional memory to run Install.\n");
    std::memset(Background, 0, kBackgroundFileBytes);
    {
        const int h = vpc::dosOpen("install.dcb", 0);
        if (h >= 0) {
            vpc::dosRead(h, Background, kBackgroundFileBytes);
            vpc::dosClose(h);
        }
    }
    FontImage = FarAlloc(kFontBytes);
    if (!FontImage) FatalError("Not enough conventional memory to run Install.\n");
    std::memset(FontImage, 0, kFontBytes);
    {
        const int h = vpc::dosOpen("INSTFONT.RAW", 0);
        if (h >= 0) {
            vpc::dosRead(h, FontImage, kFontBytes);
            vpc::dosClose(h);
        }
    }
    BackBuffer = FarAlloc(kImageBytes);
    CdBuffer = FarAlloc(kCdBufferBytes);
    BandSave = FarAlloc(kBandSaveBytes);
    if (!BackBuffer || !CdBuffer || !BandSave)
        FatalError("Not enough conventional memory to run Install.\n");
    BuildFontTables();

    vpc::biosSetVideoMode(0x13);
    SetInstallerPalette();
    DetectMpeg();
    CopyRows(Image::Background, Image::Back, 0, kScreenH);
    CopyRows(Image::Back, Image::Screen, 0, kScreenH);
    if (!S.MpegPresent) S.MpegSetting = 0;

    S.CurMenu = 0;
    while (!S.QuitFlag) {
        if (S.CurMenu == kCompletionState) {
            S.ExitMessage = 1;
            break;
        }
        RunMenu();
    }

    if (!S.NoSave) {
        bool write = true;
        if (S.InstallFiles == 1) {
            // An installation that could not write everything does not end
            // with the message that it succeeded.
            if (!CopyGameFiles()) S.ExitMessage = 0;
            vpc::dos().setCurrentDrive(S.InstallDir[0]);
            vpc::dos().chdir(InstallPath());
        } else {
            std::FILE *f = vpc::dosFopen(kConfigFileName, "rt");
            if (f)
                vpc::dosFclose(f);
            else
                write = AskGameDir() == 1;
        }
        if (write && !WriteConfig()) S.ExitMessage = 0;
    }
    // The log of directories made stays whichever way the run ends, so that
    // a de-installation can remove them.
    if (S.InstallLog) {
        vpc::dosFclose(S.InstallLog);
        S.InstallLog = nullptr;
    }
    FreeBuffers();
    vpc::biosSetVideoMode(0x03);
    vpc::conPrintf("%s",
                   kExitMessages[S.ExitMessage >= 0 && S.ExitMessage <= 2 ? S.ExitMessage : 0]);
    vpc::exitProgram(0);
}

void ViewReadmeItem();

}  // namespace inst
