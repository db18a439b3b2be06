// SPDX-License-Identifier: GPL-3.0-or-later
// The input script of the headless host (--script=FILE): keys, mouse,
// joystick and program actions at virtual ticks. Format: docs/input-script.md.
//
//   <tick> <action> [arguments]      # comment
//
// <tick> counts 60 Hz ticks from power-on, or is +N after the previous line's.
// The whole file is parsed before the program starts; each action then runs
// on the machine's scheduler at its tick, at interrupt time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/options.h"

namespace vpc {

class Machine;

// An action as it runs: `tick` is the tick it was scheduled for (now).
using ScriptAction = std::function<void(Machine &, std::int64_t tick)>;
// Turns an action's arguments into the action, or says what was expected.
using ScriptActionParser = std::function<std::optional<ScriptAction>(
    const std::vector<std::string> &args, std::string &expected)>;

// Adds an action (quicksave, disc, ...). Register before the script is
// loaded, that is from a module's set-up that runs ahead of the script's.
void registerScriptAction(const std::string &name, ScriptActionParser parser);

struct ScriptStep {
    std::int64_t tick = 0;
    int line = 0;
    std::string action;
    ScriptAction run;
    // A `wait`: the script holds here until this is true; the ticks spent
    // waiting are added to every later step.
    std::function<bool(Machine &)> until;
};

// Upper bound of a tick or a duration in a script (about 580 years of ticks).
inline constexpr std::int64_t kMaxScriptTick = std::int64_t{1} << 40;

// Parses a whole script. On failure `error` is "NAME:LINE: expected ...".
bool parseInputScript(std::string_view text, const std::string &name,
                      std::vector<ScriptStep> &steps, std::string &error);
bool loadInputScript(const std::string &path, std::vector<ScriptStep> &steps, std::string &error);
// Puts the steps on the machine's scheduler at their ticks.
void scheduleInputScript(Machine &m, std::vector<ScriptStep> steps);
// Whether a script scheduled on a machine still has something to do (a step,
// a key to release).
bool scriptInputPending();
// `wait KEY VALUE` holds until the program has set that state on the machine
// (Machine::setProgramState); values compare without case. This sets it on
// the current machine, as the program would.
void setScriptState(const std::string &key, const std::string &value);

// --script=FILE from the host options; true when there is none.
bool setUpInputScript(Machine &m, const HostOptions &options, std::string &error);

}  // namespace vpc
