// SPDX-License-Identifier: GPL-3.0-or-later
// The FM synth rendering one second at 44100 Hz with a chord of twelve voices
// from the default banks (the OPL emulation is the cost).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/soundkit/midi/fm_synth.h"
#include "tools/midi/bnk_text.h"

namespace {

vpc::BnkBank defaultMelodic() {
    std::ifstream f(std::string(QVX_SOURCE_DIR) + "/data/banks/melodic.txt");
    std::string text{std::istreambuf_iterator<char>(f), {}};
    vpc::BnkBank bank;
    std::string err;
    qvxtool::parseBnkText(text, bank, err);
    return bank;
}

void BM_FmSynthOneSecond(benchmark::State &state) {
    vpc::FmSynth fm;
    fm.setMelodicBank(defaultMelodic());
    constexpr int kFrames = 44100;
    std::vector<std::int32_t> mix(2 * kFrames);
    for (auto _ : state) {
        state.PauseTiming();
        fm.reset();
        for (int ch = 0; ch < 4; ++ch) {
            fm.message(static_cast<std::uint8_t>(0xC0 | ch), static_cast<std::uint8_t>(ch * 24), 0);
            for (int n = 0; n < 3; ++n)
                fm.message(static_cast<std::uint8_t>(0x90 | ch),
                           static_cast<std::uint8_t>(48 + ch * 5 + n * 4), 100);
        }
        std::fill(mix.begin(), mix.end(), 0);
        state.ResumeTiming();
        fm.mixInto(mix, kFrames, 44100);
        benchmark::DoNotOptimize(mix.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_FmSynthOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace
