// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the shot file reader: any bytes must read or be refused cleanly, and
// everything read must be freed again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/host/headless/headless_host.h"
#include "platform/machine/machine.h"
#include "player/shot/shot_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static vpc::HeadlessHost host;
    static vpc::Machine machine(host);
    vpc::setCurrentMachine(&machine);
    std::uint32_t before = machine.memory().largestFree();
    Shot *s = ReadShotImage("FUZZ.SHT", data, size);
    unsigned sum = 0;
    if (s) {
        for (EventList *e = s->Events; e; e = e->NextEv) {
            sum += static_cast<unsigned>(e->Ev.ev_EventType);
            if (e->Points)
                for (int i = 0; i < e->Ev.ev_PointPairs; ++i)
                    sum += static_cast<unsigned>(e->Points[i].x);
            for (AveList *a = e->Avenues; a; a = a->NextAv) {
                for (int i = 0; i < a->ActFLen; ++i) sum += a->ActiveFrames[i];
                for (int i = 0; i < a->ScoreLen; ++i) sum += a->Score[i];
            }
        }
        for (int i = 0; i < s->ScoreLen; ++i) sum += s->Score[i];
        FreeShot(s);
    }
    if (machine.memory().largestFree() != before) std::abort();  // a leak
    return static_cast<int>(sum & 0);
}
