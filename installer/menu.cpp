// SPDX-License-Identifier: GPL-3.0-or-later
#include "installer/menu.h"

#include <cstring>

#include "installer/inst_state.h"
#include "installer/operations.h"
#include "installer/screen.h"

namespace inst {

MenuRec Menus[kMenuCount];
MenuItem Items[kItemCount];

namespace {

int Selected = 0;  // index of the selected item

void set(int i, void (*handler)(), const char *label, int next, const char *h1 = "",
         const char *h2 = "") {
    Items[i].Handler = handler;
    std::strncpy(Items[i].Label, label, kLabelChars - 1);
    Items[i].Label[kLabelChars - 1] = 0;
    Items[i].Next = next;
    Items[i].Help1 = h1;
    Items[i].Help2 = h2;
}

void digitalItems(int first, int nextDetect, int nextNone) {
    set(first, AutoDetectCard, "Auto Detect Sound Card", nextDetect,
        "Warning: This May Result In A Crash!", "If so, try selecting a sound card manually");
    set(first + 1, SelectCard, "Select Sound Card", nextDetect, "Manually select a Sound Card",
        "Use this option if Auto Detect doesn't work");
    set(first + 2, NoDigital, "None", nextNone, "Select this option if you do not want",
        "any Digital Support");
}

void midiQuestion(int first, int nextYes, int nextNo) {
    set(first, MidiYes, "Yes", nextYes, "If your Sound Card supports MIDI you",
        "may choose this option");
    set(first + 1, MidiNo, "No", nextNo, "If you don't want any MIDI support",
        "select this option");
}

void midiTypes(int first, const char *general, int next) {
    set(first, ChooseMidiFM, "FM Midi", next, "This option is used for basic", "FM MIDI output");
    set(first + 1, ChooseMidiGeneral, general, next, "If your Sound Card supports General MIDI",
        "using MPU-401 then choose this option");
    set(first + 2, ChooseMidiMT32, "MT 32", next, "This option is used specifically for",
        "Roland MT 32 compatible Sound Cards");
    set(first + 3, ChooseMidiAWE32, "AWE32", next, "This option is used specifically for",
        "SoundBlaster AWE 32 Sound Cards");
    set(first + 4, ChooseMidiSoundMaster, "Sound Master II", next,
        "This option is used specifically for", "Sound Master II Sound Cards");
}

}  // namespace

int SelectedPosition() {
    return Selected - Menus[S.CurMenu].FirstItem;
}

void InitMenus() {
    const char *cdTitle = "-- Select CD Drive Letter --";
    const char *portTitle = "-- Select Audio PORT Address --";
    const char *irqTitle = "-- Select Audio IRQ --";
    const char *dmaTitle = "-- Select Audio DMA Channel --";
    const char *digiTitle = "-- Audio-DIGITAL Support Options --";
    const char *midiTitle = "-- Do You Want Audio-MIDI Support? --";
    const char *typeTitle = "-- Choose MIDI type --";
    Menus[0] = {0, 8, 97, "-- MAIN MENU --"};
    Menus[1] = {kDriveItems1, 0, 103, cdTitle};
    Menus[2] = {kDriveItems2, 0, 103, cdTitle};
    Menus[3] = {kPortItems1, 0, 103, portTitle};
    Menus[4] = {kIrqItems1, 0, 103, irqTitle};
    Menus[5] = {kDmaItems1, 0, 103, dmaTitle};
    Menus[6] = {kPortItems2, 0, 103, portTitle};
    Menus[7] = {kIrqItems2, 0, 103, irqTitle};
    Menus[8] = {kDmaItems2, 0, 103, dmaTitle};
    Menus[9] = {60, 3, 103, digiTitle};
    Menus[10] = {63, 2, 103, midiTitle};
    Menus[11] = {65, 5, 103, typeTitle};
    Menus[12] = {70, 3, 103, digiTitle};
    Menus[13] = {73, 2, 103, midiTitle};
    Menus[14] = {75, 5, 103, typeTitle};

    set(0, FullInstall, "Full TORVANEX Install", 2);
    set(1, ViewReadmeItem, "View 'README' file", 0);
    set(2, LeaveMenu, "Audio Configuration", 9);
    set(3, VideoInformation, "Video Information", 0);
    set(4, LeaveMenu, "CD-ROM Speed Test", 1);
    set(5, ConfigureJoystick, "Joystick/GamePad Config", 0);
    set(6, DeInstall, "DeInstall TORVANEX", 0);
    set(7, QuitInstallation, "Quit Installation", 0);
    for (int i = 0; i < kMaxDrives; ++i) {
        set(kDriveItems1 + i, SpeedTestDrive, "Drive 'A:'", 0);
        set(kDriveItems2 + i, InstallDrive, "Drive 'A:'", 12);
        set(kPortItems1 + i, ChoosePort, "", 4);
        set(kPortItems2 + i, ChoosePort, "", 7);
        set(kDmaItems1 + i, ChooseDMA, "", 0);
        set(kDmaItems2 + i, ChooseDMA, "", kCompletionState);
    }
    for (int i = 0; i < kMaxIrqs; ++i) {
        set(kIrqItems1 + i, ChooseIRQ, "", 5);
        set(kIrqItems2 + i, ChooseIRQ, "", 8);
    }
    digitalItems(60, 3, 10);
    midiQuestion(63, 11, 0);
    midiTypes(65, "General MIDI", 0);
    digitalItems(70, 6, 13);
    midiQuestion(73, 14, kCompletionState);
    midiTypes(75, "MPU-401", kCompletionState);
}

void RunMenu() {
    S.DiskErrCount = 0;
    S.DiskErrImmediate = 0;
    const MenuRec &menu = Menus[S.CurMenu];
    const int first = menu.FirstItem;
    Selected = first;
    if (menu.ItemCount == 0) {
        S.CurMenu = Items[first].Next;
        return;
    }
    CopyRows(Image::Background, Image::Back, 0, 100);
    DrawTextCentred(80, kWhite, menu.Title);
    MenuLeave = false;
    bool drawn = false;
    FlushKeys();
    const int last = first + menu.ItemCount - 1;
    while (!MenuLeave) {
        CopyRows(Image::Background, Image::Back, 89, 111);
        int y = menu.TopY;
        for (int i = first; i <= last; ++i) {
            if (i == Selected) {
                ShadeBox(70, y - 2, 180, 12);
                DrawTextCentred(y, kGreen, Items[i].Label);
                DrawTextCentred(182, kGreen, Items[i].Help1);
                DrawTextCentred(190, kGreen, Items[i].Help2);
            } else {
                DrawTextCentred(y, kWhite, Items[i].Label);
            }
            y += 12;
        }
        if (!drawn) {
            CopyRows(Image::Back, Image::Screen, 0, 200);
            drawn = true;
        } else {
            CopyRows(Image::Back, Image::Screen, 91, 108);
        }
        if (!KeyWaiting()) {
            Pass();
            continue;
        }
        const int k = ReadKey();
        if (k == 0) {
            const int scan = ReadKey();
            if (scan == 0x48 && Selected > first) --Selected;
            if (scan == 0x50 && Selected < last) ++Selected;
        } else if (k == 13) {
            S.NextMenu = Items[Selected].Next;
            Items[Selected].Handler();
            S.CurMenu = S.NextMenu;
        } else if (k == 27) {
            if (S.CurMenu == 0) {
                S.QuitFlag = 1;
                S.ExitMessage = 0;
                S.InstallFiles = 0;
                S.NoSave = 1;
            } else {
                S.CurMenu = 0;
            }
            MenuLeave = true;
        }
    }
}

}  // namespace inst
