// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/sound/midi.h"

#include "platform/machine/machine.h"
#include "platform/soundkit/sos.h"
#include "platform/soundkit/sos_errors.h"
#include "player/services/localise.h"
#include "player/services/services.h"
#include "player/sound/private/sound_state.h"

// The MIDI part of the sound state record.

// Reads a whole file into a block of its own; null when it cannot be opened,
// there is no memory for it or it cannot be read whole.
static std::uint8_t *LoadFile(const char *name, std::uint16_t *size) {
    *size = 0;
    FileInfo *fi = bopen(name);
    if (!fi) return nullptr;
    // Songs and banks are under 64 KB: the length is taken as 16 bits.
    std::int32_t length = bseek(fi, 0, 2);
    bseek(fi, 0, 0);
    auto len = static_cast<std::uint16_t>(length < 0 ? 0 : length & 0xFFFF);
    auto *block = static_cast<std::uint8_t *>(dmalloc(len));
    if (!block) {
        bclose(fi);
        return nullptr;
    }
    if (bread(fi, block, len) != len) {
        dfree(block);
        bclose(fi);
        return nullptr;
    }
    *size = len;
    bclose(fi);
    return block;
}

static int MidiInitFailed(WORD err) {
    vpc::conPrintf("\x10 MIDI Error: %d %s\n", err, sosGetErrorString(err));
    MIDI_UnInit();
    return 0;
}

// Reads a bank file and installs it. 0 when it was read and taken.
static int InstallBank(const char *name, std::uint8_t **block) {
    std::uint16_t size = 0;
    *block = LoadFile(name, &size);
    if (!*block) {
        vpc::conPrintf("\x10 MIDI Error: Could not load instruments.\n");
        MIDI_UnInit();
        return 1;
    }
    // A bank that is not a valid BNK is refused here rather than left silent.
    if (WORD err =
            sosMIDISetInsData(TheSound().wDriverHandle, reinterpret_cast<LPSTR>(*block), size)) {
        MidiInitFailed(err);
        return 1;
    }
    return 0;
}

int MIDI_Init(std::int16_t enable, const char *name, std::int16_t id, std::int16_t port,
              std::int16_t irq) {
    TheSound().MIDIEnabled = static_cast<std::uint16_t>(enable);
    if (!TheSound().MIDIEnabled) {
        vpc::conPrintf("\x10 Midi Disabled.\n");
        return 1;
    }
    sosMIDIInitSystem(nullptr, 0);
    TheSound().SOSMidiHardware = {static_cast<WORD>(port), static_cast<WORD>(irq), 0};
    TheSound().SOSMidiInitDriver = {};
    auto device = static_cast<WORD>(id);
    if (WORD err = sosMIDIInitDriver(device, &TheSound().SOSMidiHardware,
                                     &TheSound().SOSMidiInitDriver, &TheSound().wDriverHandle))
        return MidiInitFailed(err);
    if (device == _MIDI_FM) {
        if (InstallBank("melodic.bnk", &TheSound().lpInsts)) return 0;
        if (InstallBank("drum.bnk", &TheSound().lpDrums)) return 0;
    }
    TheSound().SongReady = 0;
    vpc::conPrintf("\x10 Midi Configuration:    %s", name ? name : "");
    vpc::conPrintf("\n           Port Address: %x\n", static_cast<std::uint16_t>(port));
    return 1;
}

void MIDI_LoadSong(const char *name, std::int16_t loops) {
    if (!TheSound().MIDIEnabled) return;
    MIDI_StopSong();
    MIDI_UnLoadSong();
    std::uint16_t size = 0;
    TheSound().lpSong = LoadFile(LocaliseFN(name), &size);
    if (!TheSound().lpSong) {
        TheSound().SongReady = 0;
        sdblog("Failed to load song\n");
        return;
    }
    TheSound().SOSMidiInitSong = {TheSound().lpSong, nullptr, size};
    for (int i = 0; i < 16; ++i) TheSound().SOSTrackMap.wTrackDevice[i] = _MIDI_MAP_TRACK;
    if (WORD err = sosMIDIInitSong(&TheSound().SOSMidiInitSong, &TheSound().SOSTrackMap,
                                   &TheSound().wSongHandle)) {
        sdblog("\x10 MIDI Error: %d %s\n", err, sosGetErrorString(err));
        dfree(TheSound().lpSong);
        TheSound().lpSong = nullptr;
        TheSound().SongReady = 0;
        return;
    }
    sosMIDISetSongLoops(TheSound().wSongHandle, loops > 0 ? static_cast<WORD>(loops) : 0);
    TheSound().SongLoops = loops;
    sdblog("midiinitsong succeeded\n\r");
    TheSound().SongReady = 1;
}

void MIDI_StartSong() {
    if (!TheSound().MIDIEnabled || !TheSound().SongReady) return;
    if (WORD err = sosMIDIStartSong(TheSound().wSongHandle))
        sdblog("\x10 MIDI Error: %d %s\n", err, sosGetErrorString(err));
    sdblog("midi Start song!\n\r");
}

void MIDI_StopSong() {
    if (!TheSound().MIDIEnabled || !TheSound().SongReady) return;
    sosMIDIStopSong(TheSound().wSongHandle);
    sdblog("Stop song!\n\r");
}

void MIDI_UnLoadSong() {
    if (!TheSound().MIDIEnabled) return;
    if (TheSound().SongReady) {
        sosMIDIUnInitSong(TheSound().wSongHandle);
        sdblog("reset midi driver\n\r");
        sosMIDIResetDriver(TheSound().wDriverHandle);
        if (TheSound().lpSong) {
            dfree(TheSound().lpSong);
            sdblog("freeing malloced bytes\n\r");
            TheSound().lpSong = nullptr;
        }
    }
    TheSound().SongReady = 0;
}

bool MIDI_SongEnding() {
    return TheSound().MIDIEnabled && TheSound().SongReady && TheSound().SongLoops > 0 &&
           !sosMIDISongDone(TheSound().wSongHandle);
}

int MIDI_UnInit() {
    if (!TheSound().MIDIEnabled) return 0;
    MIDI_StopSong();
    MIDI_UnLoadSong();
    sosMIDIResetDriver(TheSound().wDriverHandle);
    sosMIDIUnInitDriver(TheSound().wDriverHandle, 1);
    if (TheSound().lpInsts) dfree(TheSound().lpInsts);
    if (TheSound().lpDrums) dfree(TheSound().lpDrums);
    TheSound().lpInsts = TheSound().lpDrums = nullptr;
    int result = sosMIDIUnInitSystem();
    TheSound().MIDIEnabled = 0;
    return result;
}
