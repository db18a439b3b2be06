// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/soundkit/midi/bnk.h"

#include <algorithm>
#include <cstring>

#include "platform/machine/byte_cursor.h"

namespace vpc {
namespace {

constexpr char kSignature[] = "ADLIB-";
constexpr std::size_t kOperatorBytes = 13;
static_assert(2 + 2 * kOperatorBytes + 2 == kBnkDataBytes, "mode, voice, two operators, two waves");

void put16(std::vector<std::uint8_t> &o, std::uint16_t v) {
    o.push_back(v & 0xFF);
    o.push_back(v >> 8);
}

// One operator's 13 bytes, each a value kept to the bits the chip takes.
BnkOperator readOperator(ByteCursor &in) {
    BnkOperator op;
    op.ksl = in.u8() & 3;
    op.multiple = in.u8() & 15;
    op.feedback = in.u8() & 7;
    op.attack = in.u8() & 15;
    op.sustain = in.u8() & 15;
    op.eg = in.u8() ? 1 : 0;
    op.decay = in.u8() & 15;
    op.release = in.u8() & 15;
    op.level = in.u8() & 63;
    op.am = in.u8() ? 1 : 0;
    op.vib = in.u8() ? 1 : 0;
    op.ksr = in.u8() ? 1 : 0;
    op.fm = in.u8() ? 1 : 0;
    return op;
}
void putOperator(std::vector<std::uint8_t> &o, const BnkOperator &op) {
    for (std::uint8_t b : {op.ksl, op.multiple, op.feedback, op.attack, op.sustain, op.eg, op.decay,
                           op.release, op.level, op.am, op.vib, op.ksr, op.fm})
        o.push_back(b);
}

}  // namespace

std::size_t bnkSizeFromHeader(std::span<const std::uint8_t> h) {
    if (h.size() < kBnkHeaderBytes || std::memcmp(h.data() + 2, kSignature, 6) != 0) return 0;
    ByteCursor in(h, 10);
    std::uint32_t count = in.le16();
    std::uint64_t names = in.le32() + std::uint64_t{count} * kBnkNameBytes;
    std::uint64_t data = in.le32() + std::uint64_t{count} * kBnkDataBytes;
    std::uint64_t end = std::max(names, data);
    return end > 0x100000 ? 0 : static_cast<std::size_t>(end);
}

bool parseBnk(std::span<const std::uint8_t> d, BnkBank &bank, std::string &error) {
    bank = {};
    if (d.size() < kBnkHeaderBytes) {
        error = "too short for an instrument bank header (" + std::to_string(d.size()) + " bytes)";
        return false;
    }
    if (std::memcmp(d.data() + 2, kSignature, 6) != 0) {
        error = "not an AdLib instrument bank (no \"ADLIB-\" signature)";
        return false;
    }
    bank.versionMajor = d[0];
    bank.versionMinor = d[1];
    ByteCursor header(d, 10);
    const std::uint16_t count = header.le16();
    const std::uint32_t nameAt = header.le32();
    const std::uint32_t dataAt = header.le32();
    if (nameAt < kBnkHeaderBytes || nameAt > d.size() ||
        (d.size() - nameAt) / kBnkNameBytes < count) {
        error =
            "the name list of " + std::to_string(count) + " entries runs past the end of the bank";
        return false;
    }
    if (dataAt < kBnkHeaderBytes || dataAt > d.size()) {
        error = "the instrument data starts outside the bank";
        return false;
    }
    std::size_t records = (d.size() - dataAt) / kBnkDataBytes;
    for (std::uint16_t i = 0; i < count; ++i) {
        ByteCursor rec(d.subspan(nameAt + i * kBnkNameBytes, kBnkNameBytes));
        BnkInstrument ins;
        const std::uint16_t index = rec.le16();
        ins.used = rec.u8() != 0;
        const auto name = rec.bytes(9);
        ins.name.assign(name.begin(), std::find(name.begin(), name.end(), 0));
        if (ins.name.size() > 8) ins.name.resize(8);
        if (index >= records) {
            error = "instrument '" + ins.name + "' points past the end of the instrument data";
            return false;
        }
        ByteCursor t(d.subspan(dataAt + index * kBnkDataBytes, kBnkDataBytes));
        ins.mode = t.u8();
        ins.voice = t.u8();
        ins.mod = readOperator(t);
        ins.car = readOperator(t);
        ins.modWave = t.u8() & 3;
        ins.carWave = t.u8() & 3;
        bank.instruments.push_back(std::move(ins));
    }
    return true;
}

std::vector<std::uint8_t> writeBnk(const BnkBank &bank) {
    std::vector<std::uint8_t> o;
    auto count = static_cast<std::uint16_t>(std::min<std::size_t>(bank.instruments.size(), 0xFFFF));
    std::uint16_t used = 0;
    for (std::size_t i = 0; i < count; ++i) used += bank.instruments[i].used ? 1 : 0;
    std::uint32_t nameAt = kBnkHeaderBytes;
    std::uint32_t dataAt = nameAt + count * static_cast<std::uint32_t>(kBnkNameBytes);
    o.reserve(kBnkHeaderBytes + count * (kBnkNameBytes + kBnkDataBytes));
    o.resize(kBnkHeaderBytes, 0);
    o[0] = bank.versionMajor;
    o[1] = bank.versionMinor;
    std::memcpy(o.data() + 2, kSignature, 6);
    auto at16 = [&](std::size_t at, std::uint16_t v) {
        o[at] = v & 0xFF;
        o[at + 1] = v >> 8;
    };
    at16(8, used);
    at16(10, count);
    at16(12, nameAt & 0xFFFF);
    at16(14, nameAt >> 16);
    at16(16, dataAt & 0xFFFF);
    at16(18, dataAt >> 16);
    for (std::uint16_t i = 0; i < count; ++i) {
        const auto &ins = bank.instruments[i];
        put16(o, i);
        o.push_back(ins.used ? 1 : 0);
        for (std::size_t c = 0; c < 9; ++c)
            o.push_back(c < 8 && c < ins.name.size() ? static_cast<std::uint8_t>(ins.name[c]) : 0);
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        const auto &ins = bank.instruments[i];
        o.push_back(ins.mode);
        o.push_back(ins.voice);
        putOperator(o, ins.mod);
        putOperator(o, ins.car);
        o.push_back(ins.modWave);
        o.push_back(ins.carWave);
    }
    return o;
}

}  // namespace vpc
