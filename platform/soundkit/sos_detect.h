// SPDX-License-Identifier: GPL-3.0-or-later
// The kit's sound-card detection, against the card the machine has installed.
#pragma once

#include "platform/soundkit/sos_digi.h"
#include "platform/soundkit/sos_types.h"

// What detection reports about a card. The lists hold 16-bit values ended by 0xFFFF.
struct _tagCAPABILITIES {
    BYTE szDeviceName[32];
    WORD wDeviceVersion;
    WORD wBitsPerSample;
    WORD wChannels;
    WORD wMinRate;
    WORD wMaxRate;
    WORD wMixerOnBoard;
    WORD wMixerFlags;
    WORD wFlags;
    const WORD *lpPortList;
    const WORD *lpDMAList;
    const WORD *lpIRQList;
    const WORD *lpRateList;
    WORD fBackground;
    WORD wDeviceID;
    WORD wTimerID;
};
using _SOS_CAPABILITIES = _tagCAPABILITIES;

inline constexpr WORD _SOS_LIST_END = 0xFFFF;

WORD sosDIGIDetectInit(LPSTR driverPath);
WORD sosDIGIDetectUnInit();
// The first card found: its capabilities, and its base port into *port.
WORD sosDIGIDetectFindFirst(_SOS_CAPABILITIES *caps, WORD *port);
// Whether a card of `deviceId` (or of a model that answers to it) is present.
WORD sosDIGIDetectFindHardware(WORD deviceId, _SOS_CAPABILITIES *caps, WORD *port);
// The port, IRQ and DMA channel of the card found last.
WORD sosDIGIDetectGetSettings(_SOS_HARDWARE *hardware);
