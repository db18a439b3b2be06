// SPDX-License-Identifier: GPL-3.0-or-later
// The digital sound cards the installer knows, and the shared test-box loop.
#pragma once

#include <cstdint>

namespace inst {

struct CardEntry {
    std::uint16_t id;
    const char *display;
    const char *config;
};

inline constexpr int kCardCount = 15;
extern const CardEntry kCards[kCardCount];

// First entry with the device ID, or -1.
int FindCard(std::uint16_t id);
// A reported device ID mapped to the table's (FFFFh when unknown).
std::uint16_t NormaliseCardId(std::uint16_t id);

void ShowSOSInitError();
// Test box: Space plays (the box is shown again after a failure), Enter 1, Esc 2.
int RunTestBox(void (*showBox)(), int (*play)());

}  // namespace inst
