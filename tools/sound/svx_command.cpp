// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/sound/svx_command.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/machine/atomic_file.h"
#include "tools/common/player_limits.h"

namespace tools {
namespace {

constexpr int kMinRate = 1000, kMaxRate = 65535;

const char kUsage[] =
    "usage: qvxtool 8svx encode IN.wav OUT.8svx [--rate=HZ] [--loop=START[:LENGTH]] "
    "[--volume=0..1] [--name=TEXT] [--for=shot|any]\n"
    "       qvxtool 8svx dump FILE.8svx\n"
    "       qvxtool 8svx decode IN.8svx OUT.wav   (prints the encode command)\n"
    "encode: any sound file libsndfile reads, mixed to mono and converted to HZ (default 16000),\n"
    "quantised to signed 8 bits without dither. --loop makes samples START.. (LENGTH of them, or\n"
    "to the end) the repeating part. A sound longer than a shot sample holds is a warning, and\n"
    "refused with --for=shot.\n";

bool readFile(const std::string &path, std::vector<std::uint8_t> &out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

// Written to a temporary name and renamed, so a failed run leaves no half file.
bool writeFile(const std::string &path, const std::vector<std::uint8_t> &bytes) {
    if (int err = vpc::writeFileAtomically(path, bytes)) {
        errno = err;
        return false;
    }
    return true;
}

bool parseLong(const char *s, long &v) {
    char *end = nullptr;
    v = std::strtol(s, &end, 10);
    return end != s && *end == 0;
}

// An option as --name=value or --name value; false when argv[i] is not `name`.
bool optionValue(int argc, char **argv, int &i, const char *name, std::string &value,
                 bool &missing) {
    std::string a = argv[i];
    std::string n = std::string("--") + name;
    missing = false;
    if (a.rfind(n + "=", 0) == 0) {
        value = a.substr(n.size() + 1);
        return true;
    }
    if (a != n) return false;
    if (i + 1 >= argc) {
        missing = true;
        return true;
    }
    value = argv[++i];
    return true;
}

int encode(int argc, char **argv) {
    if (argc < 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    SvxEncodeOptions o;
    bool forShot = false;
    for (int i = 3; i < argc; ++i) {
        std::string v, name;
        bool missing = false;
        long n = 0;
        for (const char *option : {"rate", "loop", "volume", "name", "for"})
            if (name.empty() && optionValue(argc, argv, i, option, v, missing)) name = option;
        if (!name.empty()) {
            if (missing) {
                std::fprintf(stderr, "qvxtool 8svx: --%s needs a value\n%s", name.c_str(), kUsage);
                return 2;
            }
            if (name == "rate") {
                if (!parseLong(v.c_str(), n) || n < kMinRate || n > kMaxRate) {
                    std::fprintf(stderr, "qvxtool 8svx: --rate takes %d to %d\n", kMinRate,
                                 kMaxRate);
                    return 2;
                }
                o.rateHz = static_cast<int>(n);
            } else if (name == "loop") {
                std::size_t colon = v.find(':');
                long len = -1;
                if (!parseLong(v.substr(0, colon).c_str(), n) || n < 0 ||
                    (colon != std::string::npos &&
                     (!parseLong(v.substr(colon + 1).c_str(), len) || len <= 0))) {
                    std::fprintf(stderr,
                                 "qvxtool 8svx: bad loop '%s' (START or START:LENGTH in samples)\n",
                                 v.c_str());
                    return 2;
                }
                o.loopStart = n;
                o.loopLength = len;
            } else if (name == "volume") {
                o.volume = std::atof(v.c_str());
                if (!(o.volume >= 0 && o.volume <= 1)) {
                    std::fprintf(stderr, "qvxtool 8svx: volume must lie between 0 and 1\n");
                    return 2;
                }
            } else if (name == "name") {
                o.name = v;
            } else if (v == "shot") {
                forShot = true;
            } else if (v != "any") {
                std::fprintf(stderr, "qvxtool 8svx: --for takes shot or any\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "qvxtool 8svx: unknown option '%s'\n%s", argv[i], kUsage);
            return 2;
        }
    }
    SvxSample s;
    std::string err;
    if (!EncodeSvx(argv[1], o, s, err)) {
        std::fprintf(stderr, "qvxtool 8svx: %s\n", err.c_str());
        return 1;
    }
    if (s.body.empty()) {
        std::fprintf(stderr, "qvxtool 8svx: %s: no sound in the file (0 samples)\n", argv[1]);
        return 1;
    }
    // A shot sample lives in the stream sound buffer: the player refuses a longer one.
    const std::size_t most = MaxShotSampleBytes();
    if (s.body.size() > most) {
        std::fprintf(
            stderr,
            "qvxtool 8svx: %s: %s%zu bytes of sound (%.2f s at %d Hz); a shot sample "
            "holds at most %zu bytes (%.2f s), so the player would not play it in a shot\n",
            argv[1], forShot ? "" : "warning: ", s.body.size(),
            static_cast<double>(s.body.size()) / o.rateHz, o.rateHz, most,
            static_cast<double>(most) / o.rateHz);
        if (forShot) return 1;
    }
    if (!writeFile(argv[2], BuildSvx(s))) {
        std::fprintf(stderr, "qvxtool 8svx: %s: cannot write (%s)\n", argv[2],
                     std::strerror(errno));
        return 1;
    }
    return 0;
}

// qvxtool 8svx decode IN.8svx OUT.wav: 16-bit samples that encode to the same bytes.
int decode(int argc, char **argv) {
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::vector<std::uint8_t> bytes;
    if (!readFile(argv[1], bytes)) {
        std::fprintf(stderr, "qvxtool 8svx: %s: cannot read (%s)\n", argv[1], std::strerror(errno));
        return 1;
    }
    SvxParsed p;
    std::string err;
    if (!ParseSvx(bytes, p, err) || !p.haveHeader || p.sample.compression != 0 ||
        p.sample.samplesPerSec < kMinRate) {
        std::fprintf(stderr, "qvxtool 8svx: %s: %s\n", argv[1],
                     err.empty() ? "not an uncompressed 8SVX sample with its header" : err.c_str());
        return 1;
    }
    const SvxSample &v = p.sample;
    SF_INFO info{};
    info.samplerate = v.samplesPerSec;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    vpc::AtomicFile out(argv[2]);
    if (int e = out.open()) {
        std::fprintf(stderr, "qvxtool 8svx: %s: cannot write (%s)\n", argv[2], std::strerror(e));
        return 1;
    }
    SNDFILE *f = sf_open_fd(out.fd(), SFM_WRITE, &info, SF_FALSE);
    if (!f) {
        std::fprintf(stderr, "qvxtool 8svx: %s: cannot write (%s)\n", argv[2],
                     sf_strerror(nullptr));
        return 1;
    }
    std::vector<short> pcm(v.body.size());
    for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<short>(v.body[i] * 256);
    sf_count_t wrote = sf_write_short(f, pcm.data(), static_cast<sf_count_t>(pcm.size()));
    sf_close(f);
    if (wrote != static_cast<sf_count_t>(pcm.size()) || out.commit() != 0) {
        std::fprintf(stderr, "qvxtool 8svx: %s: cannot write all of it\n", argv[2]);
        return 1;
    }
    std::string options;
    if (v.samplesPerSec != 16000) options += " --rate=" + std::to_string(v.samplesPerSec);
    if (v.repeatHiSamples)
        options += " --loop=" + std::to_string(v.oneShotHiSamples) + ":" +
                   std::to_string(v.repeatHiSamples);
    if (v.volume != kSvxFullVolume) {
        char vol[32];
        std::snprintf(vol, sizeof vol, "%.17g", v.volume / static_cast<double>(kSvxFullVolume));
        options += std::string(" --volume=") + vol;
    }
    if (!v.name.empty()) options += " --name=" + v.name;
    std::printf("qvxtool 8svx encode %s %s%s\n", argv[2], argv[1], options.c_str());
    return 0;
}

int dump(int argc, char **argv) {
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::vector<std::uint8_t> bytes;
    if (!readFile(argv[1], bytes)) {
        std::fprintf(stderr, "qvxtool 8svx: cannot read %s\n", argv[1]);
        return 1;
    }
    SvxParsed p;
    std::string err;
    bool ok = ParseSvx(bytes, p, err);
    std::fputs(DumpSvx(p).c_str(), stdout);
    if (!ok) {
        std::fprintf(stderr, "qvxtool 8svx: %s: %s\n", argv[1], err.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

bool EncodeSvx(const std::string &in, const SvxEncodeOptions &o, SvxSample &out,
               std::string &error) {
    SF_INFO info{};
    SNDFILE *f = sf_open(in.c_str(), SFM_READ, &info);
    if (!f) {
        error = in + ": " + sf_strerror(nullptr);
        return false;
    }
    std::vector<float> frames(static_cast<std::size_t>(info.frames) *
                              static_cast<std::size_t>(info.channels));
    sf_count_t got = sf_readf_float(f, frames.data(), info.frames);
    sf_close(f);
    std::vector<float> mono(static_cast<std::size_t>(got));
    for (sf_count_t i = 0; i < got; ++i) {
        float sum = 0;
        for (int c = 0; c < info.channels; ++c)
            sum += frames[static_cast<std::size_t>(i * info.channels + c)];
        mono[static_cast<std::size_t>(i)] = sum / static_cast<float>(info.channels);
    }
    if (info.samplerate != o.rateHz && !mono.empty()) {
        double ratio = static_cast<double>(o.rateHz) / info.samplerate;
        std::vector<float> conv(
            static_cast<std::size_t>(std::ceil(static_cast<double>(mono.size()) * ratio)) + 16);
        SRC_DATA d{};
        d.data_in = mono.data();
        d.input_frames = static_cast<long>(mono.size());
        d.data_out = conv.data();
        d.output_frames = static_cast<long>(conv.size());
        d.src_ratio = ratio;
        int rc = src_simple(&d, SRC_SINC_MEDIUM_QUALITY, 1);
        if (rc) {
            error = in + ": rate conversion failed: " + src_strerror(rc);
            return false;
        }
        // Exactly as many samples as the duration asks (the converter may give one less).
        conv.resize(static_cast<std::size_t>(d.output_frames_gen));
        conv.resize(static_cast<std::size_t>(std::lround(static_cast<double>(mono.size()) * ratio)),
                    0.0f);
        mono.swap(conv);
    }
    out = {};
    out.samplesPerSec = static_cast<std::uint16_t>(o.rateHz);
    out.volume = static_cast<std::uint32_t>(std::lround(o.volume * kSvxFullVolume));
    out.name = o.name;
    out.annotation = "qvxtool 8svx";
    out.body.resize(mono.size());
    for (std::size_t i = 0; i < mono.size(); ++i)
        out.body[i] =
            static_cast<std::int8_t>(std::clamp<long>(std::lround(mono[i] * 128.0f), -128, 127));
    auto total = static_cast<std::uint32_t>(out.body.size());
    if (o.loopStart < 0) {
        out.oneShotHiSamples = total;
    } else {
        if (static_cast<std::uint64_t>(o.loopStart) >= total) {
            error = in + ": --loop=" + std::to_string(o.loopStart) +
                    " starts after the last sample (the sound has " + std::to_string(total) +
                    " samples at " + std::to_string(o.rateHz) + " Hz)";
            return false;
        }
        auto start = static_cast<std::uint32_t>(o.loopStart);
        std::uint32_t len =
            o.loopLength < 0
                ? total - start
                : static_cast<std::uint32_t>(std::min<long>(o.loopLength, total - start));
        out.oneShotHiSamples = start;
        out.repeatHiSamples = len;
        out.body.resize(start + len);  // nothing after the loop is ever heard
    }
    return true;
}

std::string DumpSvx(const SvxParsed &p) {
    std::string s;
    char line[256];
    for (const SvxChunk &c : p.chunks) {
        std::snprintf(line, sizeof line, "%-4s at %u, %u bytes\n", c.id.c_str(), c.offset,
                      c.length);
        s += line;
    }
    if (p.haveHeader) {
        const SvxSample &v = p.sample;
        std::snprintf(line, sizeof line,
                      "VHDR: oneShotHiSamples %u, repeatHiSamples %u, samplesPerHiCycle %u\n"
                      "      samplesPerSec %u, octaves %u, compression %u (%s), volume %.4f\n",
                      v.oneShotHiSamples, v.repeatHiSamples, v.samplesPerHiCycle, v.samplesPerSec,
                      v.octaves, v.compression,
                      v.compression == 0   ? "none"
                      : v.compression == 1 ? "Fibonacci delta"
                                           : "unknown",
                      v.volume / static_cast<double>(kSvxFullVolume));
        s += line;
    } else {
        s += "no VHDR\n";
    }
    if (!p.sample.name.empty()) s += "NAME: " + p.sample.name + "\n";
    if (!p.sample.annotation.empty()) s += "ANNO: " + p.sample.annotation + "\n";
    double secs = p.haveHeader && p.sample.samplesPerSec
                      ? static_cast<double>(p.sample.body.size()) / p.sample.samplesPerSec
                      : 0.0;
    std::snprintf(line, sizeof line, "BODY: %zu samples, %.3f s\n", p.sample.body.size(), secs);
    s += line;
    return s;
}

int SvxCommand(int argc, char **argv) {
    // Past the command's own name.
    --argc;
    ++argv;
    if (argc >= 1 && !std::strcmp(argv[0], "encode")) return encode(argc, argv);
    if (argc >= 1 && !std::strcmp(argv[0], "dump")) return dump(argc, argv);
    if (argc >= 1 && !std::strcmp(argv[0], "decode")) return decode(argc, argv);
    std::fputs(kUsage, argc >= 1 && !std::strcmp(argv[0], "--help") ? stdout : stderr);
    return argc >= 1 && !std::strcmp(argv[0], "--help") ? 0 : 2;
}

}  // namespace tools
