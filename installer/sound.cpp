// SPDX-License-Identifier: GPL-3.0-or-later
// Digital sound card: detection, the card list, the port/IRQ/DMA menus, the
// test sample and the audio timing question.
#include <cstdio>
#include <cstring>

#include "installer/inst_state.h"
#include "installer/menu.h"
#include "installer/operations.h"
#include "installer/screen.h"
#include "installer/sound_card.h"
#include "platform/dos/command.h"
#include "platform/machine/machine.h"
#include "platform/soundkit/sos.h"

namespace inst {

const CardEntry kCards[kCardCount] = {
    {0xE000, "Sound Blaster", "SoundBlaster"},
    {0xE001, "Sound Blaster Pro", "SoundBlasterPro"},
    {0xE015, "Sound Blaster 16", "SoundBlaster16"},
    {0xE015, "Sound Blaster AWE 32", "SoundBlasterAWE32"},
    {0xE002, "Sound Master II", "SoundMasterII"},
    {0xE003, "Pro Audio Spectrum", "ProAudioSpectrum"},
    {0xE009, "Adlib Digitized", "AdlibDigitized"},
    {0xE106, "Adlib Gold 1000/2000", "AdlibGold1000/2000"},
    {0xE00B, "Microsoft Sound System", "MicrosoftSoundSystem"},
    {0xE019, "ESS 488/688 AudioDrive", "ESS488/688AudioDrive"},
    {0xE01D, "Ensoniq SoundScape", "EnsoniqSoundScape"},
    {0xE021, "Roland RAP-10", "RolandRAP-10"},
    {0xE023, "Gravis UltraSound", "GravisUltraSound"},
    {0xE027, "Gravis UltraSound Max", "GravisUltraMax"},
    {0xE090, "Covox Speech Thing", "CovoxSpeechThing"},
};

int FindCard(std::uint16_t id) {
    for (int i = 0; i < kCardCount; ++i)
        if (kCards[i].id == id) return i;
    return -1;
}

std::uint16_t NormaliseCardId(std::uint16_t id) {
    struct Map {
        std::uint16_t from, to;
    };
    static const Map kMap[] = {
        {0xE004, 0xE003}, {0xE005, 0xE003}, {0xE006, 0xE003}, {0xE007, 0xE009}, {0xE008, 0xE009},
        {0xE00A, 0xE009}, {0xE00C, 0xE00B}, {0xE00D, 0xE00B}, {0xE00E, 0xE00B}, {0xE016, 0xE015},
        {0xE017, 0xE015}, {0xE018, 0xE015}, {0xE01A, 0xE019}, {0xE01B, 0xE019}, {0xE01C, 0xE019},
        {0xE01E, 0xE01D}, {0xE01F, 0xE01D}, {0xE020, 0xE01D}, {0xE022, 0xE021}, {0xE024, 0xE023},
        {0xE025, 0xE023}, {0xE026, 0xE023}, {0xE028, 0xE027}, {0xE029, 0xE027}, {0xE02A, 0xE027},
    };
    if (FindCard(id) >= 0) return id;
    for (const Map &m : kMap)
        if (m.from == id) return m.to;
    return 0xFFFF;
}

namespace {

// Values of the detected card's lists, kept for the port, IRQ and DMA menus.
std::uint16_t PortList[kMaxPorts], IrqList[kMaxIrqs], DmaList[kMaxDmas];

int FillList(const WORD *from, std::uint16_t *to, int max) {
    int n = 0;
    while (from && n < max && from[n] != _SOS_LIST_END) {
        to[n] = from[n];
        ++n;
    }
    return n;
}

void SettingsLine(char *out, std::size_t size) {
    std::snprintf(out, size, "PORT: %x  IRQ: %d  DMA: %d", S.DigiPort, S.DigiIRQ, S.DigiDMA);
}

void StandardBox(const char *title) {
    RestoreBackground();
    ShadeBox(24, 100, 272, 80);
    DrawTextCentred(106, kGreen, title);
}

void FillMenus(const _SOS_CAPABILITIES &caps) {
    const int ports = FillList(caps.lpPortList, PortList, kMaxPorts);
    const int irqs = FillList(caps.lpIRQList, IrqList, kMaxIrqs);
    const int dmas = FillList(caps.lpDMAList, DmaList, kMaxDmas);
    for (int i = 0; i < ports; ++i) {
        std::snprintf(Items[kPortItems1 + i].Label, kLabelChars, "%x", PortList[i]);
        std::snprintf(Items[kPortItems2 + i].Label, kLabelChars, "%x", PortList[i]);
    }
    for (int i = 0; i < irqs; ++i) {
        std::snprintf(Items[kIrqItems1 + i].Label, kLabelChars, "%d", IrqList[i]);
        std::snprintf(Items[kIrqItems2 + i].Label, kLabelChars, "%d", IrqList[i]);
    }
    for (int i = 0; i < dmas; ++i) {
        std::snprintf(Items[kDmaItems1 + i].Label, kLabelChars, "%d", DmaList[i]);
        std::snprintf(Items[kDmaItems2 + i].Label, kLabelChars, "%d", DmaList[i]);
    }
    Menus[3].ItemCount = 0;  // the configuration set goes straight on to the IRQ menu
    Menus[6].ItemCount = ports;
    Menus[4].ItemCount = Menus[7].ItemCount = irqs;
    Menus[5].ItemCount = Menus[8].ItemCount = dmas;
}

int ChooseCardFromList() {
    RestoreBackground();
    DrawTextCentred(60, kWhite, "-- Please select a Card --");
    CopyRows(Image::Back, Image::Screen, 60, 20);
    int top = 0, sel = 0;
    for (;;) {
        CopyRows(Image::Background, Image::Back, 74, 124);
        for (int r = 0; r < 10; ++r) {
            const int e = top + r;
            const int y = 76 + 11 * r;
            if (e == sel) {
                ShadeBox(24, y - 2, 272, 11);
                DrawTextCentred(y, kGreen, kCards[e].display);
            } else {
                DrawTextCentred(y, kWhite, kCards[e].display);
            }
        }
        DrawTextCentred(188, kGreen,
                        sel == 0                ? "Use DOWN arrow or ENTER to select"
                        : sel == kCardCount - 1 ? "Use UP arrow or ENTER to select"
                                                : "Use UP/DOWN arrows or ENTER to select");
        CopyRows(Image::Back, Image::Screen, 74, 124);
        while (!KeyWaiting()) Pass();
        const int k = ReadKey();
        if (k == 13) return kCards[sel].id;
        if (k == 27) return -1;
        if (k == 0) {
            const int scan = ReadKey();
            if (scan == 0x48 && sel > 0) {
                if (sel == top) --top;
                --sel;
            } else if (scan == 0x50 && sel < kCardCount - 1) {
                if (sel == top + 9) ++top;
                ++sel;
            }
        }
    }
}

void ShowSOSError(const char *line1, const char *line2) {
    RestoreBackground();
    ShadeBox(24, 100, 272, 80);
    DrawTextCentred(108, kRed, "-- General SOS Error ! --");
    DrawTextCentred(130, kWhite, line1);
    DrawTextCentred(144, kWhite, line2);
    CopyRows(Image::Back, Image::Screen, 100, 80);
    AlarmBeep();
    WaitPrompt(2);
}

int DetectSoundCard() {
    _SOS_CAPABILITIES caps{};
    _SOS_HARDWARE hw{};
    WORD port = 0;
    const char *fail1, *fail2;
    bool ok;
    if (S.ManualSelect == 1) {
        const int id = ChooseCardFromList();
        if (id < 0) return -1;
        S.DigiCardID = static_cast<std::uint16_t>(id);
        StandardBox("-- Audio CONFIGURATION --");
        DrawTextCentred(120, kWhite, "Looking For Selected Card......");
        CopyRows(Image::Back, Image::Screen, 60, 138);
        fail1 = "Unable to detect that Sound Card !";
        fail2 = "Choose AutoDetect or another Card";
        ok = sosDIGIDetectInit(nullptr) == 0 &&
             sosDIGIDetectFindHardware(S.DigiCardID, &caps, &port) == 0 &&
             sosDIGIDetectGetSettings(&hw) == 0;
    } else {
        StandardBox("-- Audio CONFIGURATION --");
        DrawTextCentred(120, kWhite, "Attempting Sound Card AutoDetect...");
        CopyRows(Image::Back, Image::Screen, 60, 138);
        fail1 = "No Sound Card Detected !";
        fail2 = "Try selecting one or Choose NONE";
        ok = sosDIGIDetectInit(nullptr) == 0 && sosDIGIDetectFindFirst(&caps, &port) == 0;
        if (ok) {
            S.DigiCardID = caps.wDeviceID;
            if (FindCard(S.DigiCardID) < 0) {
                S.DigiCardID = NormaliseCardId(S.DigiCardID);
                ok = sosDIGIDetectFindHardware(S.DigiCardID, &caps, &port) == 0;
            }
        }
        ok = ok && sosDIGIDetectGetSettings(&hw) == 0;
    }
    if (!ok) {
        ShowSOSError(fail1, fail2);
        sosDIGIDetectUnInit();
        return -1;
    }
    S.MidiIRQ = 0;
    S.GravisCard = 0;
    if (S.DigiCardID == 0xE023 || S.DigiCardID == 0xE027) {
        DrawTextCentred(132, kWhite, "Loading GRAVIS patches...");
        CopyRows(Image::Back, Image::Screen, 60, 138);
        vpc::runCommand("LOADPATS -iTORPATCH.INI >nul:");
        CopyRows(Image::Background, Image::Back, 132, 12);
        ShadeBox(24, 132, 272, 12);
        CopyRows(Image::Back, Image::Screen, 60, 138);
        S.MidiIRQ = static_cast<std::int16_t>(hw.wIRQ);
        S.GravisCard = 1;
    }
    S.DigiPort = hw.wPort;
    S.DigiIRQ = static_cast<std::int16_t>(hw.wIRQ);
    S.DigiDMA = static_cast<std::int16_t>(hw.wDMA);
    const int card = FindCard(S.DigiCardID);
    char line[64];
    std::snprintf(line, sizeof line, "Found : %s", card >= 0 ? kCards[card].display : "");
    DrawTextCentred(146, kWhite, line);
    std::snprintf(S.DigiCardName, sizeof S.DigiCardName, "%s",
                  card >= 0 ? kCards[card].config : "");
    SettingsLine(line, sizeof line);
    DrawTextCentred(158, kWhite, line);
    CopyRows(Image::Back, Image::Screen, 60, 138);
    FillMenus(caps);
    sosDIGIDetectUnInit();
    return 1;
}

void ShowTestBox() {
    StandardBox("-- Testing Sound CONFIGURATION --");
    DrawTextCentred(130, kWhite, "Press SPACE to play a test sample,");
    DrawTextCentred(142, kWhite, "ENTER to continue,");
    DrawTextCentred(154, kWhite, "or ESC to choose new Card.");
    CopyRows(Image::Back, Image::Screen, 60, 138);
}

int PlayTestSample() {
    _SOS_HARDWARE hw{};
    hw.wPort = S.DigiPort;
    hw.wIRQ = static_cast<WORD>(S.DigiIRQ);
    hw.wDMA = static_cast<WORD>(S.DigiDMA);
    if (sosDIGIInitSystem(nullptr, 0) != 0) {
        ShowSOSInitError();
        return 1;
    }
    sosTIMERInitSystem(0xFF00, 0);
    _SOS_INIT_DRIVER init{};
    init.wBufferSize = 8192;
    init.wAllocateBuffer = 1;
    init.wSampleRate = 15600;
    init.wParam = 19;
    HANDLE driver = 0, timer = 0;
    if (sosDIGIInitDriver(S.DigiCardID, &hw, &init, &driver) != 0) {
        sosTIMERUnInitSystem(0);
        sosDIGIUnInitSystem();
        ShowSOSInitError();
        return 1;
    }
    if (sosTIMERRegisterEvent(32, init.lpFillHandler, &timer) != 0) {
        sosDIGIUnInitDriver(driver, 1, 1);
        sosTIMERUnInitSystem(0);
        sosDIGIUnInitSystem();
        ShowSOSInitError();
        return 1;
    }
    _SOS_START_SAMPLE sample{};
    sample.lpSamplePtr = TestSample;
    sample.dwSampleSize = TestSampleLength;
    sample.dwSampleByteLength = TestSampleLength;
    sample.wChannel = 2;
    sample.wVolume = 0x7FFF;
    sample.wSampleID = 0x1000;
    sample.wSampleFlags = 0x20;
    const HANDLE handle = sosDIGIStartSample(driver, &sample);
    if (handle != _SOS_NO_SAMPLE)
        while (!sosDIGISampleDone(driver, handle) && !vpc::pc().quitRequested()) vpc::pc().idle();
    sosTIMERRemoveEvent(timer);
    sosTIMERUnInitSystem(0);
    sosDIGIUnInitDriver(driver, 1, 1);
    sosDIGIUnInitSystem();
    return 0;
}

// The "Testing......" line of the test boxes, and its erasing.
void TestingLine(bool show) {
    if (show) {
        DrawTextCentred(168, kGreen, "Testing......");
    } else {
        CopyRows(Image::Background, Image::Back, 168, 10);
        ShadeBox(24, 168, 272, 10);
    }
    CopyRows(Image::Back, Image::Screen, 168, 10);
}

int TestSound() {
    return RunTestBox(ShowTestBox, PlayTestSample);
}

int ChooseYesNo(int y) {
    bool yes = false;
    FlushKeys();
    for (;;) {
        CopyRows(Image::Background, Image::Back, y, 32);
        if (yes) {
            ShadeBox(80, y, 160, 11);
            DrawTextCentred(y + 2, kGreen, "YES");
            DrawTextCentred(y + 14, kWhite, "NO");
        } else {
            ShadeBox(80, y + 12, 160, 11);
            DrawTextCentred(y + 2, kWhite, "YES");
            DrawTextCentred(y + 14, kGreen, "NO");
        }
        CopyRows(Image::Back, Image::Screen, 60, 138);
        while (!KeyWaiting()) Pass();
        const int k = ReadKey();
        if (k == 13) return yes ? 1 : 0;
        if (k == 0) {
            const int scan = ReadKey();
            if (scan == 0x48) yes = true;
            if (scan == 0x50) yes = false;
        }
    }
}

void AskAudioTiming() {
    FlushKeys();
    RestoreBackground();
    DrawTextCentred(66, kGreen, "-- AUDIO Timing --");
    DrawTextCentred(80, kWhite, "Modify Audio Timing ?");
    ShadeBox(34, 130, 252, 60);
    DrawTextCentred(136, kWhite, "N.B. If you experience any AUDIO");
    DrawTextCentred(146, kWhite, "glitches during the game, try");
    DrawTextCentred(156, kWhite, "selecting YES above.");
    DrawTextCentred(166, kWhite, "Also you may need to select YES");
    DrawTextCentred(176, kWhite, "if you have a clone SoundCard.");
    CopyRows(Image::Back, Image::Screen, 60, 138);
    S.CloneTiming = static_cast<std::int16_t>(ChooseYesNo(96));
}

void DetectAndTest() {
    MenuLeave = true;
    const bool install = S.CurMenu == 12;
    const int portMenu = S.NextMenu;
    if (DetectSoundCard() < 0) {
        S.NextMenu = install ? 12 : 9;
        return;
    }
    if (WaitPrompt(7)) {
        S.NextMenu = portMenu;
        return;
    }
    if (TestSound() == 1) {
        AskAudioTiming();
        S.NextMenu = install ? 13 : 10;
    } else {
        S.NextMenu = install ? 12 : 9;
    }
}

}  // namespace

void ShowSOSInitError() {
    ShowSOSError("Are you sure you have selected the", "correct options for your Sound Card?");
}

void AutoDetectCard() {
    S.DigiEnabled = 1;
    S.ManualSelect = 0;
    DetectAndTest();
}

void SelectCard() {
    S.DigiEnabled = 1;
    S.ManualSelect = 1;
    DetectAndTest();
}

void NoDigital() {
    MenuLeave = true;
    S.DigiEnabled = 0;
    const bool install = S.CurMenu == 12;
    _SOS_CAPABILITIES caps{};
    WORD port = 0;
    sosDIGIDetectInit(nullptr);
    if (sosDIGIDetectFindHardware(0xE023, &caps, &port) == 0 ||
        sosDIGIDetectFindHardware(0xE027, &caps, &port) == 0) {
        S.MidiType = 0;
        S.MidiDeviceID = 0;
        std::strcpy(S.MidiName, "NULL");
        S.NextMenu = install ? kCompletionState : 0;
    }
    sosDIGIDetectUnInit();
}

void ChoosePort() {
    MenuLeave = true;
    S.DigiPort = PortList[SelectedPosition()];
}

void ChooseIRQ() {
    MenuLeave = true;
    S.DigiIRQ = static_cast<std::int16_t>(IrqList[SelectedPosition()]);
}

void ChooseDMA() {
    MenuLeave = true;
    const bool install = S.CurMenu == 8;
    S.DigiDMA = static_cast<std::int16_t>(DmaList[SelectedPosition()]);
    StandardBox("-- New Audio CONFIGURATION --");
    char line[64];
    SettingsLine(line, sizeof line);
    DrawTextCentred(140, kWhite, line);
    CopyRows(Image::Back, Image::Screen, 60, 138);
    if (WaitPrompt(7)) {
        S.NextMenu = install ? 6 : 3;
        return;
    }
    if (TestSound() == 1) {
        S.NextMenu = install ? 13 : 10;
        AskAudioTiming();
    } else {
        S.NextMenu = install ? 12 : 9;
    }
}

// The MIDI test shares the sound test's box handling.
int RunTestBox(void (*showBox)(), int (*play)()) {
    showBox();
    for (;;) {
        FlushKeys();
        while (!KeyWaiting()) Pass();
        const int k = ReadKey();
        if (k == ' ') {
            TestingLine(true);
            if (play() == 0)
                TestingLine(false);
            else
                showBox();
        } else if (k == 13) {
            return 1;
        } else if (k == 27) {
            return 2;
        } else if (k == 0) {
            ReadKey();
        }
    }
}

}  // namespace inst
