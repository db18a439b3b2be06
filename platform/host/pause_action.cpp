// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/pause_action.h"

#include <charconv>
#include <chrono>
#include <thread>

#include "platform/host/headless/script.h"

namespace vpc {

void registerPauseScriptAction() {
    registerScriptAction("pause",
                         [](const std::vector<std::string> &args,
                            std::string &expected) -> std::optional<ScriptAction> {
                             int ms = 0;
                             const std::string &a = args.size() == 1 ? args[0] : std::string();
                             auto [p, ec] = std::from_chars(a.data(), a.data() + a.size(), ms);
                             if (a.empty() || ec != std::errc() || p != a.data() + a.size() ||
                                 ms < 0 || ms > 600000) {
                                 expected = "a pause in milliseconds, up to 600000";
                                 return std::nullopt;
                             }
                             return [ms](Machine &, std::int64_t) {
                                 std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                             };
                         });
}

}  // namespace vpc
