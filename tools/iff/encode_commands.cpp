// SPDX-License-Identifier: GPL-3.0-or-later
// qvxtool ilbm encode and anim encode.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/machine/atomic_file.h"
#include "tools/common/indexed_png.h"
#include "tools/common/player_limits.h"
#include "tools/iff/anim_build.h"
#include "tools/iff/iff_commands.h"
#include "tools/iff/iff_decode.h"
#include "tools/iff/iff_write.h"
#include "tools/iff/picture_fit.h"
#include "tools/iff/png_read.h"

namespace tools {

namespace {

// Written to a temporary name and renamed, so a refused or failed run leaves no file.
bool WriteFile(const std::string &path, const Bytes &data, std::string &err) {
    if (int e = vpc::writeFileAtomically(path, data)) {
        err = path + ": cannot write (" + std::strerror(e) + ")";
        return false;
    }
    return true;
}

struct PictureSettings {
    int colours = 0;                  // --colours N: reduce to N first
    bool fit = false;                 // --fit: scale and letterbox to a screen size
    int fitWidth = 0, fitHeight = 0;  // 0: the screen size nearest the picture's
};

// Parses one picture option at argv[i] (--name value or --name=value);
// advances i past its value. False when unknown or bad.
bool PictureOption(int argc, char **argv, int &i, IlbmOptions &o, PictureSettings &p, int *fps,
                   std::string &err) {
    std::string a = argv[i], v;
    bool inlineValue = false;
    if (std::size_t eq = a.find('='); eq != std::string::npos) {
        v = a.substr(eq + 1);
        a = a.substr(0, eq);
        inlineValue = true;
    }
    auto value = [&]() {
        if (inlineValue) return true;
        if (i + 1 >= argc) {
            err = a + " needs a value";
            return false;
        }
        v = argv[++i];
        return true;
    };
    auto flag = [&]() {
        if (inlineValue) err = a + " takes no value";
        return !inlineValue;
    };
    auto number = [&](int lo, int hi, int &out) {
        if (!value()) return false;
        char *end = nullptr;
        long n = std::strtol(v.c_str(), &end, 10);
        if (v.empty() || *end || n < lo || n > hi) {
            err = a + " takes " + std::to_string(lo) + " to " + std::to_string(hi);
            return false;
        }
        out = static_cast<int>(n);
        return true;
    };
    auto size = [&](int &w, int &h) {
        if (std::sscanf(v.c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
            err = a + " takes WIDTHxHEIGHT";
            return false;
        }
        return true;
    };
    if (a == "--planes") return number(1, 8, o.planes);
    if (a == "--colours" || a == "--colors") return number(2, 256, p.colours);
    if (a == "--fit") {
        p.fit = true;
        // The size may follow as the next word (--fit 320x200) when it is one.
        int w = 0, h = 0;
        char rest = 0;
        if (!inlineValue && i + 1 < argc &&
            std::sscanf(argv[i + 1], "%dx%d%c", &w, &h, &rest) == 2) {
            v = argv[++i];
            inlineValue = true;
        }
        return !inlineValue || size(p.fitWidth, p.fitHeight);
    }
    if (a == "--compress") {
        if (!value()) return false;
        if (v == "byterun1")
            o.compress = true;
        else if (v == "none")
            o.compress = false;
        else {
            err = "--compress takes byterun1 or none";
            return false;
        }
        return true;
    }
    if (a == "--mask" || a == "--ham" || a == "--no-camg") {
        if (!flag()) return false;
        if (a == "--mask") o.mask = true;
        if (a == "--ham") o.ham = true;
        if (a == "--no-camg") o.camg = false;
        return true;
    }
    if (a == "--page") return value() && size(o.pageWidth, o.pageHeight);
    if (a == "--fps" && fps) return number(1, 60, *fps);
    err = "unknown option " + a;
    return false;
}

// The colour limit of the screen the pictures go to, for the advice.
int ColourLimit(int width, int height) {
    int most = MostColoursAt(width, height);
    return most ? most : 256;
}

// --fit and --colours, then the colour count the player can show. False with
// a message naming `name` when the pictures have too many colours.
bool PreparePictures(const std::vector<RgbImage *> &pics, const PictureSettings &p, bool ham,
                     const std::string &name, std::string &err) {
    if (p.fit) {
        ScreenMode to = p.fitWidth ? ScreenMode{p.fitWidth, p.fitHeight, 8, false}
                                   : NearestScreenSize(pics[0]->width, pics[0]->height);
        for (RgbImage *pic : pics) *pic = FitPicture(*pic, to.width, to.height);
        // Scaling blends colours: the mode's colours unless --colours says otherwise.
        if (!p.colours && !ham) ReduceColours(pics, ColourLimit(to.width, to.height));
    }
    if (p.colours) ReduceColours(pics, p.colours);
    if (ham) return true;
    std::size_t colours = CountColours({pics.begin(), pics.end()});
    if (colours > 256) {
        int limit = std::min(256, ColourLimit(pics[0]->width, pics[0]->height));
        err = name + ": " + std::to_string(colours) + " colours, at most 256 (reduce to " +
              std::to_string(limit) + " colours with --colours " + std::to_string(limit) + ")";
        return false;
    }
    return true;
}

// Drops the palette entries no pixel uses, keeping the others in order.
void DropUnusedColours(Indexed &pic) {
    std::vector<int> to(pic.palette.size(), -1);
    for (std::uint8_t p : pic.pix)
        if (p < to.size()) to[p] = 0;
    std::vector<std::uint32_t> kept;
    for (std::size_t i = 0; i < to.size(); ++i)
        if (to[i] == 0) {
            to[i] = static_cast<int>(kept.size());
            kept.push_back(pic.palette[i]);
        }
    for (std::uint8_t &p : pic.pix)
        if (p < to.size()) p = static_cast<std::uint8_t>(to[p]);
    pic.palette = kept;
}

// A palette PNG as the picture it holds: its own palette (8-bit values) and
// indices, so that a decoded picture encodes to the same bytes. Entries no
// pixel uses are dropped where the palette would not fit otherwise; with a
// mask, a transparent entry becomes colour 0, the one the mask leaves out.
bool ReadPalettePicture(const std::string &path, const IlbmOptions &o, Indexed &pic,
                        std::string &err) {
    IndexedImage img;
    if (std::string e = readIndexedPng(path, img); !e.empty()) {
        err = e;
        return false;
    }
    pic.width = img.width;
    pic.height = img.height;
    pic.ham = false;
    pic.pix = img.pixels;
    pic.palette.clear();
    for (const auto &c : img.palette)
        pic.palette.push_back(static_cast<std::uint32_t>(c[0]) << 16 | c[1] << 8 | c[2]);
    if (o.mask && img.transparent > 0) {
        const auto t = static_cast<std::uint8_t>(img.transparent);
        std::swap(pic.palette[0], pic.palette[t]);
        for (std::uint8_t &p : pic.pix) p = p == t ? 0 : p == 0 ? t : p;
    }
    const int most = MostColoursAt(o.pageWidth ? o.pageWidth : pic.width,
                                   o.pageHeight ? o.pageHeight : pic.height);
    const int room = o.planes ? 1 << o.planes : most;
    if (room > 0 && pic.palette.size() > static_cast<std::size_t>(room)) DropUnusedColours(pic);
    const int need = PlanesFor(pic.palette.size());
    const int planes = o.planes;
    pic.planes = planes ? planes : need;
    if (pic.width % 16) {
        err = path + ": picture width must be a multiple of 16";
        return false;
    }
    if (need > pic.planes) {
        err = path + ": a palette of " + std::to_string(pic.palette.size()) +
              " colours does not fit in " + std::to_string(pic.planes) + " planes";
        return false;
    }
    return true;
}

bool ReadFile(const std::string &path, Bytes &out, std::string &err) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        err = path + ": cannot read (" + std::strerror(errno) + ")";
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

IndexedImage ToPng(const Indexed &pic) {
    IndexedImage img;
    img.width = pic.width;
    img.height = pic.height;
    img.pixels = pic.pix;
    for (std::uint32_t c : pic.palette)
        img.palette.push_back({static_cast<std::uint8_t>(c >> 16),
                               static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)});
    return img;
}

// qvxtool ilbm decode IN.iff OUT.png
int IlbmDecode(const std::string &in, const std::string &out) {
    Bytes file;
    IlbmPicture p;
    std::string err;
    if (!ReadFile(in, file, err)) {
        std::fprintf(stderr, "qvxtool ilbm: %s\n", err.c_str());
        return 1;
    }
    if (!DecodeIlbm(file, p, err)) {
        std::fprintf(stderr, "qvxtool ilbm: %s: %s\n", in.c_str(), err.c_str());
        return 1;
    }
    if (std::string e = writeIndexedPng(out, ToPng(p.pic)); !e.empty()) {
        std::fprintf(stderr, "qvxtool ilbm: %s\n", e.c_str());
        return 1;
    }
    std::printf("qvxtool ilbm encode %s %s%s\n", out.c_str(), in.c_str(),
                OptionWords(p.options, PlanesFor(p.pic.palette.size())).c_str());
    return 0;
}

// qvxtool anim decode IN.anim DIR: DIR/frameNN.png and DIR/anim.txt
int AnimDecode(const std::string &in, const std::string &dir) {
    Bytes file;
    AnimFrames a;
    std::string err;
    if (!ReadFile(in, file, err)) {
        std::fprintf(stderr, "qvxtool anim: %s\n", err.c_str());
        return 1;
    }
    if (!DecodeAnim(file, a, err)) {
        std::fprintf(stderr, "qvxtool anim: %s: %s\n", in.c_str(), err.c_str());
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directory(dir, ec);
    if (ec) {
        std::fprintf(stderr, "qvxtool anim: %s: cannot make the folder (%s)\n", dir.c_str(),
                     ec.message().c_str());
        return 1;
    }
    std::string command = "qvxtool anim encode";
    for (std::size_t i = 0; i < a.frames.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "frame%02zu.png", i + 1);
        std::string path = (std::filesystem::path(dir) / name).string();
        if (std::string e = writeIndexedPng(path, ToPng(a.frames[i])); !e.empty()) {
            std::fprintf(stderr, "qvxtool anim: %s\n", e.c_str());
            return 1;
        }
        command += " " + path;
    }
    command += " " + in + " --fps " + std::to_string(a.fps) +
               OptionWords(a.options, PlanesFor(a.frames[0].palette.size()));
    std::string timing = (std::filesystem::path(dir) / "anim.txt").string();
    const std::string note = "# " + std::to_string(a.frames.size()) + " frames at " +
                             std::to_string(a.fps) + " frames a second; to encode them again:\n" +
                             command + "\n";
    if (int e = vpc::writeFileAtomically(timing, note)) {
        std::fprintf(stderr, "qvxtool anim: %s: cannot write (%s)\n", timing.c_str(),
                     std::strerror(e));
        return 1;
    }
    std::printf("%s\n", command.c_str());
    return 0;
}

const char kIlbmUsage[] =
    "usage: qvxtool ilbm encode IN.png OUT.iff [--planes N] [--colours N] [--fit[=WxH]]\n"
    "                          [--compress byterun1|none] [--mask] [--ham] [--page WxH] "
    "[--no-camg]\n"
    "       qvxtool ilbm decode IN.iff OUT.png   (a palette PNG; prints the encode command)\n";
const char kAnimUsage[] =
    "usage: qvxtool anim encode FRAME.png... OUT.anim [--fps N] [--planes N] [--colours N]\n"
    "                          [--fit[=WxH]] [--compress byterun1|none] [--mask]\n"
    "       qvxtool anim decode IN.anim DIR     (one palette PNG a frame, and DIR/anim.txt)\n";

}  // namespace

int IlbmCommand(int argc, char **argv) {
    if (argc >= 1 && (!std::strcmp(argv[argc - 1], "--help") || !std::strcmp(argv[0], "help"))) {
        std::fputs(kIlbmUsage, stdout);
        return 0;
    }
    if (argc == 3 && !std::strcmp(argv[0], "decode")) return IlbmDecode(argv[1], argv[2]);
    if (argc < 1 || std::strcmp(argv[0], "encode") != 0) {
        std::fputs(kIlbmUsage, stderr);
        return 2;
    }
    IlbmOptions o;
    PictureSettings ps;
    std::vector<std::string> files;
    std::string err;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-' && argv[i][1] == '-') {
            if (!PictureOption(argc, argv, i, o, ps, nullptr, err)) {
                std::fprintf(stderr, "qvxtool ilbm: %s\n%s", err.c_str(), kIlbmUsage);
                return 2;
            }
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.size() != 2) {
        std::fputs(kIlbmUsage, stderr);
        return 2;
    }
    RgbImage img;
    Indexed pic;
    if (!o.ham && !ps.fit && !ps.colours && isPalettePng(files[0])) {
        if (!ReadPalettePicture(files[0], o, pic, err)) {
            std::fprintf(stderr, "qvxtool ilbm: %s\n", err.c_str());
            return 1;
        }
    } else {
        if (!ReadPngRgb(files[0], img, err)) {
            std::fprintf(stderr, "qvxtool ilbm: %s\n", err.c_str());
            return 1;
        }
        const RgbImage original = img;
        if (!PreparePictures({&img}, ps, o.ham, files[0], err)) {
            std::fprintf(stderr, "qvxtool ilbm: %s\n", err.c_str());
            return 1;
        }
        if (!Quantise(img, o, pic, err)) {
            std::fprintf(stderr, "qvxtool ilbm: %s: %s\n", files[0].c_str(), err.c_str());
            return 1;
        }
        // --fit chooses the colours: as many as the player's body limit allows.
        IlbmOptions trial = o;
        PictureSettings fewer = ps;
        for (int colours = static_cast<int>(pic.palette.size()) / 2;
             ps.fit && !ps.colours && !o.ham && colours >= 2 && !FitBody(pic, trial).empty();
             colours /= 2) {
            img = original;
            fewer.colours = colours;
            if (!PreparePictures({&img}, fewer, false, files[0], err) ||
                !Quantise(img, o, pic, err)) {
                std::fprintf(stderr, "qvxtool ilbm: %s: %s\n", files[0].c_str(), err.c_str());
                return 1;
            }
            trial = o;
            if (FitBody(pic, trial).empty())
                std::fprintf(stderr,
                             "qvxtool ilbm: %s: note: %zu colours, so that the picture fits the "
                             "player's limit of %zu bytes\n",
                             files[0].c_str(), pic.palette.size(), MaxBodyBytes());
        }
    }
    int pageW = o.pageWidth ? o.pageWidth : pic.width,
        pageH = o.pageHeight ? o.pageHeight : pic.height;
    std::string mode = PictureModeProblem(pageW, pageH, pic.planes, o.ham);
    if (!mode.empty()) {
        std::fprintf(stderr, "qvxtool ilbm: %s: %s\n", files[0].c_str(), mode.c_str());
        return 1;
    }
    if (std::string e = FitBody(pic, o); !e.empty()) {
        std::fprintf(stderr, "qvxtool ilbm: %s: %s\n", files[0].c_str(), e.c_str());
        return 1;
    }
    if (!WriteFile(files[1], EncodeIlbm(pic, o), err)) {
        std::fprintf(stderr, "qvxtool ilbm: %s\n", err.c_str());
        return 1;
    }
    return 0;
}

int AnimCommand(int argc, char **argv) {
    if (argc >= 1 && (!std::strcmp(argv[argc - 1], "--help") || !std::strcmp(argv[0], "help"))) {
        std::fputs(kAnimUsage, stdout);
        return 0;
    }
    if (argc == 3 && !std::strcmp(argv[0], "decode")) return AnimDecode(argv[1], argv[2]);
    if (argc < 1 || std::strcmp(argv[0], "encode") != 0) {
        std::fputs(kAnimUsage, stderr);
        return 2;
    }
    AnimOptions o;
    PictureSettings ps;
    std::vector<std::string> files;
    std::string err;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-' && argv[i][1] == '-') {
            if (!PictureOption(argc, argv, i, o.ilbm, ps, &o.fps, err) || o.ilbm.ham) {
                std::fprintf(stderr, "qvxtool anim: %s\n%s",
                             err.empty() ? "HAM animations are not supported" : err.c_str(),
                             kAnimUsage);
                return 2;
            }
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.size() == 2) {
        std::fprintf(stderr,
                     "qvxtool anim: %s: an animation needs at least two frames (one picture is "
                     "an ilbm encode)\n",
                     files[0].c_str());
        return 1;
    }
    if (files.size() < 3) {
        std::fputs(kAnimUsage, stderr);
        return 2;
    }
    // Palette PNGs that share one palette keep it and their indices.
    bool palettes = !ps.fit && !ps.colours;
    for (std::size_t i = 0; palettes && i + 1 < files.size(); ++i)
        palettes = isPalettePng(files[i]);
    if (palettes) {
        std::vector<Indexed> pics(files.size() - 1);
        bool same = true;
        for (std::size_t i = 0; i < pics.size(); ++i) {
            if (!ReadPalettePicture(files[i], o.ilbm, pics[i], err)) {
                std::fprintf(stderr, "qvxtool anim: %s\n", err.c_str());
                return 1;
            }
            same = same && pics[i].palette == pics[0].palette;
        }
        if (same) {
            for (std::size_t i = 1; i < pics.size(); ++i)
                if (pics[i].width != pics[0].width || pics[i].height != pics[0].height) {
                    std::fprintf(stderr,
                                 "qvxtool anim: %s: frame %zu is %dx%d, frame 1 (%s) is %dx%d\n",
                                 files[i].c_str(), i + 1, pics[i].width, pics[i].height,
                                 files[0].c_str(), pics[0].width, pics[0].height);
                    return 1;
                }
            std::string mode = PictureModeProblem(
                o.ilbm.pageWidth ? o.ilbm.pageWidth : pics[0].width,
                o.ilbm.pageHeight ? o.ilbm.pageHeight : pics[0].height, pics[0].planes, false);
            if (!mode.empty()) {
                std::fprintf(stderr, "qvxtool anim: %s: %s\n", files[0].c_str(), mode.c_str());
                return 1;
            }
            Bytes out;
            if (!BuildAnimIndexed(pics, o, out, err)) {
                std::fprintf(stderr, "qvxtool anim: %s: %s\n", files[0].c_str(), err.c_str());
                return 1;
            }
            if (!WriteFile(files.back(), out, err)) {
                std::fprintf(stderr, "qvxtool anim: %s\n", err.c_str());
                return 1;
            }
            return 0;
        }
    }
    std::vector<RgbImage> frames(files.size() - 1);
    for (std::size_t i = 0; i + 1 < files.size(); ++i)
        if (!ReadPngRgb(files[i], frames[i], err)) {
            std::fprintf(stderr, "qvxtool anim: %s\n", err.c_str());
            return 1;
        }
    for (std::size_t i = 1; i < frames.size(); ++i)
        if (frames[i].width != frames[0].width || frames[i].height != frames[0].height) {
            std::fprintf(stderr, "qvxtool anim: %s: frame %zu is %dx%d, frame 1 (%s) is %dx%d\n",
                         files[i].c_str(), i + 1, frames[i].width, frames[i].height,
                         files[0].c_str(), frames[0].width, frames[0].height);
            return 1;
        }
    std::vector<RgbImage *> pics;
    for (RgbImage &f : frames) pics.push_back(&f);
    std::string names = files[0] + (frames.size() > 1 ? " .. " + files[frames.size() - 1] : "");
    if (!PreparePictures(pics, ps, false, names, err)) {
        std::fprintf(stderr, "qvxtool anim: %s\n", err.c_str());
        return 1;
    }
    const int planes =
        o.ilbm.planes ? o.ilbm.planes : PlanesFor(CountColours({pics.begin(), pics.end()}));
    std::string mode =
        PictureModeProblem(o.ilbm.pageWidth ? o.ilbm.pageWidth : frames[0].width,
                           o.ilbm.pageHeight ? o.ilbm.pageHeight : frames[0].height, planes, false);
    if (!mode.empty()) {
        std::fprintf(stderr, "qvxtool anim: %s: %s\n", files[0].c_str(), mode.c_str());
        return 1;
    }
    Bytes out;
    if (!BuildAnim(frames, o, out, err)) {
        std::fprintf(stderr, "qvxtool anim: %s: %s\n", names.c_str(), err.c_str());
        return 1;
    }
    if (!WriteFile(files.back(), out, err)) {
        std::fprintf(stderr, "qvxtool anim: %s\n", err.c_str());
        return 1;
    }
    return 0;
}

}  // namespace tools
