// SPDX-License-Identifier: GPL-3.0-or-later
// TORVA.CFG, the configuration file the installer writes and both programs
// read: twelve labelled lines (the machine the installer measured and the
// sound devices the user chose).
#pragma once

#include <cstdint>
#include <cstdio>

inline constexpr const char *kConfigFileName = "TORVA.CFG";

// The player's hardware configuration.
struct Config {
    std::int16_t Processor;  // 86, 286, 386 or 486
    char Bus[3];             // "SX" or "DX"
    char CDDrive;            // CD-ROM drive letter
    std::int16_t JoyEnable;
    std::int16_t JoyDetect;  // calibrate at start-up (never set from the file)
    std::int16_t x1, x2, y1, y2;
    std::int16_t MPEGEnable;
    std::int16_t DigiEnable;
    std::int16_t DigiDetect;  // detect the sound card (never set from the file)
    std::int16_t d_id;
    std::int16_t d_port;
    std::int16_t d_irq;
    std::int16_t d_dma;
    char d_name[32];
    std::int16_t MidiEnable;  // 0 music off, else the installer's MIDI kind
    std::int16_t m_id;
    std::int16_t m_port;
    std::int16_t m_irq;
    char m_name[32];
    std::int16_t Clone;
};

// The player's reading: twelve formatted scans in order over an open file,
// each going on where the last one stopped. Labels are not checked; a scan
// that stops early leaves the rest of its line's fields as they were.
void ScanPlayerConfig(std::FILE *f, Config *c);

// What the installer keeps of the configuration.
struct CfgSettings {
    std::int16_t processor;  // generation as read: 86, 286, 386, 486
    char processorClass[8];  // "86 SX", "286 SX", "386 SX", "486 SX", "486 DX", "Unknown"
    char videoAdapter[16];   // "VGA_or_better" or "SuperVGA"
    std::int16_t videoSpeed;
    std::int16_t cdDrive;  // drive index, 0 = A
    std::int16_t cdSpeed;
    std::uint16_t dosVersion;  // major in the low byte, minor in the high byte
    std::int16_t x1, x2, y1, y2;
    std::int16_t mpeg;
    std::int16_t digiEnable;
    char digiName[32];
    std::uint16_t digiId;
    std::uint16_t digiPort;
    std::int16_t digiIrq;
    std::int16_t digiDma;
    std::int16_t
        midiKind;  // 0 none, 1 FM, 2 MPU-401, 3 MT-32, 4 AWE32, 5 UltraSound, 6 Sound Master II
    char midiName[32];
    std::uint16_t midiId;
    std::uint16_t fmPort;
    std::uint16_t mpuPort;
    std::int16_t midiIrq;
    std::int16_t clone;
};

// The installer's reading over an open file (updates only what it reads).
void ScanInstallerConfig(std::FILE *f, CfgSettings *s);
// Reads the named file into `s`; 1 when it was read, 0 when it is missing
// (the settings stay as they were).
int ReadInstallerConfig(const char *name, CfgSettings *s);
// Writes the twelve lines to `f`.
void PrintInstallerConfig(std::FILE *f, const CfgSettings *s);
// Writes the named file through a temporary file that replaces it only when
// complete; 0 on success, -1 when it could not be written (the old file, if
// any, is left as it was).
int WriteInstallerConfig(const char *name, const CfgSettings *s);
