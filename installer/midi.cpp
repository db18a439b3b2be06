// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI: the question, the device choice, the port screens with the
// hexadecimal editor, and the test tune.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "installer/inst_state.h"
#include "installer/install_main.h"
#include "installer/operations.h"
#include "installer/screen.h"
#include "installer/sound_card.h"
#include "platform/machine/exit.h"
#include "platform/machine/machine.h"
#include "platform/soundkit/sos.h"

namespace inst {

namespace {

constexpr std::uint16_t kFmDevice = 0xA002;

struct MidiChoice {
    std::int16_t type;
    std::uint16_t id;
    const char *name;
    std::uint16_t preset;  // MPU port forced by the choice, 0 for none
};
constexpr MidiChoice kFm{1, 0xA002, "FM", 0};
constexpr MidiChoice kGeneral{2, 0xA001, "MPU401", 0};
constexpr MidiChoice kMt32{3, 0xA004, "MT32", 0};
constexpr MidiChoice kAwe32{4, 0xA001, "MPU401", 0x330};
constexpr MidiChoice kUltraSound{5, 0xA00A, "UltraSound", 0x220};
constexpr MidiChoice kSoundMaster{6, 0xA000, "SoundMaster", 0};

std::uint16_t TestPort = 0, TestDevice = 0;

void AskPort(bool fm) {
    std::uint16_t &port = fm ? S.FMPort : S.GMPort;
    for (;;) {
        RestoreBackground();
        ShadeBox(24, 100, 272, 80);
        DrawTextCentred(106, kGreen, fm ? "-- FM Midi selected--" : "-- General Midi selected--");
        char line[64];
        std::snprintf(line, sizeof line, "%s%x hex.",
                      fm ? "The FM port is set to " : "The GM port is set to ", port);
        DrawTextCentred(128, kWhite, line);
        DrawTextCentred(150, kWhite, "WARNING!");
        DrawTextCentred(160, kWhite, "Changing this to an incorrect port");
        DrawTextCentred(170, kWhite, "value may cause a SYSTEM CRASH!");
        CopyRows(Image::Back, Image::Screen, 60, 138);
        const int next = S.NextMenu;
        const int cur = S.CurMenu;
        const int esc = WaitPrompt(7);
        S.NextMenu = next;
        S.CurMenu = cur;
        if (!esc) return;
        port = EnterHexPort(fm ? "E.G. '388'." : "E.G. '330'.");
    }
}

void ShowMidiTestBox() {
    RestoreBackground();
    ShadeBox(24, 100, 272, 80);
    DrawTextCentred(106, kGreen, "-- Testing Midi OUTPUT --");
    DrawTextCentred(130, kWhite, "Press SPACE to play a test MIDI tune,");
    DrawTextCentred(142, kWhite, "ENTER to continue,");
    DrawTextCentred(154, kWhite, "or ESC to choose new MIDI format.");
    CopyRows(Image::Back, Image::Screen, 60, 138);
}

int PlayTestTune() {
    _SOS_MIDI_TRACK_DEVICE tracks{};
    for (WORD &t : tracks.wTrackDevice) t = 0x00FF;
    std::uint32_t songLen = 0, melLen = 0, drumLen = 0;
    std::uint8_t *song = LoadWholeFile("twang.hmi", 0, songLen);
    std::uint8_t *melodic = song ? LoadWholeFile("melodic.bnk", 0, melLen) : nullptr;
    std::uint8_t *drum = melodic ? LoadWholeFile("drum.bnk", 0, drumLen) : nullptr;
    if (!drum) {
        FarFree(song);
        FarFree(melodic);
        vpc::exitProgram(1);
    }
    int result = 0;
    sosTIMERInitSystem(0xFF00, 0);
    sosMIDIInitSystem(nullptr, 0);
    _SOS_MIDI_HARDWARE hw{};
    hw.wPort = TestPort;
    hw.wIRQ = static_cast<WORD>(S.DigiIRQ);
    _SOS_MIDI_INIT_DRIVER init{};
    WORD driver = 0, songHandle = 0;
    if (sosMIDIInitDriver(TestDevice, &hw, &init, &driver) != 0) {
        ShowSOSInitError();
        sosTIMERUnInitSystem(0);
        sosMIDIUnInitSystem();
        result = 1;
    } else {
        bool ok = true;
        if (TestDevice == kFmDevice)
            ok = sosMIDISetInsData(driver, reinterpret_cast<LPSTR>(melodic), 363) == 0 &&
                 sosMIDISetInsData(driver, reinterpret_cast<LPSTR>(drum), 1) == 0;
        _SOS_MIDI_INIT_SONG songRec{};
        songRec.lpSongData = song;
        ok = ok && sosMIDIInitSong(&songRec, &tracks, &songHandle) == 0;
        if (!ok) {
            sosMIDIUnInitDriver(driver, 1);
            sosMIDIUnInitSystem();
            sosTIMERUnInitSystem(0);
            ShowSOSInitError();
            result = 1;
        } else {
            sosMIDIStartSong(songHandle);
            while (!sosMIDISongDone(songHandle) && !vpc::pc().quitRequested()) {
                if (KeyWaiting()) {
                    if (ReadKey() == 27) break;
                } else {
                    Pass();
                }
            }
            sosMIDIStopSong(songHandle);
            sosMIDIUnInitSong(songHandle);
            sosMIDIResetDriver(driver);
            sosMIDIUnInitDriver(driver, 1);
            sosTIMERUnInitSystem(0);
            sosMIDIUnInitSystem();
        }
    }
    FarFree(song);
    FarFree(melodic);
    FarFree(drum);
    return result;
}

void ChooseMidi(const MidiChoice &c) {
    MenuLeave = true;
    const bool install = S.CurMenu >= 13 || S.NextMenu == kCompletionState;
    S.MidiType = c.type;
    S.MidiDeviceID = c.id;
    std::snprintf(S.MidiName, sizeof S.MidiName, "%s", c.name);
    if (c.preset) S.GMPort = c.preset;
    const bool fm = c.type == 1;
    AskPort(fm);
    if (TestMidi(fm ? S.FMPort : S.GMPort, c.id) == 2) S.NextMenu = install ? 13 : 10;
}

}  // namespace

std::uint16_t EnterHexPort(const char *example) {
    FlushKeys();
    char text[9] = "       ";
    int pos = 1;
    CopyRows(Image::Background, Image::Back, 120, 80);
    ShadeBox(24, 120, 272, 60);
    DrawTextCentred(134, kWhite, "Please enter a new HEX port value.");
    DrawTextCentred(144, kWhite, example);
    CopyRows(Image::Back, Image::Screen, 60, 138);
    EditLine(text, pos, 1, 4, false, 160, 10);  // Esc takes the value as Enter does
    text[pos] = 0;
    return static_cast<std::uint16_t>(std::strtoul(text, nullptr, 16));
}

int TestMidi(std::uint16_t port, std::uint16_t deviceId) {
    TestPort = port;
    TestDevice = deviceId;
    return RunTestBox(ShowMidiTestBox, PlayTestTune);
}

void MidiYes() {
    MenuLeave = true;
    if (S.GravisCard == 1) {
        const bool install = S.CurMenu == 13;
        S.NextMenu = install ? kCompletionState : 0;
        ChooseMidi(kUltraSound);
    }
}

void MidiNo() {
    MenuLeave = true;
    S.MidiType = 0;
    S.MidiDeviceID = 0;
    std::strcpy(S.MidiName, "NULL");
}

void ChooseMidiFM() {
    ChooseMidi(kFm);
}
void ChooseMidiGeneral() {
    ChooseMidi(kGeneral);
}
void ChooseMidiMT32() {
    ChooseMidi(kMt32);
}
void ChooseMidiAWE32() {
    ChooseMidi(kAwe32);
}
void ChooseMidiSoundMaster() {
    ChooseMidi(kSoundMaster);
}

}  // namespace inst
