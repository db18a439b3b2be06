// SPDX-License-Identifier: GPL-3.0-or-later
// The machine profile: what the virtual PC is made of.
//
// Parsed from an INI-style file given with --machine=FILE (see docs/machine-profile.md);
// every field has the built-in default shown here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vpc {

// Whether a joystick is plugged into the game port.
enum class JoystickSetting : std::uint8_t {
    FromHost,  // when the host has one (a desktop game controller; never headless)
    Present,
    Absent,
};

struct MachineProfile {
    // Memory
    unsigned conventionalKB = 640;  // total conventional memory
    unsigned residentKB = 50;       // taken by DOS, drivers and the program itself
    bool xmsPresent = true;
    unsigned xmsTotalKB = 16384;
    std::uint16_t xmsVersion = 0x0300;
    std::uint16_t xmsRevision = 0x0350;

    // DOS
    std::uint8_t dosMajor = 6;
    std::uint8_t dosMinor = 22;

    // Display
    std::uint8_t displayCombination = 0x08;  // VGA with colour display
    bool mpegCard = false;
    bool mpegPaletteFix = false;

    // Digital sound card: the kit's device ID of the installed card (0 = none)
    // and the settings it is jumpered to. Detection finds exactly this card.
    std::uint16_t soundCardId = 0xE015;  // Sound Blaster 16
    std::uint16_t soundCardPort = 0x220;
    std::uint16_t soundCardIrq = 5;
    std::uint16_t soundCardDma = 1;

    // Processor: generation class 0 = 8086/88, 1 = 80286, 2 = 80386, 3 = 80486;
    // co-processor 0 = none, 1 = 8087, 2 = 80287, 3 = 80387, 4 = built in (486DX).
    std::uint8_t cpuClass = 3;
    std::uint8_t fpu = 4;

    // Expanded memory (an EMS driver with this many KB free).
    bool emsPresent = false;
    unsigned emsFreeKB = 0;

    // CD-ROM drives known to the CD-ROM extensions: the first letter and how
    // many (0: no extensions), and the data rate of the drives (0: reads
    // take no virtual time).
    char cdromFirst = 'D';
    unsigned cdromCount = 1;
    unsigned cdromKBps = 0;

    // Bytes per second the processor writes into video memory, in KB.
    unsigned videoKBps = 4000;

    // Game port.
    JoystickSetting joystick = JoystickSetting::FromHost;
};

}  // namespace vpc

namespace vpc {

// Reads a profile file over the defaults in `out`. On failure `error` names
// the file, the line and what was expected.
bool loadMachineProfile(const std::string &path, MachineProfile &out, std::string &error);
// The same over the text of a profile; `name` is used in messages.
bool parseMachineProfile(std::string_view text, const std::string &name, MachineProfile &out,
                         std::string &error);

}  // namespace vpc
