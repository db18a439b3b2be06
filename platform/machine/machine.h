// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual PC: clock, "interrupts", ports, memory and devices.
//
// Single-threaded. Interrupt-time work (the timer service, keyboard and mouse
// input, sound callbacks, the retrace) runs only inside idle() or advance(),
// that is when the game code hands control to the platform. Every wait loop
// in the game code calls idle().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/machine/console.h"
#include "platform/machine/device.h"
#include "platform/machine/host.h"
#include "platform/machine/memory_arena.h"
#include "platform/machine/port_bus.h"
#include "platform/machine/profile.h"
#include "platform/machine/scheduler.h"

namespace vpc {

class Machine {
  public:
    Machine(Host &host, MachineProfile profile = {});
    ~Machine();
    Machine(const Machine &) = delete;
    Machine &operator=(const Machine &) = delete;

    Host &host() { return host_; }
    const MachineProfile &profile() const { return profile_; }
    Scheduler &events() { return events_; }
    PortBus &ports() { return ports_; }
    MemoryArena &memory() { return memory_; }
    Console &console() { return console_; }

    Nanos now() const { return events_.now(); }
    std::int64_t ticks() const { return nanosToTicks(now()); }  // 60 Hz ticks since power-on

    // The one wait primitive. Runs what is due now; when nothing was due,
    // moves virtual time to the next event (a real-time host sleeps until then)
    // and runs it. Calling it from inside an interrupt-time callback does nothing.
    void idle();
    // Spends `d` of virtual time doing work (a slow drive, a long copy); events
    // that fall due meanwhile run.
    void advance(Nanos d);
    // Runs what is due now without moving time.
    void runDue();
    bool inInterrupt() const { return depth_ > 0; }

    // Headless: stop the program (exit status 0) once virtual time reaches this.
    void setTimeLimit(std::optional<Nanos> limit) { limit_ = limit; }
    // The host asked the program to end (window closed, script "quit", a
    // signal, also one the next idle() has yet to take: asking takes it onto
    // this machine, so it never reaches the next run in the process).
    void requestQuit() { quitRequested_ = true; }
    bool quitRequested();
    // The program's own orderly exit, which a quit request takes from whatever
    // wait loop the program is in: the first idle() after the request calls it
    // (once; it ends the program through exitProgram). Without one the program
    // ends with exit status 0. A program sets it as it starts; it goes when the
    // program ends (runOnMachine, the command interpreter).
    void setQuitHandler(std::function<void()> handler) { quitHandler_ = std::move(handler); }
    const std::function<void()> &quitHandler() const { return quitHandler_; }

    // The program waits for input, and nothing it has started (a time-out, an
    // animation, a sound) would change anything before some comes. As idle(),
    // except that on a host where no more input will come (a headless run whose
    // script is done, or that has none) the program stops here: one line on
    // standard error with the tick, and exit status 3.
    void idleForInput();

    // What the running program says about itself, for the host to watch (the
    // player: "shot" and the name of the shot that is up, which an input
    // script's `wait shot` holds for). Empty for a key never set.
    void setProgramState(const std::string &key, const std::string &value) {
        programStates_[key] = value;
    }
    std::string programState(const std::string &key) const {
        auto it = programStates_.find(key);
        return it == programStates_.end() ? std::string() : it->second;
    }

    // Devices are created on first use and live as long as the machine.
    template <class T>
    T &device() {
        auto it = devices_.find(&kDeviceKey<T>);
        if (it != devices_.end()) return static_cast<T &>(*it->second);
        auto dev = std::make_unique<T>(*this);
        T &ref = *dev;
        devices_.emplace(&kDeviceKey<T>, dev.get());
        order_.push_back(std::move(dev));
        return ref;
    }
    template <class T>
    T *findDevice() {
        auto it = devices_.find(&kDeviceKey<T>);
        return it == devices_.end() ? nullptr : static_cast<T *>(it->second);
    }
    // A plain record kept as a device: one per machine, with its initial
    // values until the program changes them.
    template <class T>
    T &record() {
        return device<Held<T>>().value;
    }

  private:
    // Its address names a device type: cheaper to look up than a type_index,
    // whose hash reads the type's name on every call.
    template <class T>
    static constexpr char kDeviceKey = 0;

    void checkLimit(Nanos next);
    void checkQuit();
    void run(Nanos until);

    Host &host_;
    MachineProfile profile_;
    Scheduler events_;
    PortBus ports_;
    MemoryArena memory_;
    Console console_;
    int depth_ = 0;
    std::optional<Nanos> limit_;
    bool limitReported_ = false;  // the time-limit line is printed once per run
    bool quitRequested_ = false;
    std::unordered_map<std::string, std::string> programStates_;
    bool quitTaken_ = false;  // the quit request has reached the program
    std::function<void()> quitHandler_;
    std::unordered_map<const void *, Device *> devices_;
    std::vector<std::unique_ptr<Device>> order_;
};

// A signal asking the program to end (SIGINT, SIGTERM, SIGHUP): safe to call
// from a signal handler; the running machine takes it as a quit request at
// its next idle().
void noteQuitSignal();
// Whether such a signal came that no machine has taken yet (a host's own
// waits, outside the machine's, look at it).
bool quitSignalPending();

// Exit status of a headless run that waited for input no script gives.
inline constexpr int kExitWaitedForInput = 3;

// The machine the game code runs on. Set by the program runner or a test fixture.
Machine &pc();
Machine *currentMachine();
void setCurrentMachine(Machine *m);

// Conveniences for the game code, as the original's inp/outp and far pointers.
inline std::uint8_t inp(std::uint16_t port) {
    return pc().ports().in(port);
}
inline void outp(std::uint16_t port, std::uint8_t v) {
    pc().ports().out(port, v);
}
inline void outpw(std::uint16_t port, std::uint16_t v) {
    pc().ports().outw(port, v);
}
inline std::uint8_t *realPtr(std::uint16_t seg, std::uint16_t off) {
    return pc().memory().at(seg, off);
}

}  // namespace vpc
