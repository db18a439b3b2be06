// SPDX-License-Identifier: GPL-3.0-or-later
// A 16-bit PCM WAV file written frame block by frame block (libsndfile; in
// the web build plainly, wav_writer_web.cpp).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vpc {

class WavWriter {
  public:
    ~WavWriter();
    // Creates `path`; false with `error` set when it cannot be created.
    bool open(const std::string &path, int rateHz, int channels, std::string &error);
    // Appends interleaved frames.
    void write(std::span<const std::int16_t> samples);
    // Appends `frames` frames of silence.
    void writeSilence(std::int64_t frames);
    void close();
    bool isOpen() const { return file_ != nullptr; }

  private:
    void *file_ = nullptr;  // SNDFILE * (FILE * in the web build)
    int channels_ = 0;
    int rate_ = 0;             // the web build's header
    std::uint64_t bytes_ = 0;  // of samples written, for the same
};

}  // namespace vpc
