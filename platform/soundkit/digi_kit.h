// SPDX-License-Identifier: GPL-3.0-or-later
// The state behind the kit's digital calls on one machine: the open driver
// and its voices. The sos* functions are thin doors onto it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>

#include "platform/machine/device.h"
#include "platform/machine/scheduler.h"
#include "platform/machine/time.h"
#include "platform/soundkit/sample_voice.h"
#include "platform/soundkit/sos_digi.h"

namespace vpc {

class Machine;
class Mixer;

class DigiKit : public Device {
  public:
    static constexpr int kVoices = 16;
    static constexpr int kDefaultRateHz = 22050;

    explicit DigiKit(Machine &m);
    ~DigiKit() override;

    bool systemOn = false;

    WORD openDriver(WORD deviceId, const _SOS_HARDWARE &hw, _SOS_INIT_DRIVER &init, HANDLE &out);
    WORD closeDriver(HANDLE driver, bool stopSamples, bool freeBuffer);
    bool driverOpen(HANDLE driver) const { return driverOpen_ && driver == kDriverHandle; }

    HANDLE start(const _SOS_START_SAMPLE &s);
    WORD continueSample(HANDLE handle, const _SOS_START_SAMPLE &s);
    WORD stop(HANDLE handle);
    WORD playing() const;
    bool done(HANDLE handle) const;

    // Moves the driver's output up to the present (the driver's fill handler).
    void fill();

  private:
    static constexpr HANDLE kDriverHandle = 0;

    struct Buffer {
        std::int64_t endSample;  // input position where it ends; -1 = never
        SosSampleCallback callback;
    };
    struct Voice {
        SampleVoice sound;
        bool playing = false;
        int rateHz = 0;
        Nanos startTime = 0;
        std::int64_t queued = 0;  // input samples queued since the start
        std::deque<Buffer> buffers;
        Scheduler::Id endEvent = 0;
        WORD generation = 0;  // bumped at every start, so an old handle no longer reaches the voice
    };
    // A handle names the voice and its start: (generation << 4) | index.
    static HANDLE handleOf(int index, WORD generation) {
        return static_cast<HANDLE>(generation << 4 | index);
    }
    // The voice a handle names, or -1 for a handle of an earlier start or none at all.
    int voiceOf(HANDLE handle) const;

    void begin(int index, const _SOS_START_SAMPLE &s, bool newHandle);
    void queueBuffer(Voice &v, const _SOS_START_SAMPLE &s);
    void scheduleEnd(int index);
    void bufferEnded(int index);
    void silence(Voice &v);

    Machine &machine_;
    Mixer &mixer_;
    std::array<Voice, kVoices> voices_;
    bool driverOpen_ = false;
    int driverRateHz_ = kDefaultRateHz;
    BYTE *ownBuffer_ = nullptr;
};

}  // namespace vpc
