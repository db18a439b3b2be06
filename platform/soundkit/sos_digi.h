// SPDX-License-Identifier: GPL-3.0-or-later
// The kit's digital sound: the driver, samples, continuation and end callbacks.
//
// Samples are unsigned 8-bit mono. Each started sample is a voice of the
// kit's mixer; its end callback runs at the virtual time its last sample is
// played, in "interrupt" context (inside the machine's idle()).
#pragma once

#include "platform/soundkit/sos_timer.h"
#include "platform/soundkit/sos_types.h"

// Hardware settings of a card.
struct _SOS_HARDWARE {
    WORD wPort;
    WORD wIRQ;
    WORD wDMA;
    WORD wParam;
};

// Driver set-up. The kit fills lpFillHandler: the routine that moves the
// card's output forward, to be registered on the timer service. With
// wAllocateBuffer non-zero the kit allocates a wBufferSize buffer itself
// into lpBuffer and frees it when the driver is closed with that request.
struct _SOS_INIT_DRIVER {
    WORD wBufferSize;
    BYTE *lpBuffer;
    WORD wAllocateBuffer;
    WORD wSampleRate;  // output rate the driver is opened at; 0 = 22050
    WORD wParam;
    DWORD dwParam;
    SosTimerRoutine lpFillHandler;
    void *lpDriverMemory;
    void *lpTimerMemory;
    WORD wTimerID;
};

// Called when a started or continued buffer has been played: the driver
// handle, the reason (_SAMPLE_PROCESSED) and the sample handle.
using SosSampleCallback = void (*)(WORD driverHandle, WORD action, WORD sampleHandle);

enum : WORD {
    _SAMPLE_PROCESSED = 0,
    _SAMPLE_DONE = 1,
};

// Sample flags.
enum : WORD {
    _UNSIGNED_8BIT = 0x0020,  // data is unsigned 8-bit (the only form the kit plays)
    _LOOPING = 0x4000,        // play wLoopCount times; 0 or 0xFFFF = until stopped
};

// Playback channel.
enum : WORD {
    _LEFT_CHANNEL = 0,
    _RIGHT_CHANNEL = 1,
    _CENTER_CHANNEL = 2,  // both sides (any other value too)
};

// Volume at and above this value is full level; below it the level is linear.
inline constexpr WORD _VOLUME_FULL = 0x1000;

// One sample to start or continue. Fields not set must be 0.
struct _SOS_START_SAMPLE {
    BYTE *lpSamplePtr;
    DWORD dwSampleSize;
    WORD wLoopCount;
    WORD wChannel;
    WORD wVolume;
    WORD wSampleID;
    SosSampleCallback lpCallback;
    WORD wSamplePort;
    WORD wSampleFlags;
    DWORD dwSampleByteLength;
    DWORD dwSampleLoopPoint;
    DWORD dwSampleLoopLength;
    WORD wSampleRate;  // the data's own rate; 0 = the driver's rate
};

inline constexpr HANDLE _SOS_NO_SAMPLE = 0xFFFF;  // what a refused start returns

WORD sosDIGIInitSystem(LPSTR driverPath, WORD flags);
WORD sosDIGIUnInitSystem();

// A buffer for the driver from conventional memory; null when there is none.
BYTE *sosDIGIAllocateBuffer(WORD size);
void sosFree(void *block);

WORD sosDIGIInitDriver(WORD deviceId, _SOS_HARDWARE *hardware, _SOS_INIT_DRIVER *init,
                       HANDLE *driver);
// stopSamples: silence what plays; freeBuffer: free a buffer the kit allocated.
WORD sosDIGIUnInitDriver(HANDLE driver, WORD stopSamples, WORD freeBuffer);

// Returns the sample handle, or _SOS_NO_SAMPLE when nothing could be started.
HANDLE sosDIGIStartSample(HANDLE driver, _SOS_START_SAMPLE *sample);
// Queues `sample` to follow what `handle` plays without a gap (starts it when
// that sample has already ended).
WORD sosDIGIContinueSample(HANDLE driver, HANDLE handle, _SOS_START_SAMPLE *sample);
WORD sosDIGIStopSample(HANDLE driver, HANDLE handle);
// Samples still playing on the driver.
WORD sosDIGISamplesPlaying(HANDLE driver);
// Non-zero when the sample has been played to its end or stopped.
WORD sosDIGISampleDone(HANDLE driver, HANDLE handle);
