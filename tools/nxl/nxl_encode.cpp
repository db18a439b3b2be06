// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/nxl/nxl_encode.h"

#include <fnmatch.h>
#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/machine/atomic_file.h"
#include "player/stream/nxl_format.h"
#include "tools/common/natural_order.h"
#include "tools/common/player_limits.h"
#include "tools/iff/picture_fit.h"
#include "tools/iff/png_read.h"

namespace nxltool {

namespace {

using Frame = std::vector<std::uint8_t>;

constexpr std::uint32_t kTicksPerSecond = 60;
constexpr std::uint32_t kDefaultLead = 120;  // stream sound arrives two seconds early
constexpr std::uint64_t kMaxFrameBytes = 16u << 20;

Frame header(std::uint8_t type, std::uint32_t size) {
    Frame f(std::max<std::uint32_t>(size, nxl::kHeaderBytes), 0);
    f[nxl::kType] = type;
    nxl::put32(f, nxl::kSize, size);
    return f;
}

// The words of a picture's mode.
const std::vector<std::pair<const char *, std::uint8_t>> kModeNames = {
    {"stretch", nxl::kModeStretch}, {"double", nxl::kModeDouble}, {"space", nxl::kModeSpace}};

struct Ctx {
    const std::string &name;
    const std::string &base;
    const Statement *st = nullptr;
    std::string error;

    bool fail(const std::string &what) {
        error = name + ":" + std::to_string(st ? st->line : 0) + ": " + what;
        return false;
    }
    std::string path(const std::string &f) const {
        std::filesystem::path p(f);
        return p.is_absolute() || base.empty() ? f : (std::filesystem::path(base) / p).string();
    }
    // Option k's argument i as a number up to max, or def when the option is absent.
    bool num(const char *k, std::size_t i, std::uint64_t max, std::uint64_t def,
             std::uint64_t &out) {
        auto it = st->opts.find(k);
        if (it == st->opts.end()) {
            out = def;
            return true;
        }
        if (!parseNumber(it->second[i], max, out))
            return fail(std::string("'") + k + "' needs a number up to " + std::to_string(max) +
                        ", not '" + it->second[i] + "'");
        return true;
    }
    template <class T>
    bool get(const char *k, T &out, std::size_t i = 0) {
        std::uint64_t v;
        if (!num(k, i, static_cast<std::uint64_t>(std::numeric_limits<T>::max()), out, v))
            return false;
        out = static_cast<T>(v);
        return true;
    }
    // A list of words or a number: "stretch,double" or "0x03".
    bool bits(const char *k, const std::vector<std::pair<const char *, std::uint8_t>> &names,
              std::uint8_t &out) {
        auto it = st->opts.find(k);
        if (it == st->opts.end()) return true;
        std::uint64_t v;
        if (parseNumber(it->second[0], 255, v)) {
            out = static_cast<std::uint8_t>(v);
            return true;
        }
        std::uint8_t r = 0;
        std::stringstream in(it->second[0]);
        std::string w;
        while (std::getline(in, w, ',')) {
            bool found = false;
            for (auto &[n, b] : names)
                if (w == n) r = static_cast<std::uint8_t>(r | b), found = true;
            if (w == "none") found = true;
            if (!found) return fail(std::string("unknown word '") + w + "' for '" + k + "'");
        }
        out = r;
        return true;
    }
};

// Stream sound or effect samples from a WAV file: mixed to mono, converted to
// unsigned 8 bits at the given rate.
std::string readWav(const std::string &path, std::uint32_t rate, std::vector<std::uint8_t> &out) {
    SF_INFO info{};
    SNDFILE *f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return path + ": cannot read the sound (" + sf_strerror(nullptr) + ")";
    std::vector<float> all(static_cast<std::size_t>(info.frames) * info.channels);
    sf_readf_float(f, all.data(), info.frames);
    sf_close(f);
    std::vector<float> mono(static_cast<std::size_t>(info.frames));
    for (std::size_t i = 0; i < mono.size(); ++i) {
        float s = 0;
        for (int c = 0; c < info.channels; ++c) s += all[i * info.channels + c];
        mono[i] = s / static_cast<float>(info.channels);
    }
    std::size_t n =
        info.samplerate == static_cast<int>(rate)
            ? mono.size()
            : static_cast<std::size_t>(mono.size() * static_cast<double>(rate) / info.samplerate);
    out.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        double src = info.samplerate == static_cast<int>(rate)
                         ? static_cast<double>(i)
                         : i * static_cast<double>(info.samplerate) / rate;
        std::size_t a = static_cast<std::size_t>(src);
        double t = src - static_cast<double>(a);
        double v = mono[std::min(a, mono.size() - 1)] * (1 - t) +
                   mono[std::min(a + 1, mono.size() - 1)] * t;
        long q = std::lround(v * 128.0) + 128;
        out[i] = static_cast<std::uint8_t>(std::clamp(q, 0L, 255L));
    }
    return {};
}

struct Item {
    Frame bytes;
    std::int64_t time = 0;
    bool end = false;
    bool numbered = true;  // frame number taken from the timeline when merged
};

}  // namespace

std::string encodePicture(const PictureSpec &s, const tools::IndexedImage &img, std::uint8_t depth,
                          Frame &out) {
    int rw = s.rw < 0 ? img.width - s.rx : s.rw;
    int rh = s.rh < 0 ? img.height - s.ry : s.rh;
    if (s.rx < 0 || s.ry < 0 || rw < 0 || rh < 0 || s.rx + rw > img.width || s.ry + rh > img.height)
        return "the rectangle lies outside the picture";
    bool planar = depth <= 4;
    bool stretch = s.mode & nxl::kModeStretch;
    if (planar && rw % 8) return "16-colour pictures need a width that is a multiple of 8";
    if (!planar && rw % (stretch ? 4 : 8))
        return stretch ? "stretched 256-colour pictures need a width that is a multiple of 4"
                       : "256-colour pictures need a width that is a multiple of 8";
    if (rw > 0xFFFF || rh > 0xFFFF) return "the picture is too large";
    int limit = planar ? 1 << depth : 256;
    int colours =
        s.colours < 0 ? std::min<int>(static_cast<int>(img.palette.size()), limit) : s.colours;
    if (colours > 256) return "a palette has at most 256 entries";
    for (int y = 0; y < rh; ++y)
        for (int x = 0; x < rw; ++x)
            if (img.at(s.rx + x, s.ry + y) >= limit)
                return "pixel " + std::to_string(s.rx + x) + "," + std::to_string(s.ry + y) +
                       " uses colour " + std::to_string(img.at(s.rx + x, s.ry + y)) +
                       ", beyond the depth's " + std::to_string(limit);
    std::uint32_t line = nxl::lineBytes(static_cast<std::uint16_t>(rw), depth);
    std::uint64_t total =
        nxl::kHeaderBytes + 3ull * colours + static_cast<std::uint64_t>(line) * rh + s.pad;
    if (total > kMaxFrameBytes) return "the frame would be larger than 16 MB";
    std::uint32_t size = static_cast<std::uint32_t>(total);
    out = header(nxl::kGraphics, size);
    out[nxl::kFlags] = s.flags;
    nxl::put16(out, nxl::kStream, s.stream);
    nxl::put32(out, nxl::kFrame, s.frame);
    nxl::put32(out, nxl::kTimeCode, s.at);
    nxl::put16(out, nxl::kGWidth, static_cast<std::uint16_t>(rw));
    nxl::put16(out, nxl::kGLines, static_cast<std::uint16_t>(rh));
    nxl::put16(out, nxl::kGX, static_cast<std::uint16_t>(s.gx < 0 ? s.rx : s.gx));
    nxl::put16(out, nxl::kGY, static_cast<std::uint16_t>(s.gy < 0 ? s.ry : s.gy));
    out[nxl::kGMode] = s.mode;
    out[nxl::kGShow] = s.show;
    nxl::put16(out, nxl::kGColours, static_cast<std::uint16_t>(colours));
    nxl::put16(out, nxl::kFXStart, s.fxStart);
    nxl::put16(out, nxl::kFXLength, s.fxLength);
    std::size_t at = nxl::kHeaderBytes;
    for (int i = 0; i < colours; ++i)
        for (int c = 0; c < 3; ++c)
            out[at++] =
                i < static_cast<int>(img.palette.size()) ? tools::dac8to6(img.palette[i][c]) : 0;
    for (int y = 0; y < rh; ++y) {
        auto px = [&](int x) { return img.at(s.rx + x, s.ry + y); };
        if (planar) {
            for (int p = 0; p < depth; ++p)
                for (int b = 0; b < rw / 8; ++b) {
                    std::uint8_t v = 0;
                    for (int k = 0; k < 8; ++k)
                        v = static_cast<std::uint8_t>(v << 1 | ((px(8 * b + k) >> p) & 1));
                    out[at++] = v;
                }
        } else if (stretch) {
            for (int k = 0; k < 2; ++k)
                for (int x = k; x < rw; x += 2) out[at++] = px(x);
        } else {
            for (int k = 0; k < 4; ++k)
                for (int x = k; x < rw; x += 4) out[at++] = px(x);
        }
    }
    return {};
}

std::string expandFrames(const Source &src, const std::string &sourceName,
                         const std::string &baseDir, Source &out) {
    out.statements.clear();
    for (const Statement &st : src.statements) {
        if (st.kind != "frames") {
            out.statements.push_back(st);
            continue;
        }
        auto fail = [&](const std::string &what) {
            return sourceName + ":" + std::to_string(st.line) + ": " + what;
        };
        // The pattern names files of one folder below the source's.
        const std::filesystem::path pattern(st.file);
        const std::string folder = pattern.parent_path().string(),
                          names = pattern.filename().string();
        if (pattern.is_absolute() || folder.find_first_of("*?[") != std::string::npos)
            return fail("frames " + st.file + ": the pattern is FOLDER/NAME*.png below the source");
        for (const auto &part : pattern.parent_path())
            if (part == "..")
                return fail("frames " + st.file + ": the pattern stays below the source");
        std::vector<std::string> files;
        std::error_code ec;
        const std::filesystem::path dir = std::filesystem::path(baseDir) / folder;
        for (const auto &e : std::filesystem::directory_iterator(dir, ec))
            if (e.is_regular_file() &&
                fnmatch(names.c_str(), e.path().filename().string().c_str(), FNM_PERIOD) == 0)
                files.push_back(e.path().filename().string());
        std::sort(files.begin(), files.end(), tools::NaturalLess);
        if (files.empty()) return fail("frames " + st.file + ": no file matches");
        std::uint64_t at = 0, fps = 10;
        if (st.has("at") && !parseNumber(st.opts.at("at")[0], 0xFFFFFFFF, at))
            return fail("'at' needs a tick");
        if (st.has("fps") && (!parseNumber(st.opts.at("fps")[0], 60, fps) || fps == 0))
            return fail("'fps' is 1 to 60 frames a second");
        for (std::size_t i = 0; i < files.size(); ++i) {
            Statement p = st;
            p.kind = "picture";
            p.file = (std::filesystem::path(folder) / files[i]).string();
            p.opts.erase("fps");
            // Ticks of 1/60 s, rounded, counted from the first frame.
            p.opts["at"] = {std::to_string(at + (i * 60 + fps / 2) / fps)};
            out.statements.push_back(std::move(p));
        }
    }
    return {};
}

namespace {

// A picture as the encoder takes it: a palette PNG as it is, or with
// `colours N` or `fit` any PNG reduced to N colours (the depth's by default)
// and, with `fit`, scaled onto the screen with black bars.
std::string readPicture(const Statement &st, const std::string &path, int screenW, int screenH,
                        std::uint8_t depth, tools::IndexedImage &img) {
    if (!st.has("colours") && !st.has("fit")) return tools::readIndexedPng(path, img);
    tools::RgbImage rgb;
    std::string err;
    if (!tools::ReadPngRgb(path, rgb, err)) return err;
    if (st.has("fit")) rgb = tools::FitPicture(rgb, screenW, screenH);
    std::uint64_t colours = depth <= 4 ? 1u << depth : 256;
    if (st.has("colours") && (!parseNumber(st.opts.at("colours")[0], 256, colours) || colours < 2))
        return "'colours' is 2 to 256";
    tools::ReduceColours({&rgb}, static_cast<int>(colours));
    img.width = rgb.width;
    img.height = rgb.height;
    img.pixels.assign(static_cast<std::size_t>(rgb.width) * rgb.height, 0);
    img.palette.clear();
    std::map<std::uint32_t, std::uint8_t> index;
    for (int y = 0; y < rgb.height; ++y)
        for (int x = 0; x < rgb.width; ++x) {
            const std::uint32_t c = rgb.at(x, y);
            auto it = index.find(c);
            if (it == index.end()) {
                it = index.emplace(c, static_cast<std::uint8_t>(img.palette.size())).first;
                img.palette.push_back({static_cast<std::uint8_t>(c >> 16),
                                       static_cast<std::uint8_t>(c >> 8),
                                       static_cast<std::uint8_t>(c)});
            }
            img.pixels[static_cast<std::size_t>(y) * rgb.width + x] = it->second;
        }
    return {};
}

}  // namespace

std::string encodeSource(const Source &given, const std::string &sourceName,
                         const std::string &baseDir, Frame &out) {
    Source src;
    if (std::string e = expandFrames(given, sourceName, baseDir, src); !e.empty()) return e;
    Ctx c{sourceName, baseDir, nullptr, {}};
    Frame screen = header(0, nxl::kHeaderBytes);
    screen[nxl::kFlags] = nxl::kFlagPC;
    std::memcpy(&screen[nxl::kVersion], nxl::kVersion2, 4);
    nxl::put16(screen, nxl::kSWidth, 320);
    nxl::put16(screen, nxl::kSHeight, 200);
    nxl::put16(screen, nxl::kSDepth, 8);
    std::uint8_t depth = 8;
    std::uint32_t rate = 0;
    int screenW = 320, screenH = 200;
    bool haveScreen = false;

    bool headerWritten = false;
    std::vector<Item> items;
    std::vector<Item> sound;  // stream sound slices, merged in by time
    std::int64_t now = 0;
    std::uint32_t pictures = 0;
    std::uint16_t defaultStream = 0;

    for (const Statement &st : src.statements) {
        c.st = &st;
        const std::string &k = st.kind;
        if (k == "screen") {
            if (haveScreen || !items.empty())
                return c.fail("'screen' comes once, before any frame"), c.error;
            haveScreen = headerWritten = true;
            std::uint16_t w = 320, h = 200, d = 8, buffers = 0, stream = 0;
            std::uint32_t audio = 0, viewmode = 0, gfxbuf = 0, frame = 0, size = 64, time = 0;
            std::uint8_t flags = nxl::kFlagPC, type = 0;
            if (!c.get("width", w) || !c.get("height", h) || !c.get("depth", d) ||
                !c.get("audio", audio) || !c.get("flags", flags) || !c.get("frame", frame) ||
                !c.get("viewmode", viewmode) || !c.get("gfxbuf", gfxbuf) ||
                !c.get("buffers", buffers) || !c.get("type", type) || !c.get("stream", stream) ||
                !c.get("size", size) || !c.get("time", time))
                return c.error;
            screen[nxl::kType] = type;
            screen[nxl::kFlags] = flags;
            nxl::put16(screen, nxl::kStream, stream);
            nxl::put32(screen, nxl::kSize, size);
            nxl::put32(screen, nxl::kFrame, frame);
            nxl::put32(screen, nxl::kTimeCode, time);
            if (st.has("version")) {
                const std::string &v = st.opts.at("version")[0];
                std::string id = v == "1" ? "NXL1" : v == "2" ? "NXL2" : v;
                if (id.size() != 4) return c.fail("'version' is 1, 2 or four characters"), c.error;
                std::memcpy(&screen[nxl::kVersion], id.data(), 4);
            }
            nxl::put16(screen, nxl::kSWidth, w);
            nxl::put16(screen, nxl::kSHeight, h);
            nxl::put16(screen, nxl::kSDepth, d);
            nxl::put32(screen, nxl::kSViewMode, viewmode);
            nxl::put32(screen, nxl::kGfxBuffSize, gfxbuf);
            nxl::put32(screen, nxl::kAudioRate, audio);
            nxl::put16(screen, nxl::kAudioBuffers, buffers);
            if (st.data.size() > 24)
                return c.fail("a screen header has 24 bytes after its fields"), c.error;
            std::copy(st.data.begin(), st.data.end(), screen.begin() + 40);
            depth = static_cast<std::uint8_t>(d);
            rate = audio;
            screenW = w;
            screenH = h;
        } else if (k == "stream") {
            std::uint64_t v;
            if (!parseNumber(st.file, 0xFFFF, v))
                return c.fail("'stream' needs a stream number"), c.error;
            defaultStream = static_cast<std::uint16_t>(v);
        } else if (k == "picture") {
            PictureSpec s;
            s.stream = defaultStream;
            s.frame = pictures + 1;
            std::int64_t x, y, w, h;
            if (!c.get("at", s.at) || !c.get("stream", s.stream) || !c.get("flags", s.flags) ||
                !c.get("frame", s.frame) || !c.get("pad", s.pad) || !c.get("fx", s.fxStart, 0) ||
                !c.get("fx", s.fxLength, 1))
                return c.error;
            std::uint64_t v;
            if (st.has("rect")) {
                std::int64_t *r[4] = {&x, &y, &w, &h};
                for (int i = 0; i < 4; ++i) {
                    if (!c.num("rect", static_cast<std::size_t>(i), 0xFFFF, 0, v)) return c.error;
                    *r[i] = static_cast<std::int64_t>(v);
                }
                s.rx = static_cast<int>(x), s.ry = static_cast<int>(y), s.rw = static_cast<int>(w),
                s.rh = static_cast<int>(h);
            }
            if (st.has("pos")) {
                if (!c.num("pos", 0, 0xFFFF, 0, v)) return c.error;
                s.gx = static_cast<int>(v);
                if (!c.num("pos", 1, 0xFFFF, 0, v)) return c.error;
                s.gy = static_cast<int>(v);
            }
            if (!c.bits("mode", kModeNames, s.mode) ||
                !c.bits("show", {{"keep-palette", 1}, {"flip", 4}, {"bar0", 8}, {"bar1", 16}},
                        s.show))
                return c.error;
            if (st.has("nokeys")) s.flags |= nxl::kFlagNoKeys;
            if (st.has("palette")) {
                const std::string &p = st.opts.at("palette")[0];
                if (p == "none") {
                    s.colours = 0;
                } else {
                    if (!c.num("palette", 0, 256, 0, v)) return c.error;
                    s.colours = static_cast<int>(v);
                }
            }
            tools::IndexedImage img;
            std::string e = readPicture(st, c.path(st.file), screenW, screenH, depth, img);
            if (!e.empty()) return c.fail(e), c.error;
            Item it;
            e = encodePicture(s, img, depth, it.bytes);
            if (!e.empty()) return c.fail(st.file + ": " + e), c.error;
            it.time = now = std::max<std::int64_t>(now, s.at);
            it.numbered = false;
            pictures = std::max(pictures + 1, s.frame);
            items.push_back(std::move(it));
        } else if (k == "sound") {
            if (rate == 0) return c.fail("'sound' needs the screen's audio rate"), c.error;
            std::uint32_t from = 0, lead = kDefaultLead, slice = rate / 4;
            if (!c.get("from", from) || !c.get("lead", lead) || !c.get("slice", slice))
                return c.error;
            if (slice == 0 || slice > 65535 - 64)
                return c.fail("'slice' is 1..65471 bytes"), c.error;
            std::vector<std::uint8_t> pcm;
            std::string e = readWav(c.path(st.file), rate, pcm);
            if (!e.empty()) return c.fail(e), c.error;
            // Whole buffers only: the last one ends in silence.
            std::size_t buf = rate & 0xFFFF;
            if (buf) pcm.resize((pcm.size() + buf - 1) / buf * buf, 0x80);
            for (std::size_t at = 0; at < pcm.size(); at += slice) {
                std::size_t n = std::min<std::size_t>(slice, pcm.size() - at);
                Item it;
                it.bytes = header(nxl::kAudio, static_cast<std::uint32_t>(64 + n));
                std::int64_t play = from + static_cast<std::int64_t>(at * kTicksPerSecond / rate);
                it.time = std::max<std::int64_t>(0, play - lead);
                nxl::put32(it.bytes, nxl::kTimeCode, static_cast<std::uint32_t>(it.time));
                nxl::put16(it.bytes, nxl::kAudioBytes, static_cast<std::uint16_t>(n));
                nxl::put16(it.bytes, nxl::kAudioFlags, at + n < pcm.size() ? nxl::kAudioMore : 0);
                std::copy(pcm.begin() + static_cast<long>(at),
                          pcm.begin() + static_cast<long>(at + n), it.bytes.begin() + 64);
                sound.push_back(std::move(it));
            }
        } else if (k == "audio" || k == "effect-slice") {
            bool audio = k == "audio";
            std::uint32_t at = 0, frame = pictures, pad = 0;
            std::uint16_t aflags = 0, total = 0, stream = 0;
            std::uint16_t bytes =
                static_cast<std::uint16_t>(std::min<std::size_t>(st.data.size(), 0xFFFF));
            std::uint8_t flags = 0;
            if (!c.get("at", at) || !c.get("aflags", aflags) || !c.get("total", total) ||
                !c.get("bytes", bytes) || !c.get("frame", frame) || !c.get("flags", flags) ||
                !c.get("stream", stream) || !c.get("pad", pad))
                return c.error;
            if (pad > kMaxFrameBytes) return c.fail("'pad' is at most 16 MB"), c.error;
            if (st.has("more")) aflags |= nxl::kAudioMore;
            if (st.has("start")) aflags |= nxl::kEffectStart;
            Item it;
            it.bytes = header(audio ? nxl::kAudio : nxl::kEffect,
                              static_cast<std::uint32_t>(64 + st.data.size() + pad));
            it.bytes[nxl::kFlags] = flags;
            nxl::put16(it.bytes, nxl::kStream, stream);
            nxl::put32(it.bytes, nxl::kFrame, frame);
            nxl::put32(it.bytes, nxl::kTimeCode, at);
            nxl::put16(it.bytes, nxl::kAudioBytes, bytes);
            nxl::put16(it.bytes, nxl::kFXTotal, total);
            nxl::put16(it.bytes, nxl::kAudioFlags, aflags);
            std::copy(st.data.begin(), st.data.end(), it.bytes.begin() + 64);
            it.time = now = audio ? std::max<std::int64_t>(now, at) : now;
            it.numbered = false;
            items.push_back(std::move(it));
        } else if (k == "effect") {
            if (rate == 0) return c.fail("'effect' needs the screen's audio rate"), c.error;
            std::uint32_t slice = 4000;
            if (!c.get("slice", slice)) return c.error;
            if (slice == 0 || slice > 65535 - 64)
                return c.fail("'slice' is 1..65471 bytes"), c.error;
            std::vector<std::uint8_t> pcm;
            std::string e = readWav(c.path(st.file), rate, pcm);
            if (!e.empty()) return c.fail(e), c.error;
            if (pcm.size() > 32002)
                return c.fail(st.file + ": an effect holds at most 32002 bytes"), c.error;
            for (std::size_t at = 0; at < pcm.size() || at == 0; at += slice) {
                std::size_t n = std::min<std::size_t>(slice, pcm.size() - at);
                Item it;
                it.bytes = header(nxl::kEffect, static_cast<std::uint32_t>(64 + n));
                nxl::put16(it.bytes, nxl::kAudioBytes, static_cast<std::uint16_t>(n));
                nxl::put16(it.bytes, nxl::kFXTotal, static_cast<std::uint16_t>(pcm.size()));
                nxl::put16(it.bytes, nxl::kAudioFlags, at == 0 ? nxl::kEffectStart : 0);
                std::copy(pcm.begin() + static_cast<long>(at),
                          pcm.begin() + static_cast<long>(at + n), it.bytes.begin() + 64);
                it.time = now;
                items.push_back(std::move(it));
                if (pcm.empty()) break;
            }
        } else if (k == "input") {
            std::uint8_t slot = 0, flags = 0;
            std::uint32_t frame = pictures;
            if (!c.get("slot", slot) || !c.get("flags", flags) || !c.get("frame", frame))
                return c.error;
            if (slot > 15) return c.fail("'slot' is 0..15"), c.error;
            if (st.has("wait")) flags = flags ? flags : 1;
            Item it;
            it.bytes = header(nxl::kInput, 64);
            it.bytes[nxl::kFlags] = flags;
            nxl::put16(it.bytes, nxl::kStream, slot);
            nxl::put32(it.bytes, nxl::kFrame, frame);
            for (const InputEntry &e : st.entries) {
                std::uint8_t *p = &it.bytes[nxl::kInputEvents + nxl::kInputEntryBytes * e.code];
                p[nxl::kInpType] = static_cast<std::uint8_t>(e.binding << 4 | e.action);
                p[nxl::kInpCode] = e.arg;
                p[nxl::kInpTest] = e.test;
                p[nxl::kInpScore] = e.score;
                p[nxl::kInpValue] = e.value;
            }
            it.time = now;
            it.numbered = false;
            items.push_back(std::move(it));
        } else if (k == "bar") {
            std::uint16_t v[8] = {};
            const char *keys[8] = {"slot",  "score", "x",      "y",
                                   "thick", "unit",  "colour", "vertical"};
            std::uint32_t frame = pictures;
            std::uint8_t flags = 0;
            for (int i = 0; i < 8; ++i)
                if (!c.get(keys[i], v[i])) return c.error;
            if (!c.get("frame", frame) || !c.get("flags", flags)) return c.error;
            Item it;
            it.bytes = header(nxl::kBar, 64);
            it.bytes[nxl::kFlags] = flags;
            nxl::put32(it.bytes, nxl::kFrame, frame);
            for (int i = 0; i < 8; ++i) nxl::put16(it.bytes, nxl::kBarSlot + 2u * i, v[i]);
            it.time = now;
            it.numbered = false;
            items.push_back(std::move(it));
        } else if (k == "raw") {
            Item it;
            it.bytes = st.data;
            it.time = now;
            it.numbered = false;
            items.push_back(std::move(it));
        } else if (k == "end") {
            std::uint32_t frame = pictures;
            if (!c.get("frame", frame)) return c.error;
            Item it;
            it.bytes = header(nxl::kEnd, 64);
            nxl::put32(it.bytes, nxl::kFrame, frame);
            it.time = now;
            it.end = true;
            it.numbered = false;
            items.push_back(std::move(it));
        }
    }

    // Merge the stream sound: each slice goes before the first frame due later
    // than it, and always before the end frame. Slices take the frame number of
    // what precedes them.
    if (headerWritten)
        out = screen;
    else
        out.clear();
    std::size_t next = 0;
    std::uint32_t frameNum = 0;
    auto emitSound = [&](std::int64_t upTo, bool all) {
        while (next < sound.size() && (all || sound[next].time < upTo)) {
            nxl::put32(sound[next].bytes, nxl::kFrame, frameNum);
            out.insert(out.end(), sound[next].bytes.begin(), sound[next].bytes.end());
            ++next;
        }
    };
    for (Item &it : items) {
        emitSound(it.time + (it.end ? 0 : 1), it.end);
        if (it.numbered) nxl::put32(it.bytes, nxl::kFrame, frameNum);
        if (it.bytes.size() >= 12 && !it.end) frameNum = nxl::get32(it.bytes, nxl::kFrame);
        out.insert(out.end(), it.bytes.begin(), it.bytes.end());
    }
    emitSound(0, true);
    return {};
}

std::string checkPlayable(const Source &given, const std::string &sourceName,
                          const std::string &baseDir) {
    Source src;
    if (std::string e = expandFrames(given, sourceName, baseDir, src); !e.empty()) return e;
    Ctx c{sourceName, baseDir, nullptr, {}};
    std::uint64_t width = 320, height = 200, audio = 0;
    const Statement *screen = nullptr;
    bool sound = false;
    const int maxW = tools::MaxStreamWidth(), maxH = tools::MaxStreamHeight();
    const std::string screenSize = std::to_string(maxW) + "x" + std::to_string(maxH);
    for (const Statement &st : src.statements) {
        c.st = &st;
        auto number = [&](const char *k, std::size_t i, std::uint64_t &v) {
            if (st.has(k) && st.opts.at(k).size() > i) parseNumber(st.opts.at(k)[i], 0xFFFFFFFF, v);
        };
        if (st.kind == "screen") {
            screen = &st;
            number("width", 0, width);
            number("height", 0, height);
            number("audio", 0, audio);
            if (width > static_cast<std::uint64_t>(maxW) ||
                height > static_cast<std::uint64_t>(maxH))
                return c.fail("screen " + std::to_string(width) + "x" + std::to_string(height) +
                              ": streams play on the " + screenSize +
                              " screen, and the player shows nothing of a larger one (width " +
                              std::to_string(maxW) + " height " + std::to_string(maxH) + ")"),
                       c.error;
        } else if (st.kind == "sound" || st.kind == "effect" || st.kind == "audio") {
            sound = true;
        } else if (st.kind == "picture") {
            if (st.has("fit")) continue;  // made to fit the screen
            tools::IndexedImage img;
            if (!readPicture(st, c.path(st.file), static_cast<int>(width), static_cast<int>(height),
                             8, img)
                     .empty())
                continue;  // the encoder says
            std::uint64_t x = 0, y = 0, w = static_cast<std::uint64_t>(img.width),
                          h = static_cast<std::uint64_t>(img.height);
            if (st.has("rect")) {
                number("rect", 0, x);
                number("rect", 1, y);
                number("rect", 2, w);
                number("rect", 3, h);
            }
            std::uint64_t gx = x, gy = y;
            number("pos", 0, gx);
            number("pos", 1, gy);
            // Stretched pictures show each pixel twice as wide, doubled (or
            // spaced) ones each line twice as high.
            std::string shown;
            std::uint64_t fx = 1, fy = 1;
            if (st.has("mode")) {
                std::uint8_t mode = 0;
                if (!c.bits("mode", kModeNames, mode)) return c.error;
                if (mode & nxl::kModeStretch) fx = 2;
                if (mode & (nxl::kModeDouble | nxl::kModeSpace)) fy = 2;
                if (fx * fy > 1)
                    shown =
                        " (shown as " + std::to_string(w * fx) + "x" + std::to_string(h * fy) + ")";
            }
            if (gx + w * fx > width || gy + h * fy > height) {
                // The largest picture that fits where it is placed.
                std::uint64_t fw = gx < width ? (width - gx) / fx : 0,
                              fh = gy < height ? (height - gy) / fy : 0;
                std::string advice = fw == 0 || fh == 0
                                         ? "place it inside the screen"
                                         : "scale to " + std::to_string(fw) + "x" +
                                               std::to_string(fh) +
                                               (gx || gy ? " to place it at " + std::to_string(gx) +
                                                               "," + std::to_string(gy)
                                                         : "");
                return c.fail(st.file + ": " + std::to_string(w) + "x" + std::to_string(h) + shown +
                              " at " + std::to_string(gx) + "," + std::to_string(gy) +
                              " does not fit the stream's " + std::to_string(width) + "x" +
                              std::to_string(height) + " screen; " + advice),
                       c.error;
            }
        }
    }
    const std::uint32_t rate = tools::StreamSoundRate();
    if (sound && audio != rate) {
        c.st = screen;
        return c.fail("audio " + std::to_string(audio) +
                      ": the player plays stream sound only at " + std::to_string(rate) +
                      " Hz, so this stream would be silent (audio " + std::to_string(rate) + ")"),
               c.error;
    }
    return {};
}

int encodeCommand(const std::string &srcPath, const std::string &outPath,
                  const std::string &baseDir) {
    std::ifstream in(srcPath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "qvxtool nxl: cannot read %s\n", srcPath.c_str());
        return 1;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    Source src;
    std::string e = parseSource(ss.str(), srcPath, src);
    Frame out;
    const std::string base =
        baseDir.empty() ? std::filesystem::path(srcPath).parent_path().string() : baseDir;
    if (e.empty()) e = checkPlayable(src, srcPath, base);
    if (e.empty()) e = encodeSource(src, srcPath, base, out);
    if (!e.empty()) {
        std::fprintf(stderr, "qvxtool nxl: %s\n", e.c_str());
        return 1;
    }
    if (int e = vpc::writeFileAtomically(outPath, out)) {
        std::fprintf(stderr, "qvxtool nxl: %s: cannot write (%s)\n", outPath.c_str(),
                     std::strerror(e));
        return 1;
    }
    return 0;
}

}  // namespace nxltool
