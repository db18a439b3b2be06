// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/soundkit/sos_midi.h"

#include <cstring>
#include <span>

#include "platform/machine/byte_cursor.h"
#include "platform/machine/machine.h"
#include "platform/soundkit/midi/bnk.h"
#include "platform/soundkit/midi/gm_synth.h"
#include "platform/soundkit/midi/midi_kit.h"
#include "platform/soundkit/midi/smf.h"
#include "platform/soundkit/mixer.h"
#include "platform/soundkit/sos_errors.h"

namespace vpc {
namespace {

// The synths are heard through the machine's mixer.
class MixerOutput : public MidiOutput {
  public:
    explicit MixerOutput(Mixer &mixer) : mixer_(mixer) {}
    void add(AudioSource &s) override { mixer_.addSource(&s); }
    void remove(AudioSource &s) override { mixer_.removeSource(&s); }
    void catchUp() override { mixer_.catchUp(); }

  private:
    Mixer &mixer_;
};

}  // namespace

// The mixer is made first, so that it outlives the kit (devices go newest first).
MidiKit::MidiKit(Machine &m)
    : m_(m), mixerOutput_(std::make_unique<MixerOutput>(m.device<Mixer>())) {}

// The machine is going away: songs stop and the synths leave the mixer. An
// output a test set may already be gone and is not told.
MidiKit::~MidiKit() {
    for (auto &s : songs) s.sequencer.reset();
    for (auto &d : drivers)
        if (d.open && !output_) mixerOutput_->remove(*d.synth);
}

MidiOutput &MidiKit::output() {
    return output_ ? *output_ : *mixerOutput_;
}

MidiKit::Driver *MidiKit::driverFor(const Song &song, int track) {
    WORD entry = track < _SOS_MIDI_MAX_TRACKS ? song.map[track] : _MIDI_MAP_TRACK;
    if (entry == _MIDI_MAP_TRACK) {
        for (auto &d : drivers)
            if (d.open) return &d;
        return nullptr;
    }
    if (entry < kMaxDrivers && drivers[entry].open) return &drivers[entry];
    return nullptr;
}

}  // namespace vpc

using vpc::MidiKit;

namespace {

MidiKit *kit() {
    vpc::Machine *m = vpc::currentMachine();
    if (!m) return nullptr;
    MidiKit &k = m->device<MidiKit>();
    return k.on ? &k : nullptr;
}

MidiKit::Driver *driver(MidiKit &k, WORD handle) {
    if (handle >= MidiKit::kMaxDrivers || !k.drivers[handle].open) return nullptr;
    return &k.drivers[handle];
}

MidiKit::Song *song(MidiKit &k, WORD handle) {
    if (handle >= MidiKit::kMaxSongs || !k.songs[handle].used) return nullptr;
    return &k.songs[handle];
}

bool isGeneralMidi(WORD id) {
    return id == _MIDI_MPU_401 || id == _MIDI_MT_32 || id == _MIDI_SOUND_MASTER_II ||
           id == _MIDI_GUS;
}

// The bytes a caller's pointer may be read over: never past the machine's
// memory when it lies there; 0 for memory outside it, whose size only the
// caller knows.
std::size_t readable(const void *p) {
    auto &mem = vpc::pc().memory();
    if (!mem.contains(p)) return 0;
    std::size_t offset =
        static_cast<std::size_t>(static_cast<const std::uint8_t *>(p) - mem.base());
    std::size_t total = vpc::kMegabyte + 0x10000;
    std::size_t left = offset < total ? total - offset : 0;
    while (left && !mem.contains(p, left)) left /= 2;  // the arena's extent, should it differ
    return left;
}

// The length of a Standard MIDI File from its own chunk lengths, within `limit`.
std::size_t smfSize(const std::uint8_t *p, std::size_t limit) {
    if (limit < 14 || std::memcmp(p, "MThd", 4) != 0) return std::min<std::size_t>(limit, 14);
    vpc::ByteCursor header(p, limit);
    header.skip(4);
    std::size_t pos = 8 + std::size_t{header.be32()};
    if (pos > limit) return limit;
    header.skip(2);  // the format
    const int tracks = header.be16();
    vpc::ByteCursor chunks(p, limit);
    chunks.skip(pos);
    for (int found = 0; found < tracks && chunks.remaining() >= 8;) {
        if (std::memcmp(chunks.bytes(4).data(), "MTrk", 4) == 0) ++found;
        std::size_t len = chunks.be32();
        if (chunks.remaining() < len) return limit;
        chunks.skip(len);
    }
    return chunks.pos();
}

WORD smfErrorCode(vpc::SmfError e) {
    return static_cast<WORD>(0x40 + static_cast<int>(e));
}

}  // namespace

const char *sosMIDIErrorString(WORD error) {
    switch (error) {
        case _ERR_MIDI_NO_HEADER:
            return "The song is not a MIDI file (no MThd header).";
        case _ERR_MIDI_BAD_HEADER:
            return "The song's MIDI header is too short.";
        case _ERR_MIDI_BAD_FORMAT:
            return "The song is a MIDI file of a format other than 0 or 1.";
        case _ERR_MIDI_NO_TRACKS:
            return "The song has no MIDI tracks.";
        case _ERR_MIDI_BAD_DIVISION:
            return "The song's MIDI time division is zero.";
        case _ERR_MIDI_MISSING_TRACK:
            return "The song has fewer MIDI tracks than its header says.";
        case _ERR_MIDI_TRUNCATED_TRACK:
            return "A MIDI track runs past the end of the song.";
        case _ERR_MIDI_BAD_LENGTH:
            return "A MIDI delta time or length in the song is malformed.";
        case _ERR_MIDI_NO_RUNNING_STATUS:
            return "The song has MIDI data without a status byte.";
        case _ERR_MIDI_TRUNCATED_EVENT:
            return "A MIDI event in the song is cut short.";
        case _ERR_MIDI_TOO_MANY_EVENTS:
            return "The song has too many MIDI events.";
        case _ERR_MIDI_BAD_BANK:
            return "The instrument bank is not a valid AdLib BNK bank.";
        case _ERR_MIDI_NO_SOUNDFONT:
            return "The SoundFont for the General-MIDI synth could not be loaded.";
        default:
            return nullptr;
    }
}

WORD sosMIDIInitSystem(LPSTR, WORD) {
    if (!vpc::currentMachine()) return _ERR_DRIVER_NOT_LOADED;
    vpc::pc().device<MidiKit>().on = true;
    return _ERR_NO_ERROR;
}

WORD sosMIDIUnInitSystem() {
    MidiKit *k = kit();
    if (!k) return _ERR_NO_ERROR;
    for (WORD s = 0; s < MidiKit::kMaxSongs; ++s) sosMIDIUnInitSong(s);
    for (WORD d = 0; d < MidiKit::kMaxDrivers; ++d)
        if (k->drivers[d].open) sosMIDIUnInitDriver(d, 1);
    k->on = false;
    return _ERR_NO_ERROR;
}

WORD sosMIDIInitDriver(WORD deviceID, _SOS_MIDI_HARDWARE *, _SOS_MIDI_INIT_DRIVER *,
                       WORD *driverHandle) {
    if (driverHandle) *driverHandle = 0xFFFF;
    MidiKit *k = kit();
    if (!k) return _ERR_DRIVER_NOT_LOADED;
    if (!driverHandle) return _ERR_INVALID_POINTER;
    if (deviceID != _MIDI_FM && !isGeneralMidi(deviceID)) return _ERR_INVALID_DRIVER_ID;
    WORD h = 0;
    while (h < MidiKit::kMaxDrivers && k->drivers[h].open) ++h;
    if (h == MidiKit::kMaxDrivers) return _ERR_NO_SLOTS;
    MidiKit::Driver d;
    d.deviceId = deviceID;
    // The player's settings may put another synth behind the device the
    // program chose; General MIDI without a usable SoundFont stays FM then.
    const MidiKit::Synth forced = k->forcedSynth();
    bool fm = forced == MidiKit::Synth::Fm ||
              (forced != MidiKit::Synth::GeneralMidi && deviceID == _MIDI_FM);
    if (!fm) {
        auto gm = std::make_unique<vpc::GmSynth>();
        if (gm->loadSoundFont(k->soundFont()))
            d.synth = std::move(gm);
        else if (forced != MidiKit::Synth::GeneralMidi)
            return _ERR_MIDI_NO_SOUNDFONT;
        else
            fm = true;
    }
    if (fm) {
        auto synth = std::make_unique<vpc::FmSynth>();
        d.fm = synth.get();
        d.synth = std::move(synth);
    }
    d.open = true;
    k->drivers[h] = std::move(d);
    k->output().add(*k->drivers[h].synth);
    *driverHandle = h;
    return _ERR_NO_ERROR;
}

WORD sosMIDIUnInitDriver(WORD driverHandle, WORD) {
    MidiKit *k = kit();
    if (!k) return _ERR_DRIVER_NOT_LOADED;
    MidiKit::Driver *d = driver(*k, driverHandle);
    if (!d) return _ERR_INVALID_HANDLE;
    k->output().catchUp();
    d->synth->silence();
    k->output().remove(*d->synth);
    *d = {};
    return _ERR_NO_ERROR;
}

WORD sosMIDIResetDriver(WORD driverHandle) {
    MidiKit *k = kit();
    if (!k) return _ERR_DRIVER_NOT_LOADED;
    MidiKit::Driver *d = driver(*k, driverHandle);
    if (!d) return _ERR_INVALID_HANDLE;
    k->output().catchUp();
    d->synth->reset();
    return _ERR_NO_ERROR;
}

WORD sosMIDISetInsData(WORD driverHandle, LPSTR bank, WORD size) {
    MidiKit *k = kit();
    if (!k) return _ERR_DRIVER_NOT_LOADED;
    MidiKit::Driver *d = driver(*k, driverHandle);
    if (!d) return _ERR_INVALID_HANDLE;
    if (!bank) return _ERR_INVALID_POINTER;
    if (!d->fm) return _ERR_NO_ERROR;
    auto *p = reinterpret_cast<const std::uint8_t *>(bank);
    std::size_t limit = readable(p);
    if (limit == 0) {
        if (size < vpc::kBnkHeaderBytes) return _ERR_INVALID_DATA;  // no way to know its end
        limit = size;
    }
    if (limit < vpc::kBnkHeaderBytes) return _ERR_MIDI_BAD_BANK;
    // A size below what the header gives (the installer passes 363 and 1) means
    // the header's size; either way never past the memory the bank lies in.
    std::size_t fromHeader = vpc::bnkSizeFromHeader({p, vpc::kBnkHeaderBytes});
    if (fromHeader == 0) return _ERR_MIDI_BAD_BANK;
    std::size_t n = std::min(std::max<std::size_t>(size, fromHeader), limit);
    vpc::BnkBank parsed;
    std::string error;
    if (!vpc::parseBnk({p, n}, parsed, error)) return _ERR_MIDI_BAD_BANK;
    k->output().catchUp();
    d->synth->silence();
    ++k->banksInstalled;
    if (d->banksSet++ % 2 == 0)
        d->fm->setMelodicBank(std::move(parsed));
    else
        d->fm->setDrumBank(std::move(parsed));
    return _ERR_NO_ERROR;
}

WORD sosMIDIInitSong(_SOS_MIDI_INIT_SONG *init, _SOS_MIDI_TRACK_DEVICE *trackMap,
                     WORD *songHandle) {
    if (songHandle) *songHandle = 0xFFFF;
    MidiKit *k = kit();
    if (!k) return _ERR_DRIVER_NOT_LOADED;
    if (!init || !init->lpSongData || !trackMap || !songHandle) return _ERR_INVALID_POINTER;
    WORD h = 0;
    while (h < MidiKit::kMaxSongs && k->songs[h].used) ++h;
    if (h == MidiKit::kMaxSongs) return _ERR_NO_SLOTS;
    const std::uint8_t *p = init->lpSongData;
    std::size_t limit = readable(p);
    if (limit == 0) {
        if (!init->dwSongSize) return _ERR_INVALID_DATA;  // no way to know its end
        limit = init->dwSongSize;
    }
    std::size_t n =
        init->dwSongSize ? std::min<std::size_t>(init->dwSongSize, limit) : smfSize(p, limit);
    vpc::MidiSong parsed;
    if (auto e = vpc::parseSmf({p, n}, parsed); e != vpc::SmfError::None) return smfErrorCode(e);

    MidiKit::Song &s = k->songs[h];
    s.used = true;
    s.callback = init->lpSongCallback;
    std::copy(std::begin(trackMap->wTrackDevice), std::end(trackMap->wTrackDevice), s.map.begin());
    s.sequencer = std::make_unique<vpc::Sequencer>(k->machine());
    s.sequencer->load(std::move(parsed));
    s.sequencer->setRoute([k, &s](const vpc::MidiMessage &msg) {
        if (MidiKit::Driver *d = k->driverFor(s, msg.track)) {
            k->output().catchUp();
            d->synth->message(msg.status, msg.data1, msg.data2);
        }
    });
    s.sequencer->setOnEnd([&s, h] {
        if (s.callback) s.callback(h);
    });
    *songHandle = h;
    return _ERR_NO_ERROR;
}

namespace {
// Cuts the notes of a song's drivers at once.
void silenceSong(MidiKit &k, MidiKit::Song &s) {
    k.output().catchUp();
    for (int t = 0; t < _SOS_MIDI_MAX_TRACKS; ++t)
        if (MidiKit::Driver *d = k.driverFor(s, t)) d->synth->silence();
}
}  // namespace

WORD sosMIDIUnInitSong(WORD songHandle) {
    MidiKit *k = kit();
    if (!k) return _ERR_DRIVER_NOT_LOADED;
    MidiKit::Song *s = song(*k, songHandle);
    if (!s) return _ERR_INVALID_HANDLE;
    if (s->sequencer->playing()) silenceSong(*k, *s);
    *s = {};
    return _ERR_NO_ERROR;
}

WORD sosMIDIStartSong(WORD songHandle) {
    MidiKit *k = kit();
    if (!k) return _ERR_DRIVER_NOT_LOADED;
    MidiKit::Song *s = song(*k, songHandle);
    if (!s) return _ERR_INVALID_HANDLE;
    if (s->sequencer->playing()) silenceSong(*k, *s);
    s->sequencer->start();
    return _ERR_NO_ERROR;
}

WORD sosMIDIStopSong(WORD songHandle) {
    MidiKit *k = kit();
    if (!k) return _ERR_DRIVER_NOT_LOADED;
    MidiKit::Song *s = song(*k, songHandle);
    if (!s) return _ERR_INVALID_HANDLE;
    s->sequencer->stop();
    silenceSong(*k, *s);
    return _ERR_NO_ERROR;
}

WORD sosMIDISongDone(WORD songHandle) {
    MidiKit *k = kit();
    if (!k) return 1;
    MidiKit::Song *s = song(*k, songHandle);
    return !s || s->sequencer->finished() ? 1 : 0;
}

WORD sosMIDISetSongLoops(WORD songHandle, WORD passes) {
    MidiKit *k = kit();
    if (!k) return _ERR_DRIVER_NOT_LOADED;
    MidiKit::Song *s = song(*k, songHandle);
    if (!s) return _ERR_INVALID_HANDLE;
    s->sequencer->setPasses(passes);
    return _ERR_NO_ERROR;
}
