// SPDX-License-Identifier: GPL-3.0-or-later
// The kit's error codes. Their texts come from sosGetErrorString.
#pragma once

#include "platform/soundkit/sos_types.h"

enum : WORD {
    _ERR_TIMER_NOT_INITIALIZED = 1,
    _ERR_INVALID_POINTER = 2,
    _ERR_NO_SLOTS = 3,
    _ERR_INVALID_HANDLE = 4,
    _ERR_DRIVER_NOT_LOADED = 5,
    _ERR_NO_MEMORY = 6,
    _ERR_NO_HARDWARE = 7,
    _ERR_INVALID_DRIVER_ID = 8,
    _ERR_DETECT_NOT_INITIALIZED = 9,
    _ERR_INVALID_DATA = 10,
    _ERR_NOT_SUPPORTED = 11,
};

// Digital sound and detection.
enum : WORD {
    _ERR_SYSTEM_NOT_INITIALIZED = 20,
    _ERR_DRIVER_ALREADY_LOADED = 21,
    _ERR_HARDWARE_SETTINGS = 22,
    _ERR_NO_CARD_FOUND = 23,
};

// MIDI songs and instrument banks.
enum : WORD {
    _ERR_MIDI_NO_HEADER = 0x41,
    _ERR_MIDI_BAD_HEADER = 0x42,
    _ERR_MIDI_BAD_FORMAT = 0x43,
    _ERR_MIDI_NO_TRACKS = 0x44,
    _ERR_MIDI_BAD_DIVISION = 0x45,
    _ERR_MIDI_MISSING_TRACK = 0x46,
    _ERR_MIDI_TRUNCATED_TRACK = 0x47,
    _ERR_MIDI_BAD_LENGTH = 0x48,
    _ERR_MIDI_NO_RUNNING_STATUS = 0x49,
    _ERR_MIDI_TRUNCATED_EVENT = 0x4A,
    _ERR_MIDI_TOO_MANY_EVENTS = 0x4B,
    _ERR_MIDI_BAD_BANK = 0x4C,
    _ERR_MIDI_NO_SOUNDFONT = 0x4D,
};
// The text of a MIDI error code, or null for other codes.
const char *sosMIDIErrorString(WORD error);
