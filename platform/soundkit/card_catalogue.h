// SPDX-License-Identifier: GPL-3.0-or-later
// The kit's catalogue of digital sound cards: for each device ID the model
// it answers to, the name detection reports and the settings the card can
// be jumpered to.
#pragma once

#include <array>
#include <cstdint>

namespace vpc {

struct CardModel {
    std::uint16_t id;
    std::uint16_t family;  // the base model a variant answers to (its own ID for a base model)
    const char *name;
    std::uint16_t bits, channels, minRate, maxRate;
    // Lists end with 0xFFFF.
    std::array<std::uint16_t, 7> ports;
    std::array<std::uint16_t, 9> irqs;
    std::array<std::uint16_t, 7> dmas;
};

// The model with this device ID, or null.
const CardModel *findCardModel(std::uint16_t id);
// Whether a card of model `installed` answers to a request for `requested`.
bool cardAnswersTo(std::uint16_t installed, std::uint16_t requested);

}  // namespace vpc
