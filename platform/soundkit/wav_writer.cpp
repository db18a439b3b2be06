// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/soundkit/wav_writer.h"

#include <sndfile.h>

namespace vpc {

WavWriter::~WavWriter() {
    close();
}

bool WavWriter::open(const std::string &path, int rateHz, int channels, std::string &error) {
    close();
    SF_INFO info{};
    info.samplerate = rateHz;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) {
        error = path + ": cannot create the audio capture file (" + sf_strerror(nullptr) + ")";
        return false;
    }
    file_ = f;
    channels_ = channels;
    return true;
}

void WavWriter::write(std::span<const std::int16_t> samples) {
    if (!file_ || samples.empty()) return;
    sf_write_short(static_cast<SNDFILE *>(file_), samples.data(),
                   static_cast<sf_count_t>(samples.size()));
}

void WavWriter::close() {
    if (!file_) return;
    sf_close(static_cast<SNDFILE *>(file_));
    file_ = nullptr;
}

}  // namespace vpc
