// SPDX-License-Identifier: GPL-3.0-or-later
// The media module: MediaWriter on FFmpeg's libraries (libavformat,
// libavcodec, libswscale), loaded by makeMediaWriter.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "platform/host/record/media_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace vpc {
namespace {

std::string averror(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

std::string extensionOf(const std::string &path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

bool supportsPixelFormat(const AVCodec *codec, AVPixelFormat f) {
    if (!codec->pix_fmts) return true;
    for (const AVPixelFormat *p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
        if (*p == f) return true;
    return false;
}

}  // namespace

class FfmpegWriter : public MediaWriter {
  public:
    FfmpegWriter() = default;
    ~FfmpegWriter() override;
    FfmpegWriter(const FfmpegWriter &) = delete;
    FfmpegWriter &operator=(const FfmpegWriter &) = delete;

    bool open(const MediaSettings &s, std::string &error) override;
    bool writeVideo(std::span<const std::uint32_t> pixels, std::int64_t pts, std::int64_t duration,
                    std::string &error) override;
    bool writeAudio(std::span<const std::int16_t> interleaved, std::string &error) override;
    bool finish(std::string &error) override;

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

namespace {

std::string checkMediaSettings(const MediaSettings &s) {
    const std::string ext = extensionOf(s.path);
    if (ext != ".mkv" && ext != ".mp4") return s.path + ": a recording is a .mkv or .mp4 file";
    if (ext == ".mp4" && s.codec == VideoCodec::Ffv1)
        return s.path + ": FFV1 is recorded into .mkv files (use --record-codec=h264 for .mp4)";
    if (s.codec == VideoCodec::H264 && !avcodec_find_encoder_by_name("libx264"))
        return "this system's FFmpeg libraries have no H.264 encoder (libx264); "
               "record with --record-codec=ffv1 into a .mkv file";
    if (s.width <= 0 || s.height <= 0 || (s.codec == VideoCodec::H264 && (s.width | s.height) & 1))
        return s.path + ": cannot record a picture of " + std::to_string(s.width) + "x" +
               std::to_string(s.height);
    return {};
}

}  // namespace

FfmpegWriter::~FfmpegWriter() {
    if (format_) {
        std::string ignored;
        finish(ignored);
    }
    release();
}

void FfmpegWriter::release() {
    avcodec_free_context(&video_);
    avcodec_free_context(&audio_);
    av_frame_free(&picture_);
    av_frame_free(&sound_);
    av_packet_free(&packet_);
    sws_freeContext(convert_);
    convert_ = nullptr;
    if (format_) {
        if (format_->pb) avio_closep(&format_->pb);
        avformat_free_context(format_);
        format_ = nullptr;
    }
    videoStream_ = audioStream_ = nullptr;
}

bool FfmpegWriter::open(const MediaSettings &s, std::string &error) {
    release();
    settings_ = s;
    pendingAudio_.clear();
    durations_.clear();
    audioPts_ = 0;
    if (error = checkMediaSettings(s); !error.empty()) return false;
    const bool mp4 = extensionOf(s.path) == ".mp4";
    auto fail = [&](const std::string &what) {
        error = s.path + ": " + what;
        release();
        return false;
    };
    if (avformat_alloc_output_context2(&format_, nullptr, mp4 ? "mp4" : "matroska",
                                       s.path.c_str()) < 0 ||
        !format_)
        return fail("cannot make a video file");
    format_->flags |= AVFMT_FLAG_BITEXACT;
    const bool globalHeader = (format_->oformat->flags & AVFMT_GLOBALHEADER) != 0;

    // Pictures.
    const AVCodec *vc =
        avcodec_find_encoder_by_name(s.codec == VideoCodec::Ffv1 ? "ffv1" : "libx264");
    if (!vc) return fail("no picture encoder");
    video_ = avcodec_alloc_context3(vc);
    video_->width = s.width;
    video_->height = s.height;
    video_->time_base = AVRational{1, s.frameRateHz};
    video_->framerate = AVRational{s.frameRateHz, 1};
    video_->thread_count = 1;  // one slice order, one file
    video_->flags |= AV_CODEC_FLAG_BITEXACT;
    if (globalHeader) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (s.codec == VideoCodec::Ffv1) {
        // 0RGB32 is a 0xRRGGBB word per pixel, exactly the scanned-out layout.
        video_->pix_fmt =
            supportsPixelFormat(vc, AV_PIX_FMT_0RGB32) ? AV_PIX_FMT_0RGB32 : AV_PIX_FMT_RGB32;
        video_->level = 3;
    } else {
        video_->pix_fmt = AV_PIX_FMT_YUV420P;
        video_->gop_size = s.frameRateHz;  // a key picture a second: a cut file plays to its end
        av_opt_set(video_->priv_data, "preset", "veryfast", 0);
        av_opt_set(video_->priv_data, "crf", "18", 0);
        convert_ =
            sws_getContext(s.width, s.height, AV_PIX_FMT_0RGB32, s.width, s.height,
                           AV_PIX_FMT_YUV420P, SWS_POINT | SWS_BITEXACT, nullptr, nullptr, nullptr);
        if (!convert_) return fail("cannot convert pictures for H.264");
    }
    if (int e = avcodec_open2(video_, vc, nullptr); e < 0)
        return fail("cannot start the picture encoder: " + averror(e));
    videoStream_ = avformat_new_stream(format_, nullptr);
    avcodec_parameters_from_context(videoStream_->codecpar, video_);
    videoStream_->time_base = video_->time_base;

    // Sound.
    const AVCodec *ac = avcodec_find_encoder_by_name(mp4 ? "aac" : "flac");
    if (!ac) return fail("no sound encoder");
    audio_ = avcodec_alloc_context3(ac);
    audio_->sample_rate = s.sampleRate;
    av_channel_layout_default(&audio_->ch_layout, s.channels);
    audio_->sample_fmt = mp4 ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
    audio_->time_base = AVRational{1, s.sampleRate};
    audio_->thread_count = 1;
    audio_->flags |= AV_CODEC_FLAG_BITEXACT;
    if (mp4) audio_->bit_rate = 192000;
    if (globalHeader) audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int e = avcodec_open2(audio_, ac, nullptr); e < 0)
        return fail("cannot start the sound encoder: " + averror(e));
    audioStream_ = avformat_new_stream(format_, nullptr);
    avcodec_parameters_from_context(audioStream_->codecpar, audio_);
    audioStream_->time_base = audio_->time_base;

    picture_ = av_frame_alloc();
    picture_->format = video_->pix_fmt;
    picture_->width = s.width;
    picture_->height = s.height;
    sound_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (av_frame_get_buffer(picture_, 0) < 0) return fail("out of memory");

    if (int e = avio_open(&format_->pb, s.path.c_str(), AVIO_FLAG_WRITE); e < 0)
        return fail("cannot create the file: " + averror(e));
    AVDictionary *options = nullptr;
    // A fragmented MP4 stays playable when the recording is cut off; Matroska
    // is written cluster by cluster and is playable as it grows. Either
    // closes a fragment or cluster every quarter second and it goes to the
    // file at once, so a recording cut at any moment loses at most its last
    // second.
    if (mp4) {
        av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
        av_dict_set(&options, "frag_duration", "250000", 0);
    } else {
        av_dict_set(&options, "cluster_time_limit", "250", 0);
    }
    format_->max_interleave_delta = 250000;  // microseconds
    format_->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    format_->flush_packets = 1;
    const int e = avformat_write_header(format_, &options);
    av_dict_free(&options);
    if (e < 0) return fail("cannot write the file: " + averror(e));
    return true;
}

bool FfmpegWriter::encode(AVCodecContext *c, AVStream *st, AVFrame *f, std::string &error) {
    if (int e = avcodec_send_frame(c, f); e < 0) {
        error = settings_.path + ": encoding failed: " + averror(e);
        return false;
    }
    for (;;) {
        const int e = avcodec_receive_packet(c, packet_);
        if (e == AVERROR(EAGAIN) || e == AVERROR_EOF) return true;
        if (e < 0) {
            error = settings_.path + ": encoding failed: " + averror(e);
            return false;
        }
        if (c == video_) {
            auto it = durations_.find(packet_->pts);
            if (it != durations_.end()) {
                packet_->duration = it->second;
                durations_.erase(it);
            }
        }
        av_packet_rescale_ts(packet_, c->time_base, st->time_base);
        packet_->stream_index = st->index;
        const int w = av_interleaved_write_frame(format_, packet_);
        if (w < 0 || (format_->pb && format_->pb->error < 0)) {
            error = settings_.path + ": cannot write: " + averror(w < 0 ? w : format_->pb->error);
            return false;
        }
    }
}

bool FfmpegWriter::writeVideo(std::span<const std::uint32_t> pixels, std::int64_t pts,
                              std::int64_t duration, std::string &error) {
    const int w = settings_.width, h = settings_.height;
    if (pixels.size() < static_cast<std::size_t>(w) * h) return true;
    if (av_frame_make_writable(picture_) < 0) {
        error = settings_.path + ": out of memory";
        return false;
    }
    if (convert_) {
        const std::uint8_t *src[1] = {reinterpret_cast<const std::uint8_t *>(pixels.data())};
        const int stride[1] = {w * 4};
        sws_scale(convert_, src, stride, 0, h, picture_->data, picture_->linesize);
    } else {
        for (int y = 0; y < h; ++y)
            std::memcpy(picture_->data[0] + static_cast<std::ptrdiff_t>(y) * picture_->linesize[0],
                        pixels.data() + static_cast<std::size_t>(y) * w,
                        static_cast<std::size_t>(w) * 4);
    }
    picture_->pts = pts;
    durations_[pts] = std::max<std::int64_t>(duration, 1);
    return encode(video_, videoStream_, picture_, error);
}

bool FfmpegWriter::sendAudioFrame(int samples, std::string &error) {
    const int ch = settings_.channels;
    av_frame_unref(sound_);
    sound_->nb_samples = samples;
    sound_->format = audio_->sample_fmt;
    sound_->sample_rate = audio_->sample_rate;
    av_channel_layout_copy(&sound_->ch_layout, &audio_->ch_layout);
    if (av_frame_get_buffer(sound_, 0) < 0) {
        error = settings_.path + ": out of memory";
        return false;
    }
    if (audio_->sample_fmt == AV_SAMPLE_FMT_S16) {
        std::memcpy(sound_->data[0], pendingAudio_.data(),
                    static_cast<std::size_t>(samples) * ch * sizeof(std::int16_t));
    } else {
        for (int c = 0; c < ch; ++c) {
            auto *plane = reinterpret_cast<float *>(sound_->data[c]);
            for (int i = 0; i < samples; ++i)
                plane[i] = pendingAudio_[static_cast<std::size_t>(i) * ch + c] / 32768.0f;
        }
    }
    pendingAudio_.erase(pendingAudio_.begin(),
                        pendingAudio_.begin() + static_cast<std::ptrdiff_t>(samples) * ch);
    sound_->pts = audioPts_;
    audioPts_ += samples;
    return encode(audio_, audioStream_, sound_, error);
}

bool FfmpegWriter::writeAudio(std::span<const std::int16_t> interleaved, std::string &error) {
    pendingAudio_.insert(pendingAudio_.end(), interleaved.begin(), interleaved.end());
    const int frame = audio_->frame_size > 0 ? audio_->frame_size : 4096;
    while (pendingAudio_.size() >= static_cast<std::size_t>(frame) * settings_.channels)
        if (!sendAudioFrame(frame, error)) return false;
    return true;
}

bool FfmpegWriter::finish(std::string &error) {
    if (!format_) return true;
    bool ok = true;
    if (!pendingAudio_.empty()) {
        const int left = static_cast<int>(pendingAudio_.size() / settings_.channels);
        const bool small = (audio_->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;
        const int frame = audio_->frame_size > 0 ? audio_->frame_size : left;
        if (!small && left < frame)
            pendingAudio_.resize(static_cast<std::size_t>(frame) * settings_.channels, 0);
        ok = sendAudioFrame(small ? left : frame, error);
    }
    ok = ok && encode(video_, videoStream_, nullptr, error);
    ok = ok && encode(audio_, audioStream_, nullptr, error);
    if (int e = av_write_trailer(format_); ok && e < 0) {
        error = settings_.path + ": cannot finish the file: " + averror(e);
        ok = false;
    }
    if (format_->pb) {
        avio_flush(format_->pb);
        if (ok && format_->pb->error < 0) {
            error = settings_.path + ": cannot write: " + averror(format_->pb->error);
            ok = false;
        }
    }
    release();
    return ok;
}

}  // namespace vpc

extern "C" __attribute__((visibility("default"))) vpc::MediaWriter *qvx_make_media_writer() {
    return new vpc::FfmpegWriter();
}
