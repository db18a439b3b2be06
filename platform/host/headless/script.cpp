// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/headless/script.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "platform/host/headless/frame_capture.h"
#include "platform/host/host_input.h"
#include "platform/input/game_port.h"
#include "platform/input/keyboard.h"
#include "platform/input/mouse.h"
#include "platform/input/scan_keys.h"
#include "platform/machine/machine.h"
#include "platform/machine/text_file.h"

namespace vpc {
namespace {

constexpr std::int64_t kKeyTapTicks = 2;  // `key` and `click` hold for two ticks
constexpr int kMousePosLimit = 32767;

const char kKeyExpected[] =
    "a key name (Esc, Enter, Space, Up, GreyLeft, F1, A, 0, ...) or a combination such as "
    "Ctrl+Esc";

bool parseNumber(std::string_view s, std::int64_t &out) {
    if (!s.empty() && s[0] == '+') return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

std::optional<std::vector<ScanKey>> keysArg(const std::vector<std::string> &args, std::size_t count,
                                            std::string &expected) {
    if (args.size() != count) {
        expected = kKeyExpected;
        return std::nullopt;
    }
    auto keys = scanKeysByName(args[0]);
    if (!keys) expected = kKeyExpected;
    return keys;
}

void press(const std::vector<ScanKey> &keys) {
    for (const auto &k : keys) keyboard().pressKey(k);
}
void release(const std::vector<ScanKey> &keys) {
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) keyboard().releaseKey(*it);
}

// Key releases still to run: while one lives, input may still come. Each holds
// a token; the count goes down as it runs or as its machine's scheduler drops it.
int g_pendingInput = 0;
struct PendingInput {
    PendingInput() { ++g_pendingInput; }
    ~PendingInput() { --g_pendingInput; }
    PendingInput(const PendingInput &) = delete;
    PendingInput &operator=(const PendingInput &) = delete;
};

// Runs `fn` `ticks` ticks after `tick`, on the machine's scheduler.
void later(Machine &m, std::int64_t tick, std::int64_t ticks, std::function<void()> fn) {
    auto token = std::make_shared<PendingInput>();
    m.events().addAt(ticksToNanos(tick + ticks), [fn = std::move(fn), token]() mutable {
        fn();
        token.reset();
    });
}

std::optional<ScriptAction> parseHold(const std::vector<std::string> &args, std::string &expected,
                                      bool withTicks) {
    auto keys = keysArg(args, withTicks ? 2 : 1, expected);
    if (!keys && withTicks && args.size() != 2)
        expected = "a key and a number of ticks (1 or more) to hold it";
    if (!keys) return std::nullopt;
    std::int64_t ticks = kKeyTapTicks;
    if (withTicks && (!parseNumber(args[1], ticks) || ticks < 1 || ticks > kMaxScriptTick)) {
        expected = "a key and a number of ticks (1 or more) to hold it";
        return std::nullopt;
    }
    return [keys = *keys, ticks](Machine &m, std::int64_t tick) {
        press(keys);
        later(m, tick, ticks, [keys] { release(keys); });
    };
}

std::optional<std::uint16_t> buttonArg(const std::string &s, bool allowBoth) {
    if (s == "left") return kMouseLeft;
    if (s == "right") return kMouseRight;
    if (s == "middle") return kMouseMiddle;
    if (allowBoth && s == "both") return kMouseLeft | kMouseRight;
    return std::nullopt;
}

bool positionArgs(const std::vector<std::string> &args, int &x, int &y, std::string &expected) {
    std::int64_t vx = 0, vy = 0;
    if (args.size() < 2 || !parseNumber(args[0], vx) || !parseNumber(args[1], vy) ||
        vx < -kMousePosLimit || vx > kMousePosLimit || vy < -kMousePosLimit ||
        vy > kMousePosLimit) {
        expected = "a mouse position X Y in the driver's coordinates";
        return false;
    }
    x = static_cast<int>(vx);
    y = static_cast<int>(vy);
    return true;
}

std::map<std::string, ScriptActionParser> builtInActions() {
    std::map<std::string, ScriptActionParser> a;
    a["key"] = [](const std::vector<std::string> &args, std::string &expected) {
        return parseHold(args, expected, false);
    };
    a["hold"] = [](const std::vector<std::string> &args, std::string &expected) {
        return parseHold(args, expected, true);
    };
    a["down"] = [](const std::vector<std::string> &args,
                   std::string &expected) -> std::optional<ScriptAction> {
        auto keys = keysArg(args, 1, expected);
        if (!keys) return std::nullopt;
        return [keys = *keys](Machine &, std::int64_t) { press(keys); };
    };
    a["up"] = [](const std::vector<std::string> &args,
                 std::string &expected) -> std::optional<ScriptAction> {
        auto keys = keysArg(args, 1, expected);
        if (!keys) return std::nullopt;
        return [keys = *keys](Machine &, std::int64_t) { release(keys); };
    };
    // `type TEXT`: one keystroke every two ticks (press, release a tick
    // later), with Shift around the characters that need it.
    a["type"] = [](const std::vector<std::string> &args,
                   std::string &expected) -> std::optional<ScriptAction> {
        std::string text;
        for (std::size_t i = 0; i < args.size(); ++i) text += (i ? " " : "") + args[i];
        std::vector<TypedChar> keys;
        for (char c : text) {
            auto k = scanKeyForChar(c);
            if (!k) {
                expected = "a text of characters a US keyboard types (no tabs or '#')";
                return std::nullopt;
            }
            keys.push_back(*k);
        }
        if (keys.empty()) {
            expected = "a text to type";
            return std::nullopt;
        }
        return [keys](Machine &m, std::int64_t tick) {
            for (std::size_t i = 0; i < keys.size(); ++i) {
                const TypedChar k = keys[i];
                auto stroke = [k] {
                    if (k.shift) keyboard().pressKey(scan::kLShift);
                    keyboard().pressKey(k.key);
                };
                auto lift = [k] {
                    keyboard().releaseKey(k.key);
                    if (k.shift) keyboard().releaseKey(scan::kLShift);
                };
                const auto at = static_cast<std::int64_t>(2 * i);
                if (i == 0)
                    stroke();
                else
                    later(m, tick, at, stroke);
                later(m, tick, at + 1, lift);
            }
        };
    };
    a["move"] = [](const std::vector<std::string> &args,
                   std::string &expected) -> std::optional<ScriptAction> {
        int x = 0, y = 0;
        if (args.size() != 2 || !positionArgs(args, x, y, expected)) {
            expected = "a mouse position X Y in the driver's coordinates";
            return std::nullopt;
        }
        return [x, y](Machine &, std::int64_t) { mouse().moveTo(x, y); };
    };
    a["click"] = [](const std::vector<std::string> &args,
                    std::string &expected) -> std::optional<ScriptAction> {
        int x = 0, y = 0;
        std::optional<std::uint16_t> button = kMouseLeft;
        if (args.size() == 3) button = buttonArg(args[2], true);
        if (args.size() < 2 || args.size() > 3 || !positionArgs(args, x, y, expected) || !button) {
            expected = "X Y and optionally left, right or both";
            return std::nullopt;
        }
        return [x, y, b = *button](Machine &m, std::int64_t tick) {
            mouse().moveTo(x, y);
            mouse().press(b);
            later(m, tick, kKeyTapTicks, [b] { mouse().release(b); });
        };
    };
    auto buttonAction = [](bool down) {
        return [down](const std::vector<std::string> &args,
                      std::string &expected) -> std::optional<ScriptAction> {
            std::optional<std::uint16_t> b;
            if (args.size() == 1) b = buttonArg(args[0], false);
            if (!b) {
                expected = "left, right or middle";
                return std::nullopt;
            }
            return [down, b = *b](Machine &, std::int64_t) {
                if (down)
                    mouse().press(b);
                else
                    mouse().release(b);
            };
        };
    };
    a["press"] = buttonAction(true);
    a["release"] = buttonAction(false);
    a["joy"] = [](const std::vector<std::string> &args,
                  std::string &expected) -> std::optional<ScriptAction> {
        if (args.size() == 1 && args[0] == "off")
            return [](Machine &m, std::int64_t) { hostStickConnected(m, false); };
        std::int64_t x = 0, y = 0;
        bool a = false, b = false,
             ok = args.size() >= 2 && args.size() <= 4 && parseNumber(args[0], x) &&
                  parseNumber(args[1], y) && x >= -100 && x <= 100 && y >= -100 && y <= 100;
        for (std::size_t i = 2; ok && i < args.size(); ++i) {
            if (args[i] == "A" && !a)
                a = true;
            else if (args[i] == "B" && !b)
                b = true;
            else
                ok = false;
        }
        if (!ok) {
            expected = "X Y from -100 to 100 and optionally A and B (buttons held), or off";
            return std::nullopt;
        }
        return [x, y, a, b](Machine &m, std::int64_t) {
            hostStickConnected(m, true);  // unless the profile says there is none
            GamePort &port = gamePort();
            port.setStick(static_cast<int>(x), static_cast<int>(y));
            port.setButtons(a, b);
        };
    };
    a["screenshot"] = [](const std::vector<std::string> &args,
                         std::string &expected) -> std::optional<ScriptAction> {
        if (args.size() != 1) {
            expected = "one file name (FILE.png)";
            return std::nullopt;
        }
        return [file = args[0]](Machine &, std::int64_t tick) {
            if (saveScreenshot(file)) return;
            std::fprintf(stderr, "qvx: tick %lld: could not save screenshot %s\n",
                         static_cast<long long>(tick), file.c_str());
        };
    };
    // `wait` holds the script; parseInputScript gives the step its condition.
    a["wait"] = [](const std::vector<std::string> &args,
                   std::string &expected) -> std::optional<ScriptAction> {
        if (args.size() != 2) {
            expected = "what to wait for and its value (shot NAME.SHT)";
            return std::nullopt;
        }
        return [](Machine &, std::int64_t) {};
    };
    a["quit"] = [](const std::vector<std::string> &args,
                   std::string &expected) -> std::optional<ScriptAction> {
        if (!args.empty()) {
            expected = "nothing after quit";
            return std::nullopt;
        }
        // As closing the window: the player ends on Ctrl+Esc, other programs
        // look at the machine's quit request.
        return [](Machine &m, std::int64_t tick) {
            m.requestQuit();
            std::vector<ScanKey> keys{scan::kCtrl, scan::kEsc};
            press(keys);
            later(m, tick, kKeyTapTicks, [keys] { release(keys); });
        };
    };
    return a;
}

std::map<std::string, ScriptActionParser> &actions() {
    static std::map<std::string, ScriptActionParser> a = builtInActions();
    return a;
}

std::vector<std::string> tokens(std::string_view line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.emplace_back(line.substr(start, i - start));
    }
    return out;
}

std::string upperCase(std::string s) {
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The steps of one script, run one after the other: each is put on the
// scheduler when the one before has run, so a `wait` can hold the rest.
struct ScriptQueue {
    std::vector<ScriptStep> steps;
    std::size_t next = 0;
    std::int64_t delay = 0;  // ticks spent waiting so far, added to every later step
};

// The scripts scheduled (a queue lives while its next step is scheduled).
std::vector<std::weak_ptr<ScriptQueue>> &liveQueues() {
    static std::vector<std::weak_ptr<ScriptQueue>> queues;
    return queues;
}

void scheduleNext(Machine &m, const std::shared_ptr<ScriptQueue> &q) {
    if (q->next >= q->steps.size()) return;
    const std::int64_t tick = q->steps[q->next].tick + q->delay;
    m.events().addAt(ticksToNanos(tick), [&m, q, tick] {
        ScriptStep &s = q->steps[q->next];
        if (s.until && !s.until(m)) {
            ++q->delay;  // look again at the next tick
        } else {
            if (s.run) s.run(m, tick);
            ++q->next;
        }
        scheduleNext(m, q);
    });
}

std::string actionNames() {
    std::string names;
    for (const auto &[name, parser] : actions()) names += (names.empty() ? "" : ", ") + name;
    return names;
}

}  // namespace

void registerScriptAction(const std::string &name, ScriptActionParser parser) {
    actions()[name] = std::move(parser);
}

bool parseInputScript(std::string_view text, const std::string &name,
                      std::vector<ScriptStep> &steps, std::string &error) {
    std::int64_t previous = 0;
    int lineNo = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::vector<std::string> t = tokens(line);
        if (t.empty()) continue;
        auto fail = [&](const std::string &what) {
            error = name + ":" + std::to_string(lineNo) + ": expected " + what;
            return false;
        };
        std::int64_t tick = 0;
        if (t[0][0] == '+') {
            std::int64_t delta = 0;
            if (!parseNumber(std::string_view(t[0]).substr(1), delta) || delta < 0 ||
                delta > kMaxScriptTick)
                return fail("a tick or +N at the start of the line, got '" + t[0] + "'");
            tick = previous + delta;
        } else if (!parseNumber(t[0], tick) || tick < 0 || tick > kMaxScriptTick) {
            return fail("a tick or +N at the start of the line, got '" + t[0] + "'");
        }
        if (tick < previous)
            return fail("a tick not before the previous line's (" + std::to_string(previous) +
                        "), got " + t[0]);
        if (tick > kMaxScriptTick) return fail("a tick below " + std::to_string(kMaxScriptTick));
        if (t.size() < 2) return fail("an action after the tick (" + actionNames() + ")");
        auto it = actions().find(t[1]);
        if (it == actions().end())
            return fail("an action (" + actionNames() + "), got '" + t[1] + "'");
        std::vector<std::string> args(t.begin() + 2, t.end());
        std::string expected;
        std::optional<ScriptAction> run = it->second(args, expected);
        if (!run) {
            std::string got;
            for (const auto &arg : args) got += (got.empty() ? "" : " ") + arg;
            return fail((expected.empty() ? std::string("other arguments") : expected) +
                        " after '" + t[1] + "', got " +
                        (got.empty() ? "nothing" : "'" + got + "'"));
        }
        ScriptStep step{tick, lineNo, t[1], std::move(*run), {}};
        if (t[1] == "wait")
            step.until = [key = args[0], value = upperCase(args[1])](Machine &m) {
                return upperCase(m.programState(key)) == value;
            };
        steps.push_back(std::move(step));
        previous = tick;
    }
    return true;
}

bool loadInputScript(const std::string &path, std::vector<ScriptStep> &steps, std::string &error) {
    std::string text;
    if (!readTextFile(path, "the input script", text, error)) return false;
    return parseInputScript(text, path, steps, error);
}

void scheduleInputScript(Machine &m, std::vector<ScriptStep> steps) {
    auto q = std::make_shared<ScriptQueue>();
    q->steps = std::move(steps);
    auto &live = liveQueues();
    std::erase_if(live, [](const std::weak_ptr<ScriptQueue> &w) { return w.expired(); });
    live.push_back(q);
    scheduleNext(m, q);
}

bool scriptInputPending() {
    if (g_pendingInput > 0) return true;
    // A step left that can run: a `wait` whose condition does not hold now
    // waits on the program, which is waiting for input itself.
    for (const auto &w : liveQueues()) {
        const auto q = w.lock();
        if (!q || q->next >= q->steps.size()) continue;
        const ScriptStep &s = q->steps[q->next];
        if (!s.until || s.until(pc())) return true;
    }
    return false;
}

void setScriptState(const std::string &key, const std::string &value) {
    pc().setProgramState(key, value);
}

bool setUpInputScript(Machine &m, const HostOptions &options, std::string &error) {
    if (options.scriptFile.empty()) return true;
    std::vector<ScriptStep> steps;
    if (!loadInputScript(options.scriptFile, steps, error)) return false;
    scheduleInputScript(m, std::move(steps));
    return true;
}

}  // namespace vpc
