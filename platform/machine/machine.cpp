// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/machine/machine.h"

#include <algorithm>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/machine/exit.h"

namespace vpc {
namespace {
Machine *g_machine = nullptr;
volatile std::sig_atomic_t g_quitSignal = 0;

// The first conventional segment free for programs and how much there is.
std::uint16_t firstFreeSegment(const MachineProfile &p) {
    return static_cast<std::uint16_t>(std::min(p.residentKB, p.conventionalKB) * 64);
}
std::uint32_t arenaParagraphs(const MachineProfile &p) {
    unsigned kb = p.conventionalKB > p.residentKB ? p.conventionalKB - p.residentKB : 0;
    return kb * 64;
}
// How long a run that stops for want of input waits for its devices to settle:
// two display refreshes and then some.
constexpr Nanos kSettleLimit = 50 * kNanosPerMilli;
}  // namespace

Machine::Machine(Host &host, MachineProfile profile)
    : host_(host),
      profile_(std::move(profile)),
      memory_(firstFreeSegment(profile_), arenaParagraphs(profile_)) {
    console_.addListener([this](std::string_view s) { host_.consoleText(s); });
}

Machine::~Machine() {
    // Tear devices down newest first; they may still use older ones.
    while (!order_.empty()) order_.pop_back();
    devices_.clear();
    if (g_machine == this) g_machine = nullptr;
}

void Machine::checkLimit(Nanos next) {
    if (limit_ && next >= *limit_) {
        run(*limit_);
        // The program's teardown may wait again, and each wait comes back here.
        if (!limitReported_)
            std::fprintf(stderr, "qvx: stopped after %lld ticks of virtual time (--max-ticks)\n",
                         static_cast<long long>(nanosToTicks(*limit_)));
        limitReported_ = true;
        exitProgram(0);
    }
}

void Machine::run(Nanos until) {
    ++depth_;
    struct Leave {
        int &d;
        ~Leave() { --d; }
    } leave{depth_};
    events_.runUntil(until);
}

void Machine::runDue() {
    if (depth_ > 0) return;
    run(now());
}

bool Machine::quitRequested() {
    if (g_quitSignal) {
        g_quitSignal = 0;
        quitRequested_ = true;
    }
    return quitRequested_;
}

void Machine::checkQuit() {
    if (!quitRequested() || quitTaken_) return;
    quitTaken_ = true;  // the exit's own waits run on
    std::function<void()> handler = std::move(quitHandler_);
    quitHandler_ = nullptr;
    if (handler) handler();
    exitProgram(0);
}

void Machine::idleForInput() {
    if (depth_ > 0) return;
    checkQuit();
    if (!host_.realTime() && !host_.moreInputMayCome(*this)) {
        // What is already under way (a picture drawn for the next scan-out)
        // reaches the screen first, as it would while the program waited.
        const Nanos until = now() + kSettleLimit;
        while (now() < until && std::any_of(order_.begin(), order_.end(),
                                            [](const auto &d) { return d->settling(); }))
            idle();
        std::fprintf(stderr, "qvx: tick %lld: the program waited for input that no script gives\n",
                     static_cast<long long>(ticks()));
        exitProgram(kExitWaitedForInput);
    }
    idle();
}

void Machine::idle() {
    if (depth_ > 0) return;
    checkQuit();
    host_.pump(*this);
    auto due = events_.nextDue(true);
    if (due && *due <= now()) {
        run(now());
        return;
    }
    // Nothing is due: move on to the next event. With nothing scheduled at all,
    // a millisecond passes, so a polling loop still sees time go by. Quiet
    // events on the way run without ending the wait.
    Nanos next = due ? *due : now() + kNanosPerMilli;
    checkLimit(next);
    if (host_.realTime()) {
        for (;;) {
            // A real-time host waits for each quiet event on the way, so a
            // frame is shown when it is due.
            auto quiet = events_.nextDue();
            Nanos until = quiet && *quiet < next ? *quiet : next;
            host_.waitUntil(*this, until);
            host_.pump(*this);
            // Input that arrived while waiting is taken at once, before time moves on.
            if (auto d = events_.nextDue(true); d && *d <= now()) {
                run(now());
                return;
            }
            if (until == next) break;
            run(until);
        }
    }
    run(next);
}

void Machine::advance(Nanos d) {
    if (d <= 0) return;
    Nanos until = now() + d;
    checkLimit(until);
    if (depth_ > 0) return;  // costs inside an interrupt are not modelled
    run(until);
}

void noteQuitSignal() {
    g_quitSignal = 1;
}

bool quitSignalPending() {
    return g_quitSignal != 0;
}

Machine &pc() {
    if (!g_machine) {
        std::fputs("qvx: no virtual machine is running\n", stderr);
        std::abort();
    }
    return *g_machine;
}
Machine *currentMachine() {
    return g_machine;
}
void setCurrentMachine(Machine *m) {
    g_machine = m;
}

[[noreturn]] void exitProgram(int code) {
    throw ProgramExit{code};
}

void Console::write(std::string_view text) {
    output_.append(text);
    for (auto &l : listeners_) l(text);
}

void conWrite(std::string_view text) {
    pc().console().write(text);
}

int conPrintf(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) {
        va_end(ap);
        return n;
    }
    std::vector<char> buf(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, ap);
    va_end(ap);
    conWrite(std::string_view(buf.data(), static_cast<std::size_t>(n)));
    return n;
}

}  // namespace vpc
