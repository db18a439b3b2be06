// SPDX-License-Identifier: GPL-3.0-or-later
// The operations behind the menu items, and the internal steps other screens share.
#pragma once

#include <cstdint>

namespace inst {

// Main menu.
void FullInstall();
void VideoInformation();
void ConfigureJoystick();
void DeInstall();
void QuitInstallation();
// Drive menus.
void SpeedTestDrive();
void InstallDrive();
// Digital sound.
void AutoDetectCard();
void SelectCard();
void NoDigital();
void ChoosePort();
void ChooseIRQ();
void ChooseDMA();
// MIDI.
void MidiYes();
void MidiNo();
void ChooseMidiFM();
void ChooseMidiGeneral();
void ChooseMidiMT32();
void ChooseMidiAWE32();
void ChooseMidiSoundMaster();

// Detection (start-up) and the information screens.
void DetectCPU();
void GetDosVersion();
int GetConvMem();
void GetXmsFree();
void GetEmsFree();
int DetectCDROM();
bool GetDisplayCode();
void DetectMpeg();
void ShowSystemConfig();
void ShowSystemConfig2();
void ShowVideoConfig();
const char *CpuName(int type);
const char *FpuName(int type);
const char *AdapterName(int type);
const char *MonitorName(int type);

// Throughput tests.
int TestCDSpeed();
void TestVideoSpeed();
void StartProgress(int x, int y, std::uint32_t total);
void ShowProgress(std::uint32_t done);
// The bar's memory of the last figure shown, as the program is loaded.
void ResetProgressBar();

// Installation end of the run. False when a file could not be written (the
// user has been shown a warning).
bool CopyGameFiles();
int AskGameDir();
int AskInstallDir();

// Critical errors.
void DiskErrorScreen();

// Position of the selected item in the current menu (0 = first).
int SelectedPosition();

}  // namespace inst

namespace inst {
// Items that only leave their menu for the item's next state, and the README item.
void LeaveMenu();
void ViewReadmeItem();
}  // namespace inst

#include <string>
namespace inst {
// The install directory without its trailing cursor blank, for DOS calls.
std::string InstallPath();
}  // namespace inst

namespace inst {
std::uint16_t EnterHexPort(const char *example);
int TestMidi(std::uint16_t port, std::uint16_t deviceId);
}  // namespace inst

namespace inst {
// A line three pixels thick in the back buffer.
void DrawThickLine(int x1, int y1, int x2, int y2, std::uint8_t colour);
}  // namespace inst
