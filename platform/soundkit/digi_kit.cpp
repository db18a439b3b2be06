// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/soundkit/digi_kit.h"

#include <algorithm>

#include "platform/machine/machine.h"
#include "platform/soundkit/card_catalogue.h"
#include "platform/soundkit/mixer.h"
#include "platform/soundkit/sos_errors.h"

namespace vpc {
namespace {

// Repeats of a buffer: without the looping flag it plays once.
int repeatsOf(const _SOS_START_SAMPLE &s) {
    if (!(s.wSampleFlags & _LOOPING)) return 1;
    if (s.wLoopCount == 0 || s.wLoopCount == 0xFFFF) return SampleVoice::kForever;
    return s.wLoopCount;
}

float levelOf(WORD volume) {
    return volume >= _VOLUME_FULL ? 1.0f : static_cast<float>(volume) / _VOLUME_FULL;
}

BYTE *allocateConventional(Machine &m, std::uint32_t bytes) {
    std::uint32_t paras = (bytes + 15) / 16;
    if (paras == 0 || paras > 0xFFFF) return nullptr;
    auto r = m.memory().allocate(static_cast<std::uint16_t>(paras));
    return r.error ? nullptr : m.memory().at(r.segment);
}

}  // namespace

DigiKit::DigiKit(Machine &m) : machine_(m), mixer_(m.device<Mixer>()) {
    for (Voice &v : voices_) mixer_.addSource(&v.sound);
}

DigiKit::~DigiKit() {
    for (Voice &v : voices_) {
        machine_.events().cancel(v.endEvent);
        mixer_.removeSource(&v.sound);
    }
}

WORD DigiKit::openDriver(WORD deviceId, const _SOS_HARDWARE &hw, _SOS_INIT_DRIVER &init,
                         HANDLE &out) {
    out = 0xFFFF;
    if (!systemOn) return _ERR_SYSTEM_NOT_INITIALIZED;
    if (driverOpen_) return _ERR_DRIVER_ALREADY_LOADED;
    const MachineProfile &p = machine_.profile();
    if (!cardAnswersTo(p.soundCardId, deviceId)) return _ERR_NO_HARDWARE;
    if (hw.wPort != p.soundCardPort || hw.wIRQ != p.soundCardIrq || hw.wDMA != p.soundCardDma)
        return _ERR_HARDWARE_SETTINGS;
    if (init.wAllocateBuffer) {
        ownBuffer_ = allocateConventional(machine_, init.wBufferSize);
        if (!ownBuffer_) return _ERR_NO_MEMORY;
        std::fill_n(ownBuffer_, init.wBufferSize, BYTE{0x80});
        init.lpBuffer = ownBuffer_;
    }
    driverRateHz_ = init.wSampleRate ? init.wSampleRate : kDefaultRateHz;
    init.lpFillHandler = [] {
        if (Machine *m = currentMachine())
            if (DigiKit *k = m->findDevice<DigiKit>()) k->fill();
    };
    driverOpen_ = true;
    out = kDriverHandle;
    return _ERR_NO_ERROR;
}

WORD DigiKit::closeDriver(HANDLE driver, bool stopSamples, bool freeBuffer) {
    if (!driverOpen(driver)) return _ERR_INVALID_HANDLE;
    // A closed driver plays nothing more, whatever stopSamples asks.
    (void)stopSamples;
    for (Voice &v : voices_) {
        silence(v);
        v.sound.cut();  // nothing of a closed driver reads sample memory any more
    }
    if (freeBuffer && ownBuffer_) {
        auto &mem = machine_.memory();
        mem.release(mem.segmentOf(ownBuffer_));
    }
    ownBuffer_ = nullptr;
    driverOpen_ = false;
    return _ERR_NO_ERROR;
}

void DigiKit::silence(Voice &v) {
    mixer_.catchUp();
    machine_.events().cancel(v.endEvent);
    v.endEvent = 0;
    v.sound.stop();
    v.buffers.clear();
    v.playing = false;
}

void DigiKit::queueBuffer(Voice &v, const _SOS_START_SAMPLE &s) {
    int repeats = repeatsOf(s);
    v.sound.queue(s.lpSamplePtr, s.dwSampleSize, repeats);
    std::int64_t end = -1;
    if (repeats != SampleVoice::kForever && v.queued >= 0) {
        v.queued += static_cast<std::int64_t>(s.dwSampleSize) * repeats;
        end = v.queued;
    } else {
        v.queued = -1;  // nothing after a buffer that loops for ever is reached
    }
    v.buffers.push_back(Buffer{end, s.lpCallback});
}

HANDLE DigiKit::start(const _SOS_START_SAMPLE &s) {
    if (!s.lpSamplePtr || s.dwSampleSize == 0) return _SOS_NO_SAMPLE;
    // A voice that is silent, else one whose tail still rings out.
    int index = -1;
    for (int i = 0; i < kVoices && index < 0; ++i)
        if (!voices_[i].playing && !voices_[i].sound.active()) index = i;
    for (int i = 0; i < kVoices && index < 0; ++i)
        if (!voices_[i].playing) index = i;
    if (index < 0) return _SOS_NO_SAMPLE;
    begin(index, s, true);
    return handleOf(index, voices_[index].generation);
}

int DigiKit::voiceOf(HANDLE handle) const {
    int index = handle & 0x0F;
    return handle != _SOS_NO_SAMPLE && voices_[index].generation == handle >> 4 ? index : -1;
}

WORD DigiKit::continueSample(HANDLE handle, const _SOS_START_SAMPLE &s) {
    int index = voiceOf(handle);
    if (index < 0) return _ERR_INVALID_HANDLE;
    if (!s.lpSamplePtr || s.dwSampleSize == 0) return _ERR_INVALID_POINTER;
    Voice &v = voices_[index];
    if (!v.playing) {
        // The sample has ended already: the new data starts afresh on the same handle.
        begin(index, s, false);
        return _ERR_NO_ERROR;
    }
    bool wasIdle = v.buffers.empty();
    queueBuffer(v, s);
    if (wasIdle) scheduleEnd(index);
    return _ERR_NO_ERROR;
}

void DigiKit::begin(int index, const _SOS_START_SAMPLE &s, bool newHandle) {
    Voice &v = voices_[index];
    silence(v);  // catches the mix up to the present first
    if (newHandle)
        v.generation = static_cast<WORD>(v.generation % 0x7FF + 1);  // 1..0x7FF: never 0xFFFF
    v.rateHz = s.wSampleRate ? s.wSampleRate : driverRateHz_;
    v.startTime = machine_.now();
    v.queued = 0;
    float level = levelOf(s.wVolume);
    v.sound.start(v.rateHz, s.wChannel == _RIGHT_CHANNEL ? 0.0f : level,
                  s.wChannel == _LEFT_CHANNEL ? 0.0f : level);
    queueBuffer(v, s);
    v.playing = true;
    scheduleEnd(index);
}

void DigiKit::scheduleEnd(int index) {
    Voice &v = voices_[index];
    if (v.endEvent || v.buffers.empty() || v.buffers.front().endSample < 0) return;
    // The virtual time at which the buffer's last sample has been played.
    std::int64_t n = v.buffers.front().endSample;
    Nanos when = v.startTime + n / v.rateHz * kNanosPerSecond +
                 (n % v.rateHz * kNanosPerSecond + v.rateHz - 1) / v.rateHz;
    v.endEvent = machine_.events().addAt(when, [this, index] { bufferEnded(index); });
}

void DigiKit::bufferEnded(int index) {
    Voice &v = voices_[index];
    v.endEvent = 0;
    if (v.buffers.empty()) return;
    mixer_.catchUp();
    SosSampleCallback cb = v.buffers.front().callback;
    v.buffers.pop_front();
    // The callback may continue the sample; what it queues follows at once.
    if (cb) cb(kDriverHandle, _SAMPLE_PROCESSED, handleOf(index, v.generation));
    if (v.buffers.empty()) {
        if (v.playing) {
            v.sound.endInput();
            v.playing = false;
        }
        return;
    }
    scheduleEnd(index);
}

WORD DigiKit::stop(HANDLE handle) {
    int index = voiceOf(handle);
    if (index < 0) return _ERR_INVALID_HANDLE;
    silence(voices_[index]);
    return _ERR_NO_ERROR;
}

WORD DigiKit::playing() const {
    return static_cast<WORD>(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice &v) { return v.playing; }));
}

bool DigiKit::done(HANDLE handle) const {
    int index = voiceOf(handle);
    return index < 0 || !voices_[index].playing;
}

void DigiKit::fill() {
    mixer_.catchUp();
}

}  // namespace vpc
