// SPDX-License-Identifier: GPL-3.0-or-later
// AdLib instrument banks (.BNK): the FM device's melodic and drum instruments.
//
// Layout (little-endian): a 28-byte header (version 1.0, "ADLIB-", entries
// used, entries in the file, offset of the name list, offset of the data,
// 8 zero bytes), then 12-byte name records (data index, used flag, 9-byte
// NUL-terminated name), then 30-byte data records (mode, voice number,
// modulator and carrier of 13 bytes each, modulator and carrier waveform).
//
// The n-th name record is MIDI program n in the melodic bank and MIDI note n
// in the drum bank. In a drum bank the voice number byte of a melodic-mode
// instrument is the note it sounds at (0: the drum's own note).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vpc {

inline constexpr std::size_t kBnkHeaderBytes = 28;
inline constexpr std::size_t kBnkNameBytes = 12;
inline constexpr std::size_t kBnkDataBytes = 30;

// One OPL operator as the bank stores it, a byte per field.
struct BnkOperator {
    std::uint8_t ksl = 0;       // key scale level 0..3
    std::uint8_t multiple = 1;  // frequency multiplier 0..15
    std::uint8_t feedback = 0;  // modulator only: 0..7
    std::uint8_t attack = 15;   // rates 0..15
    std::uint8_t sustain = 0;   // sustain level 0..15 (0 loudest)
    std::uint8_t eg = 1;        // 1: hold at the sustain level while the key is down
    std::uint8_t decay = 0;
    std::uint8_t release = 8;
    std::uint8_t level = 0;  // total level 0..63 (attenuation, 0 loudest)
    std::uint8_t am = 0;     // tremolo
    std::uint8_t vib = 0;    // vibrato
    std::uint8_t ksr = 0;    // key scale rate
    std::uint8_t fm = 1;     // modulator only: 1 frequency modulation, 0 additive
    bool operator==(const BnkOperator &) const = default;
};

struct BnkInstrument {
    std::string name;  // up to 8 characters
    bool used = true;
    std::uint8_t mode = 0;   // 0 melodic, 1 percussive
    std::uint8_t voice = 0;  // percussive voice, or a drum's note (see above)
    BnkOperator mod, car;
    std::uint8_t modWave = 0, carWave = 0;  // 0..3
    bool operator==(const BnkInstrument &) const = default;
};

// Instruments in name-list order.
struct BnkBank {
    std::uint8_t versionMajor = 1, versionMinor = 0;
    std::vector<BnkInstrument> instruments;
};

// Reads a bank. Fails with `error` saying what is wrong; reads nothing beyond `data`.
bool parseBnk(std::span<const std::uint8_t> data, BnkBank &bank, std::string &error);
// The size a bank occupies according to its header, or 0 when the header is not a BNK header.
std::size_t bnkSizeFromHeader(std::span<const std::uint8_t> header);
std::vector<std::uint8_t> writeBnk(const BnkBank &bank);

}  // namespace vpc
