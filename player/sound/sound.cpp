// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/sound/sound.h"

#include <cstring>

#include "platform/machine/machine.h"
#include "player/events/events.h"
#include "player/graphics/iff.h"
#include "player/services/localise.h"
#include "player/services/services.h"
#include "player/shot/shot.h"
#include "player/sound/private/sound_state.h"
#include "player/startup/startup.h"
#include "player/stream/stream.h"

using vpc::conPrintf;

namespace {

constexpr int kTimerHz = 60;
constexpr std::int32_t kReadChunk = 32000;

}  // namespace

void SetStartRecord(_SOS_START_SAMPLE &r, BYTE *data, DWORD size, WORD loops, WORD id, WORD flags,
                    SosSampleCallback cb) {
    r = {};
    r.lpSamplePtr = data;
    r.dwSampleSize = size;
    r.wLoopCount = loops;
    r.wChannel = _CENTER_CHANNEL;
    r.wVolume = kSampleVolume;
    r.wSampleID = id;
    r.wSampleFlags = flags;
    r.lpCallback = cb;
}

std::uint16_t AutoDetectSoundCard(const char *path, _SOS_CAPABILITIES *caps, _SOS_HARDWARE *hw) {
    WORD err = sosDIGIDetectInit(const_cast<LPSTR>(path));
    if (err) {
        conPrintf("\x10 SOS Error: %s\n", sosGetErrorString(err));
        return 0;
    }
    WORD port = 0;
    err = sosDIGIDetectFindFirst(caps, &port);
    if (!err) err = sosDIGIDetectGetSettings(hw);
    if (err) {
        conPrintf("\x10 SOS Error: %d %s\n", err, sosGetErrorString(err));
        sosDIGIDetectUnInit();
        return 0;
    }
    sosDIGIDetectUnInit();
    return caps->wDeviceID;
}

int SND_Init(std::int16_t enable, std::int16_t detect, std::int16_t id, std::int16_t port,
             std::int16_t irq, std::int16_t dma, const char *name) {
    TheSound().started = {};
    TheSound().SNDEnabled = static_cast<std::uint16_t>(enable);
    if (!TheSound().SNDEnabled) {
        conPrintf("\x10 Digital Audio Disabled.\n");
        return 1;
    }
    const char *cardName = name ? name : "";
    if (detect) {
        conPrintf("\x10 Attempting AutoDetect...\n");
        TheSound().wDeviceID =
            AutoDetectSoundCard("", &TheSound().SOSDevice, &TheSound().SOSHardware);
        cardName = reinterpret_cast<const char *>(TheSound().SOSDevice.szDeviceName);
    } else {
        TheSound().wDeviceID = static_cast<std::uint16_t>(id);
        TheSound().SOSHardware.wPort = static_cast<WORD>(port);
        TheSound().SOSHardware.wIRQ = static_cast<WORD>(irq);
        TheSound().SOSHardware.wDMA = static_cast<WORD>(dma);
    }
    if (!TheSound().wDeviceID) {
        conPrintf("\x10 No Supported Sound Card could be found.\n");
        return 0;
    }
    conPrintf("\x10 Digital Configuration: %s\n", cardName);
    conPrintf("           Port Address: %x\n", TheSound().SOSHardware.wPort);
    conPrintf("           IRQ:          %x\n", TheSound().SOSHardware.wIRQ);
    conPrintf("           DMA Channel:  %x\n", TheSound().SOSHardware.wDMA);

    char noPath[] = "";
    WORD err = sosDIGIInitSystem(noPath, 0);
    if (err) {
        conPrintf("\x10 SOS Error: %d %s\n", err, sosGetErrorString(err));
        return 0;
    }
    TheSound().started.system = true;
    TheSound().SOSDMABuffer = sosDIGIAllocateBuffer(kDMABufferSize);
    if (!TheSound().SOSDMABuffer) {
        conPrintf("\x10 SOS Error: Could not allocate DMA Buffer.\n");
        return 0;
    }
    TheSound().SOSInitDriver = {};
    TheSound().SOSInitDriver.wBufferSize = kDMABufferSize;
    TheSound().SOSInitDriver.lpBuffer = TheSound().SOSDMABuffer;
    std::memset(TheSound().SOSDMABuffer, 0x80, kDMABufferSize);
    TheSound().SOSInitDriver.wSampleRate = kDriverRateHz;
    err = sosDIGIInitDriver(TheSound().wDeviceID, &TheSound().SOSHardware,
                            &TheSound().SOSInitDriver, &TheSound().SOSDriverHandle);
    if (err) {
        conPrintf("\x10 SOS Error: %d %s\n", err, sosGetErrorString(err));
        return 0;
    }
    TheSound().started.driver = true;
    err = sosTIMERRegisterEvent(kTimerHz, TheSound().SOSInitDriver.lpFillHandler,
                                &TheSound().SOSTimerEventHandle);
    if (err) {
        conPrintf("\x10 SOS Error: %d %s\n", err, sosGetErrorString(err));
        sosDIGIUnInitDriver(TheSound().SOSDriverHandle, 0, 0);
        TheSound().started.driver = false;
        return 0;
    }
    TheSound().started.timer = true;
    return 1;
}

void SND_UnInit() {
    if (!TheSound().SNDEnabled) return;
    if (TheSound().SOSDMABuffer) {
        sosFree(TheSound().SOSDMABuffer);
        TheSound().SOSDMABuffer = nullptr;
        TheSound().SOSInitDriver.lpBuffer = nullptr;
    }
    if (TheSound().started.driver) sosDIGIUnInitDriver(TheSound().SOSDriverHandle, 1, 1);
    if (TheSound().started.timer) sosTIMERRemoveEvent(TheSound().SOSTimerEventHandle);
    if (TheSound().started.system) sosDIGIUnInitSystem();
    TheSound().started = {};
    TheSound().SampType = TheSound().SampToPlay = TheSound().SampInProgress = 0;
    TheSound().SNDEnabled = 0;
}

int InitSample(Sample *s) {
    if (!TheSound().SNDEnabled || !s) return 0;
    if (s->sa_AudioComm == 0) return 0;
    if (s->sa_AudioComm == 1) {
        sdblog("Wait Sample!\n\r");
        WaitSample();
    }
    StopSample();
    if (s->sa_AudioType == 1 || s->sa_AudioType == 2) {
        StopSample();
        return LoadSample(LocaliseFN(s->sa_FileName), s->sa_Loops);
    }
    return 1;
}

int ReadAmigaSample(FileInfo *fi, std::uint8_t *dest, std::int32_t len) {
    for (std::int32_t done = 0; done < len;) {
        std::int32_t want = len - done < kReadChunk ? len - done : kReadChunk;
        if (bread(fi, dest + done, static_cast<std::uint16_t>(want)) != want) return 0;
        done += want;
    }
    // Signed 8-bit to unsigned 8-bit.
    for (std::int32_t i = 0; i < len; ++i) dest[i] = static_cast<std::uint8_t>(dest[i] + 0x80);
    return 1;
}

int LoadSample(const char *name, std::int16_t loops) {
    if (!TheSound().SNDEnabled) return 1;
    FileInfo *fi = bopen(name);
    if (!fi) return 1;
    TheSound().SampLen = static_cast<std::int32_t>(ReadIFF8SVX(fi, &TheSound().SampRate));
    if (TheSound().SampLen == 0) {
        bclose(fi);
        return 1;
    }
    if (TheSound().SampLen > kMaxSampleBytes) {
        sdblog("Sample too big %s size %ld\n\r", name, static_cast<long>(TheSound().SampLen));
        bclose(fi);
        return 0;
    }
    if (XL_AudioBuffer() && ReadAmigaSample(fi, XL_AudioBuffer(), TheSound().SampLen)) {
        WORD count = loops == 0 ? kEndlessLoops : static_cast<WORD>(loops);
        WORD flags = static_cast<WORD>(_UNSIGNED_8BIT | (count == 1 ? 0 : _LOOPING));
        SetStartRecord(TheSound().SOSStartSample[0], XL_AudioBuffer(),
                       static_cast<DWORD>(TheSound().SampLen), count, kShotSampleID, flags,
                       nullptr);
        // The sample plays at the rate its file gives.
        TheSound().SOSStartSample[0].wSampleRate = TheSound().SampRate;
        TheSound().SampToPlay = 1;
        TheSound().SampInProgress = 1;
        TheSound().SampType = 1;
    }
    bclose(fi);
    return 1;
}

void StartSample() {
    if (!TheSound().SNDEnabled) return;
    if (TheSound().SampType == 1 && TheSound().SampToPlay) {
        TheSound().SOSSampleHandle =
            sosDIGIStartSample(TheSound().SOSDriverHandle, &TheSound().SOSStartSample[0]);
        TheSound().SampToPlay = 0;
    } else if (TheSound().SampType == 2 && FullDigitalAudioOn()) {
        TheSound().SOSSampleHandle = sosDIGIStartSample(
            TheSound().SOSDriverHandle, &TheSound().SOSStartSample[TheSound().XLAudPlaying]);
        TheSound().XLAudPlaying =
            static_cast<std::uint8_t>((TheSound().XLAudPlaying + 1) % kStreamBuffers);
    }
}

void StopSample() {
    if (!TheSound().SNDEnabled) return;
    if (TheSound().SampType == 1 && TheSound().SampInProgress) {
        sosDIGIStopSample(TheSound().SOSDriverHandle, TheSound().SOSSampleHandle);
        TheSound().SampInProgress = 0;
    } else if (TheSound().SampType == 2 && FullDigitalAudioOn()) {
        sosDIGIStopSample(TheSound().SOSDriverHandle, TheSound().SOSSampleHandle);
        // Effects still sounding play out; their slots are free again.
        for (auto &h : TheSound().SampleInUse) h = -1;
    }
    TheSound().SampType = 0;
}

void WaitSample() {
    if (!TheSound().SNDEnabled) return;
    // The kit ends a sample at an event of the virtual clock: idling lands on it exactly.
    // Input queues up meanwhile, but Ctrl+Esc ends the player at once: a
    // sample that loops for ever would otherwise never let it be taken.
    while (sosDIGISamplesPlaying(TheSound().SOSDriverHandle)) {
        if (UserAbortQueued()) CloseDown("User Aborted.");
        vpc::pc().idle();
    }
}

bool SampleEnding() {
    if (!TheSound().SNDEnabled || !sosDIGISamplesPlaying(TheSound().SOSDriverHandle)) return false;
    // A shot's sample of loops 0 repeats 65535 times: for ever, as far as a wait goes.
    return !(TheSound().SampType == 1 && TheSound().SOSStartSample[0].wLoopCount == kEndlessLoops);
}

int InitNXLAudio(std::uint16_t, std::uint8_t *b0, std::uint8_t *b1, std::uint8_t *b2,
                 std::uint8_t *b3) {
    if (!TheSound().SNDEnabled || !FullDigitalAudioOn()) return 0;
    std::uint8_t *buffers[kStreamBuffers] = {b0, b1, b2, b3};
    for (int k = 0; k < kStreamBuffers; ++k)
        SetStartRecord(TheSound().SOSStartSample[k], buffers[k], XL_AudioLen(), 1,
                       static_cast<WORD>(k), _UNSIGNED_8BIT, NXLAudioCallBack);
    for (int k = kFirstEffectRecord; k < kSampleRecords; ++k)
        SetStartRecord(TheSound().SOSStartSample[k], nullptr, 0, 1, static_cast<WORD>(k),
                       _UNSIGNED_8BIT, SFXCallBack);
    TheSound().SampType = 2;
    return 1;
}

void NXLAudioCallBack(WORD, WORD, WORD) {
    if (!XL_AudioStarted()) return;
    sosDIGIContinueSample(TheSound().SOSDriverHandle, TheSound().SOSSampleHandle,
                          &TheSound().SOSStartSample[TheSound().XLAudPlaying]);
    if (SoundBlasterClone()) XL_AudioBufferBegan();  // the picture clock follows the sound
    // After the last buffer the stream sound stops; before it the next is queued.
    if (!XL_AudioEndsWith(TheSound().XLAudPlaying))
        TheSound().XLAudPlaying =
            static_cast<std::uint8_t>((TheSound().XLAudPlaying + 1) % kStreamBuffers);
}

void StartNXLFX() {
    if (!TheSound().SNDEnabled || !FullDigitalAudioOn()) return;
    for (int k = kFirstEffectRecord; k < kSampleRecords; ++k) {
        if (TheSound().SampleInUse[k] != -1) continue;
        // The kit reads the effect out of the held buffer: never past its end.
        const std::span<std::uint8_t> effect = XL_TakeEffect();
        TheSound().SOSStartSample[k].lpSamplePtr = effect.data();
        TheSound().SOSStartSample[k].dwSampleSize = static_cast<DWORD>(effect.size());
        TheSound().SampleInUse[k] = static_cast<std::int16_t>(
            sosDIGIStartSample(TheSound().SOSDriverHandle, &TheSound().SOSStartSample[k]));
        return;
    }
}

void SFXCallBack(WORD, WORD, WORD sampleHandle) {
    for (int k = kFirstEffectRecord; k < kSampleRecords; ++k)
        if (TheSound().SampleInUse[k] == static_cast<std::int16_t>(sampleHandle))
            TheSound().SampleInUse[k] = -1;
}

void SoundReset() {
    TheSound() = SoundState{};
}
