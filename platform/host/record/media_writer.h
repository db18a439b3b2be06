// A video file with one picture stream and one sound stream, through
// FFmpeg's libraries: FFV1 and FLAC in Matroska (lossless, the default),
// H.264 with FLAC in Matroska, or H.264 with AAC in MP4.
//
// Pictures are 0xRRGGBB pixels timed in display refreshes (1/70 s); sound is
// interleaved 16-bit stereo, timed by its own sample count. Output is
// bit-exact: the same pictures and sound give the same file.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVFrame;
struct AVPacket;
struct SwsContext;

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

// Checks the file name and codec before anything is written ("" when fine).
std::string checkMediaSettings(const MediaSettings &s);

class MediaWriter {
  public:
    MediaWriter();
    ~MediaWriter();
    MediaWriter(const MediaWriter &) = delete;
    MediaWriter &operator=(const MediaWriter &) = delete;

    // Creates the file and writes its header.
    bool open(const MediaSettings &s, std::string &error);
    // A picture of width x height pixels shown from `pts` for `duration` refreshes.
    bool writeVideo(std::span<const std::uint32_t> pixels, std::int64_t pts, std::int64_t duration,
                    std::string &error);
    // Sound frames that follow the ones written before.
    bool writeAudio(std::span<const std::int16_t> interleaved, std::string &error);
    // Flushes the encoders and writes the index; the file is then complete.
    bool finish(std::string &error);
    bool isOpen() const { return format_ != nullptr; }

  private:
    bool encode(AVCodecContext *c, AVStream *st, AVFrame *f, std::string &error);
    bool sendAudioFrame(int samples, std::string &error);
    void release();

    MediaSettings settings_;
    AVFormatContext *format_ = nullptr;
    AVCodecContext *video_ = nullptr, *audio_ = nullptr;
    AVStream *videoStream_ = nullptr, *audioStream_ = nullptr;
    AVFrame *picture_ = nullptr, *sound_ = nullptr;
    AVPacket *packet_ = nullptr;
    SwsContext *convert_ = nullptr;
    std::vector<std::int16_t> pendingAudio_;  // interleaved, less than one codec frame
    std::int64_t audioPts_ = 0;
    std::map<std::int64_t, std::int64_t> durations_;  // picture pts -> duration
};

}  // namespace vpc
