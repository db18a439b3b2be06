// SPDX-License-Identifier: GPL-3.0-or-later
// The installer's program-wide state, shared by every screen and menu.
#pragma once

#include <cstdint>
#include <cstdio>

namespace inst {

inline constexpr int kCompletionState = 9999;  // menu state after a finished installation sequence
inline constexpr int kNoDriver = -1;

struct InstState {
    std::int16_t CpuType = 0;
    std::int16_t FpuType = 0;
    std::uint8_t DisplayCode = 0;
    std::int16_t AdapterType = 0;
    std::int16_t MonitorType = 0;
    std::uint16_t DosVersion = 0;
    std::int32_t ConvMemK = 0, XmsFreeK = 0, EmsFreeK = 0;
    std::int16_t CDFirstDrive = 0, CDDriveCount = 0;
    std::int16_t CDDriveIndex = 3;
    std::int16_t CDSpeed = 0, CDTested = 0;
    std::int16_t VideoSpeed = 0, VideoTested = 0;
    std::int16_t MpegPresent = 0, MpegSetting = 0;
    std::int16_t JoyLeft = 0, JoyRight = 0, JoyUp = 0, JoyDown = 0;
    std::int16_t DigiEnabled = 0;
    std::uint16_t DigiCardID = 0, DigiPort = 0;
    std::int16_t DigiIRQ = 0, DigiDMA = 0;
    char DigiCardName[32] = {};
    std::int16_t ManualSelect = 0;
    std::int16_t GravisCard = 0;
    std::int16_t MidiType = 0;
    std::uint16_t MidiDeviceID = 0;
    char MidiName[32] = {};
    std::uint16_t FMPort = 0x388, GMPort = 0x330;
    std::int16_t MidiIRQ = 0;
    std::int16_t CloneTiming = 0;
    char InstallDir[40] = "C:\\GAMES\\TORVA";
    char StartDir[84] = {};
    std::int16_t InstallFiles = 0;
    std::int16_t NoSave = 0;
    std::int16_t QuitFlag = 0, ExitMessage = 0;
    int CurMenu = 0, NextMenu = 0;
    std::int16_t DiskErrCount = 0, DiskErrImmediate = 0;
    std::FILE *InstallLog = nullptr;
    int LogHandle = -1;
};

// The one state of the running installer.
extern InstState S;

// Data loaded at start: the README text (with its closing 1Ah) and the test sample.
extern std::uint8_t *ReadmeText;
extern std::uint32_t ReadmeLength;  // bytes including the closing 1Ah
extern std::uint8_t *TestSample;
extern std::uint32_t TestSampleLength;

// The CD read buffer and the progress bar's band save buffer.
inline constexpr std::uint32_t kCdBufferBytes = 16384;
inline constexpr std::uint32_t kBandSaveBytes = 3840;
extern std::uint8_t *CdBuffer;
extern std::uint8_t *BandSave;

// The menu engine's leave flag, set by every menu operation.
extern bool MenuLeave;

// Resets the whole state to the start of a run.
void ResetState();

}  // namespace inst
