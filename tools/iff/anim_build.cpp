// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/iff/anim_build.h"

#include <map>

namespace tools {

namespace {
Bytes AnhdData(int fps, int frame) {
    Bytes b;
    b.push_back(5);  // operation: byte vertical delta
    b.push_back(0);
    for (int i = 0; i < 4; ++i) PutBe16(b, 0);
    int rel = fps > 0 ? (60 + fps / 2) / fps : 6;
    PutBe32(b, static_cast<std::uint32_t>(rel * frame));  // abstime
    PutBe32(b, static_cast<std::uint32_t>(rel));          // reltime, 1/60 s
    b.push_back(0);                                       // interleave: the usual two back
    b.push_back(0);
    PutBe32(b, 0);
    b.resize(40, 0);
    return b;
}
}  // namespace

bool BuildAnim(const std::vector<RgbImage> &frames, const AnimOptions &opt, Bytes &out,
               std::string &err) {
    if (frames.size() < 2) {
        err = "an animation needs at least two frames";
        return false;
    }
    if (opt.ilbm.ham) {
        err = "HAM animations are not supported";
        return false;
    }
    std::vector<std::uint32_t> pal;
    std::map<std::uint32_t, int> seen;
    for (const RgbImage &f : frames) {
        if (f.width != frames[0].width || f.height != frames[0].height) {
            err = "frame " + std::to_string(&f - frames.data() + 1) + " is " +
                  std::to_string(f.width) + "x" + std::to_string(f.height) + ", frame 1 is " +
                  std::to_string(frames[0].width) + "x" + std::to_string(frames[0].height);
            return false;
        }
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                if (seen.emplace(f.at(x, y), 0).second) pal.push_back(f.at(x, y));
    }
    int planes = opt.ilbm.planes;
    if (!planes)
        while ((std::size_t{1} << ++planes) < pal.size()) {
        }
    if (pal.size() > 256) {
        err = std::to_string(pal.size()) +
              " colours, at most 256 (reduce to 256 colours with "
              "--colours 256)";
        return false;
    }
    if (pal.size() > (std::size_t{1} << planes)) {
        err = std::to_string(pal.size()) + " colours do not fit in " + std::to_string(planes) +
              " planes (" + std::to_string(1 << planes) + " colours)";
        return false;
    }
    if (frames[0].width % 16 != 0) {
        err = "picture width must be a multiple of 16";
        return false;
    }
    std::vector<Indexed> pics(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (!MapToPalette(frames[i], pal, planes, pics[i], err)) return false;
    return BuildAnimIndexed(pics, opt, out, err);
}

bool BuildAnimIndexed(const std::vector<Indexed> &pics, const AnimOptions &opt, Bytes &out,
                      std::string &err) {
    if (pics.size() < 2) {
        err = "an animation needs at least two frames";
        return false;
    }
    for (const Indexed &p : pics)
        if (p.width != pics[0].width || p.height != pics[0].height || p.width % 16) {
            err = "the frames are not all of one size and a width that is a multiple of 16";
            return false;
        }
    int n = static_cast<int>(pics.size());
    Bytes dpan;
    PutBe16(dpan, 0);
    PutBe16(dpan, static_cast<std::uint16_t>(n));
    dpan.push_back(static_cast<std::uint8_t>(opt.fps));
    dpan.resize(8, 0);
    Bytes dpanChunk;
    AppendChunk(dpanChunk, "DPAN", dpan);
    IlbmOptions first = opt.ilbm;
    if (std::string e = FitBody(pics[0], first); !e.empty()) {
        err = "frame 1: " + e;
        return false;
    }
    Bytes forms = Form("ILBM", IlbmChunks(pics[0], first, dpanChunk));

    // Delta k (1..n+1) makes picture k mod n out of picture k-2 (mod n; P0 for k = 1).
    for (int k = 1; k <= n + 1; ++k) {
        const Indexed &to = pics[static_cast<std::size_t>(k % n)];
        const Indexed &from = k == 1 ? pics[0] : pics[static_cast<std::size_t>((k - 2) % n)];
        Bytes delta = Method5Delta(from, to, pics[0].planes);
        if (delta.size() >= 65534) {
            err = "frame " + std::to_string(k % n) + " changes too much for one delta (" +
                  std::to_string(delta.size()) + " bytes)";
            return false;
        }
        Bytes chunks;
        AppendChunk(chunks, "ANHD", AnhdData(opt.fps, k));
        AppendChunk(chunks, "DLTA", delta);
        Bytes f = Form("ILBM", chunks);
        forms.insert(forms.end(), f.begin(), f.end());
    }
    out = Form("ANIM", forms);
    return true;
}

}  // namespace tools
