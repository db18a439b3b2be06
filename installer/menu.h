// SPDX-License-Identifier: GPL-3.0-or-later
// The table-driven menu engine over the installer's whole menu graph.
#pragma once

namespace inst {

inline constexpr int kMenuCount = 15;
inline constexpr int kItemCount = 80;
inline constexpr int kLabelChars = 48;

struct MenuItem {
    void (*Handler)();
    char Label[kLabelChars];
    int Next;
    const char *Help1;
    const char *Help2;
};

struct MenuRec {
    int FirstItem;
    int ItemCount;
    int TopY;
    const char *Title;
};

extern MenuRec Menus[kMenuCount];
extern MenuItem Items[kItemCount];

// Index of each run-time filled menu's first item.
inline constexpr int kDriveItems1 = 8, kDriveItems2 = 14, kPortItems1 = 20, kIrqItems1 = 26,
                     kDmaItems1 = 34, kPortItems2 = 40, kIrqItems2 = 46, kDmaItems2 = 54;
inline constexpr int kMaxDrives = 6, kMaxPorts = 6, kMaxIrqs = 8, kMaxDmas = 6;

void InitMenus();
void RunMenu();

}  // namespace inst
