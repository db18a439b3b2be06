#include "player/sound/midi.h"

#include "platform/machine/machine.h"
#include "platform/soundkit/sos.h"
#include "platform/soundkit/sos_errors.h"
#include "player/sound/sound_state.h"
#include "player/startup/localise.h"
#include "player/startup/services.h"

// The MIDI part of the sound state record.
static constexpr auto &MIDIEnabled = TheSound.MIDIEnabled;
static constexpr auto &wDriverHandle = TheSound.wDriverHandle;
static constexpr auto &wSongHandle = TheSound.wSongHandle;
static constexpr auto &lpInsts = TheSound.lpInsts;
static constexpr auto &lpDrums = TheSound.lpDrums;
static constexpr auto &lpSong = TheSound.lpSong;
static constexpr auto &SongReady = TheSound.SongReady;
static constexpr auto &SOSMidiHardware = TheSound.SOSMidiHardware;
static constexpr auto &SOSMidiInitDriver = TheSound.SOSMidiInitDriver;
static constexpr auto &SOSMidiInitSong = TheSound.SOSMidiInitSong;
static constexpr auto &SOSTrackMap = TheSound.SOSTrackMap;
static constexpr auto &SongLoops = TheSound.SongLoops;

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
    if (WORD err = sosMIDISetInsData(wDriverHandle, reinterpret_cast<LPSTR>(*block), size)) {
        MidiInitFailed(err);
        return 1;
    }
    return 0;
}

int MIDI_Init(std::int16_t enable, const char *name, std::int16_t id, std::int16_t port,
              std::int16_t irq) {
    MIDIEnabled = static_cast<std::uint16_t>(enable);
    if (!MIDIEnabled) {
        vpc::conPrintf("\x10 Midi Disabled.\n");
        return 1;
    }
    sosMIDIInitSystem(nullptr, 0);
    SOSMidiHardware = {static_cast<WORD>(port), static_cast<WORD>(irq), 0};
    SOSMidiInitDriver = {};
    auto device = static_cast<WORD>(id);
    if (WORD err = sosMIDIInitDriver(device, &SOSMidiHardware, &SOSMidiInitDriver, &wDriverHandle))
        return MidiInitFailed(err);
    if (device == _MIDI_FM) {
        if (InstallBank("melodic.bnk", &lpInsts)) return 0;
        if (InstallBank("drum.bnk", &lpDrums)) return 0;
    }
    SongReady = 0;
    vpc::conPrintf("\x10 Midi Configuration:    %s", name ? name : "");
    vpc::conPrintf("\n           Port Address: %x\n", static_cast<std::uint16_t>(port));
    return 1;
}

void MIDI_LoadSong(const char *name, std::int16_t loops) {
    if (!MIDIEnabled) return;
    MIDI_StopSong();
    MIDI_UnLoadSong();
    std::uint16_t size = 0;
    lpSong = LoadFile(LocaliseFN(name), &size);
    if (!lpSong) {
        SongReady = 0;
        sdblog("Failed to load song\n");
        return;
    }
    SOSMidiInitSong = {lpSong, nullptr, size};
    for (int i = 0; i < 16; ++i) SOSTrackMap.wTrackDevice[i] = _MIDI_MAP_TRACK;
    if (WORD err = sosMIDIInitSong(&SOSMidiInitSong, &SOSTrackMap, &wSongHandle)) {
        sdblog("\x10 MIDI Error: %d %s\n", err, sosGetErrorString(err));
        dfree(lpSong);
        lpSong = nullptr;
        SongReady = 0;
        return;
    }
    sosMIDISetSongLoops(wSongHandle, loops > 0 ? static_cast<WORD>(loops) : 0);
    SongLoops = loops;
    sdblog("midiinitsong succeeded\n\r");
    SongReady = 1;
}

void MIDI_StartSong() {
    if (!MIDIEnabled || !SongReady) return;
    if (WORD err = sosMIDIStartSong(wSongHandle))
        sdblog("\x10 MIDI Error: %d %s\n", err, sosGetErrorString(err));
    sdblog("midi Start song!\n\r");
}

void MIDI_StopSong() {
    if (!MIDIEnabled || !SongReady) return;
    sosMIDIStopSong(wSongHandle);
    sdblog("Stop song!\n\r");
}

void MIDI_UnLoadSong() {
    if (!MIDIEnabled) return;
    if (SongReady) {
        sosMIDIUnInitSong(wSongHandle);
        sdblog("reset midi driver\n\r");
        sosMIDIResetDriver(wDriverHandle);
        if (lpSong) {
            dfree(lpSong);
            sdblog("freeing malloced bytes\n\r");
            lpSong = nullptr;
        }
    }
    SongReady = 0;
}

bool MIDI_SongEnding() {
    return MIDIEnabled && SongReady && SongLoops > 0 && !sosMIDISongDone(wSongHandle);
}

int MIDI_UnInit() {
    if (!MIDIEnabled) return 0;
    MIDI_StopSong();
    MIDI_UnLoadSong();
    sosMIDIResetDriver(wDriverHandle);
    sosMIDIUnInitDriver(wDriverHandle, 1);
    if (lpInsts) dfree(lpInsts);
    if (lpDrums) dfree(lpDrums);
    lpInsts = lpDrums = nullptr;
    int result = sosMIDIUnInitSystem();
    MIDIEnabled = 0;
    return result;
}
