// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/soundkit/sos_errors.h"

const char *sosGetErrorString(WORD error) {
    switch (error) {
        case _ERR_NO_ERROR:
            return "No error.";
        case _ERR_TIMER_NOT_INITIALIZED:
            return "The timer service is not started.";
        case _ERR_INVALID_POINTER:
            return "A required pointer or routine was missing.";
        case _ERR_NO_SLOTS:
            return "No free slot for another timer event, sample or song.";
        case _ERR_INVALID_HANDLE:
            return "The handle does not name an open driver, sample or song.";
        case _ERR_DRIVER_NOT_LOADED:
            return "The driver is not loaded.";
        case _ERR_NO_MEMORY:
            return "Not enough memory.";
        case _ERR_NO_HARDWARE:
            return "The sound hardware was not found.";
        case _ERR_INVALID_DRIVER_ID:
            return "Unknown device ID.";
        case _ERR_DETECT_NOT_INITIALIZED:
            return "Detection is not started.";
        case _ERR_INVALID_DATA:
            return "The data is not valid for this operation.";
        case _ERR_NOT_SUPPORTED:
            return "The operation is not supported by this device.";
        case _ERR_SYSTEM_NOT_INITIALIZED:
            return "The digital sound system is not started.";
        case _ERR_DRIVER_ALREADY_LOADED:
            return "A digital driver is already loaded.";
        case _ERR_HARDWARE_SETTINGS:
            return "The card does not answer at that port, IRQ and DMA channel.";
        case _ERR_NO_CARD_FOUND:
            return "No supported sound card was found.";
        default:
            if (const char *midi = sosMIDIErrorString(error)) return midi;
            return "Unknown sound kit error.";
    }
}
