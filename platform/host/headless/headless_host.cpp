// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/headless/headless_host.h"

#include "platform/host/headless/script.h"
#include "platform/input/keyboard.h"
#include "platform/machine/machine.h"

namespace vpc {

bool HeadlessHost::moreInputMayCome(Machine &m) {
    if (!stopWhenInputEnds_ || scriptInputPending()) return true;
    const KeyboardController *k = m.findDevice<KeyboardController>();
    return k && k->moreToCome();
}

}  // namespace vpc
