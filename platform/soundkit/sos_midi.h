// SPDX-License-Identifier: GPL-3.0-or-later
// The kit's MIDI services: drivers for the MIDI devices, songs played by the
// kit's sequencer on the virtual clock.
//
// Devices: 0xA002 is the FM synthesiser (OPL emulation with AdLib banks set by
// sosMIDISetInsData). 0xA001 (MPU-401 General MIDI), 0xA004 (MT-32), 0xA000
// (Sound Master) and 0xA00A (UltraSound) all play on the General-MIDI synth.
// Songs are Standard MIDI Files, whatever their name.
#pragma once

#include "platform/soundkit/sos_types.h"

inline constexpr WORD _MIDI_SOUND_MASTER_II = 0xA000;
inline constexpr WORD _MIDI_MPU_401 = 0xA001;
inline constexpr WORD _MIDI_FM = 0xA002;
inline constexpr WORD _MIDI_MT_32 = 0xA004;
inline constexpr WORD _MIDI_GUS = 0xA00A;

inline constexpr int _SOS_MIDI_MAX_TRACKS = 32;
// A track-map entry that plays the track on the first driver opened. Any other
// value names a driver handle; a handle that is not open mutes the track.
inline constexpr WORD _MIDI_MAP_TRACK = 0x00FF;

struct _SOS_MIDI_HARDWARE {
    WORD wPort;
    WORD wIRQ;
    WORD wParam;
};

// Nothing of it is needed by these drivers; callers pass it zeroed.
struct _SOS_MIDI_INIT_DRIVER {
    WORD wDIGIDriverID;
    void *lpDriverMemory;
    void *sDIGIInitInfo;
    WORD wParam;
    DWORD dwParam;
};

using SosSongCallback = void (*)(WORD songHandle);

struct _SOS_MIDI_INIT_SONG {
    BYTE *lpSongData;
    SosSongCallback lpSongCallback;  // called when the song has played to its end
    // The song's byte count; 0: taken from the file's own chunk lengths, for
    // data in the machine's memory (never read past its end). Data elsewhere
    // needs its size here, else the song is refused.
    DWORD dwSongSize;
};

struct _SOS_MIDI_TRACK_DEVICE {
    WORD wTrackDevice[_SOS_MIDI_MAX_TRACKS];
};

WORD sosMIDIInitSystem(LPSTR driverPath, WORD flags);
WORD sosMIDIUnInitSystem();

WORD sosMIDIInitDriver(WORD deviceID, _SOS_MIDI_HARDWARE *hardware, _SOS_MIDI_INIT_DRIVER *init,
                       WORD *driverHandle);
// closeDriver is accepted for the callers' sake; the driver is always closed.
WORD sosMIDIUnInitDriver(WORD driverHandle, WORD closeDriver);
// All notes off and every channel back to its defaults.
WORD sosMIDIResetDriver(WORD driverHandle);
// Installs an AdLib bank on the FM driver: the first call after the driver
// starts sets the melodic bank, the second the drum bank, and so on in turn.
// `size` is the bank's byte count; a smaller value (the installer passes 363
// and 1) is taken as "the size the bank's header gives", for a bank in the
// machine's memory; a bank elsewhere needs its true size.
// Other devices accept the call and ignore the bank.
WORD sosMIDISetInsData(WORD driverHandle, LPSTR bank, WORD size);

// Prepares a song: parses it whole (a malformed file is refused with an error
// code that says what is wrong) and routes its tracks by the map.
WORD sosMIDIInitSong(_SOS_MIDI_INIT_SONG *song, _SOS_MIDI_TRACK_DEVICE *trackMap, WORD *songHandle);
WORD sosMIDIUnInitSong(WORD songHandle);
// Starts a song from its beginning at the present time.
WORD sosMIDIStartSong(WORD songHandle);
// Stops a song; its notes are cut at once.
WORD sosMIDIStopSong(WORD songHandle);
// Non-zero when the song has played to its end (or is not a song).
WORD sosMIDISongDone(WORD songHandle);
// Passes through the song for its next start; 0 repeats it until stopped.
// Songs play once unless told otherwise.
WORD sosMIDISetSongLoops(WORD songHandle, WORD passes);
