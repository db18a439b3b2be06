// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a video file with one picture stream and one sound stream. The
// encoder lives in a module of its own (qvx_media.so, built on FFmpeg's
// libraries), loaded the first time a recording starts, so that a program
// that records nothing never loads FFmpeg and the hundred libraries it needs.
//
// The module writes FFV1 and FLAC in Matroska (lossless, the default), H.264
// with FLAC in Matroska, or H.264 with AAC in MP4. Pictures are 0xRRGGBB
// pixels timed in display refreshes (1/70 s); sound is interleaved 16-bit
// stereo, timed by its own sample count. Output is bit-exact: the same
// pictures and sound give the same file.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace vpc {

enum class VideoCodec { Ffv1, H264 };

struct MediaSettings {
    std::string path;
    VideoCodec codec = VideoCodec::Ffv1;
    int width = 0, height = 0;
    int frameRateHz = 70;  // picture timestamps count these
    int sampleRate = 44100;
    int channels = 2;
};

class MediaWriter {
  public:
    virtual ~MediaWriter() = default;
    // Creates the file and writes its header; false with `error` naming the
    // file and the cause (a bad name or codec, a folder that is not there).
    virtual bool open(const MediaSettings &s, std::string &error) = 0;
    // A picture of width x height pixels shown from `pts` for `duration` refreshes.
    virtual bool writeVideo(std::span<const std::uint32_t> pixels, std::int64_t pts,
                            std::int64_t duration, std::string &error) = 0;
    // Sound frames that follow the ones written before.
    virtual bool writeAudio(std::span<const std::int16_t> interleaved, std::string &error) = 0;
    // Flushes the encoders and writes the index; the file is then complete.
    virtual bool finish(std::string &error) = 0;
};

// A writer from the media module, or null with `error` saying why.
std::unique_ptr<MediaWriter> makeMediaWriter(std::string &error);

// The module's entry point.
using MakeMediaWriterFn = MediaWriter *(*)();
inline constexpr const char *kMediaModuleEntry = "qvx_make_media_writer";
inline constexpr const char *kMediaModuleName = "qvx_media.so";

}  // namespace vpc
