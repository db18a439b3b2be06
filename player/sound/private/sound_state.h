// SPDX-License-Identifier: GPL-3.0-or-later
// The player's sound state, in one record: the digital sound (the card, shot
// samples, stream sound, effect slots) and the MIDI driver and song. Every
// field starts as a freshly loaded program has it; the player resets the
// record by value when it starts (SoundReset).
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"
#include "platform/soundkit/sos.h"

inline constexpr int kSampleRecords = 8;  // start-sample records 0..7

struct SoundState {
    // Digital sound.
    std::uint16_t SNDEnabled = 0;
    std::uint16_t wDeviceID = 0;
    _SOS_HARDWARE SOSHardware{};
    _SOS_CAPABILITIES SOSDevice{};
    _SOS_INIT_DRIVER SOSInitDriver{};
    BYTE *SOSDMABuffer = nullptr;
    HANDLE SOSDriverHandle = 0;
    HANDLE SOSTimerEventHandle = 0;
    std::int16_t SampType = 0;  // 0 nothing, 1 a shot sample, 2 the stream sound
    std::int16_t SampToPlay = 0;
    std::int16_t SampInProgress = 0;
    std::int32_t SampLen = 0;
    std::uint16_t SampRate = 0;
    HANDLE SOSSampleHandle = 0;
    _SOS_START_SAMPLE SOSStartSample[kSampleRecords]{};
    // Effect slots: the kit handle, -1 free.
    volatile std::int16_t SampleInUse[kSampleRecords] = {-1, -1, -1, -1, -1, -1, -1, -1};
    volatile std::uint8_t XLAudPlaying = 0;  // the stream buffer to continue with next
    // What SND_Init brought up, so SND_UnInit takes down only that.
    struct Started {
        bool system = false;
        bool driver = false;
        bool timer = false;
    } started;

    // MIDI.
    std::uint16_t MIDIEnabled = 0;
    std::uint16_t wDriverHandle = 0;
    std::uint16_t wSongHandle = 0;
    std::uint8_t *lpInsts = nullptr;
    std::uint8_t *lpDrums = nullptr;
    std::uint8_t *lpSong = nullptr;
    std::uint16_t SongReady = 0;
    std::int16_t SongLoops = 0;  // of the song loaded; 0 plays it for ever
    _SOS_MIDI_HARDWARE SOSMidiHardware{};
    _SOS_MIDI_INIT_DRIVER SOSMidiInitDriver{};
    _SOS_MIDI_INIT_SONG SOSMidiInitSong{};
    _SOS_MIDI_TRACK_DEVICE SOSTrackMap{};
};

inline SoundState &TheSound() {
    return vpc::pc().record<SoundState>();
}
