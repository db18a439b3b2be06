// SPDX-License-Identifier: GPL-3.0-or-later
// The capture's WAV file without libsndfile (the web build): the canonical
// 44-byte header of 16-bit PCM, its sizes filled in when the file is closed.
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/soundkit/wav_writer.h"

namespace vpc {
namespace {

void put32(std::uint8_t *p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put16(std::uint8_t *p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

std::array<std::uint8_t, 44> header(int rateHz, int channels, std::uint32_t dataBytes) {
    std::array<std::uint8_t, 44> h{};
    std::memcpy(h.data(), "RIFF", 4);
    put32(h.data() + 4, 36 + dataBytes);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    put32(h.data() + 16, 16);
    put16(h.data() + 20, 1);  // PCM
    put16(h.data() + 22, static_cast<std::uint16_t>(channels));
    put32(h.data() + 24, static_cast<std::uint32_t>(rateHz));
    put32(h.data() + 28, static_cast<std::uint32_t>(rateHz * channels * 2));
    put16(h.data() + 32, static_cast<std::uint16_t>(channels * 2));
    put16(h.data() + 34, 16);
    std::memcpy(h.data() + 36, "data", 4);
    put32(h.data() + 40, dataBytes);
    return h;
}

}  // namespace

WavWriter::~WavWriter() {
    close();
}

bool WavWriter::open(const std::string &path, int rateHz, int channels, std::string &error) {
    close();
    std::FILE *f = std::fopen(path.c_str(), "wb");
    const auto h = header(rateHz, channels, 0);
    if (!f || std::fwrite(h.data(), 1, h.size(), f) != h.size()) {
        error = path + ": cannot create the audio capture file (" + std::strerror(errno) + ")";
        if (f) std::fclose(f);
        return false;
    }
    file_ = f;
    channels_ = channels;
    rate_ = rateHz;
    bytes_ = 0;
    return true;
}

void WavWriter::write(std::span<const std::int16_t> samples) {
    if (!file_ || samples.empty()) return;
    bytes_ += std::fwrite(samples.data(), 2, samples.size(), static_cast<std::FILE *>(file_)) * 2;
}

void WavWriter::close() {
    if (!file_) return;
    auto *f = static_cast<std::FILE *>(file_);
    const auto h = header(rate_, channels_, static_cast<std::uint32_t>(bytes_));
    if (std::fseek(f, 0, SEEK_SET) == 0) std::fwrite(h.data(), 1, h.size(), f);
    std::fclose(f);
    file_ = nullptr;
}

}  // namespace vpc
