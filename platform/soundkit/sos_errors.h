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
