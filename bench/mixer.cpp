// SPDX-License-Identifier: GPL-3.0-or-later
// Mixing one second of four sample voices (16000 Hz, resampled to 44100 Hz stereo).
#include "platform/soundkit/mixer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/host/headless/headless_host.h"
#include "platform/machine/machine.h"
#include "platform/soundkit/sos.h"

namespace {

void BM_MixFourVoicesOneSecond(benchmark::State &state) {
    std::vector<std::uint8_t> data(16000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(
            128 + 60 * std::sin(2 * M_PI * 440 * static_cast<double>(i) / 16000));
    for (auto _ : state) {
        state.PauseTiming();
        vpc::HeadlessHost host;
        vpc::Machine m(host);
        vpc::setCurrentMachine(&m);
        sosDIGIInitSystem(nullptr, 0);
        _SOS_HARDWARE hw{0x220, 5, 1, 0};
        _SOS_INIT_DRIVER init{};
        init.wSampleRate = 16000;
        HANDLE driver = 0;
        sosDIGIInitDriver(0xE015, &hw, &init, &driver);
        _SOS_START_SAMPLE s{};
        s.lpSamplePtr = data.data();
        s.dwSampleSize = static_cast<DWORD>(data.size());
        s.wVolume = 0x1000;
        s.wChannel = _CENTER_CHANNEL;
        s.wSampleFlags = _UNSIGNED_8BIT;
        for (int v = 0; v < 4; ++v) sosDIGIStartSample(driver, &s);
        state.ResumeTiming();

        m.advance(vpc::kNanosPerSecond);
        vpc::mixer().catchUp();
        benchmark::DoNotOptimize(vpc::mixer().framesRendered());

        state.PauseTiming();
        sosDIGIUnInitSystem();
        vpc::setCurrentMachine(nullptr);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * vpc::Mixer::kOutputRateHz);
}
BENCHMARK(BM_MixFourVoicesOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace
