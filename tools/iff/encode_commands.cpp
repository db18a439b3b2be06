// qvxtool ilbm encode and anim encode.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tools/iff/anim_build.h"
#include "tools/iff/iff_commands.h"
#include "tools/iff/iff_write.h"
#include "tools/iff/png_read.h"

namespace tools {

namespace {

bool WriteFile(const std::string &path, const Bytes &data) {
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary);
        out.write(reinterpret_cast<const char *>(data.data()),
                  static_cast<std::streamsize>(data.size()));
        if (!out) return false;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

// Parses one picture option at argv[i]; advances i past its value. False when unknown or bad.
bool PictureOption(int argc, char **argv, int &i, IlbmOptions &o, int *fps, std::string &err) {
    std::string a = argv[i];
    auto value = [&](std::string &v) {
        if (i + 1 >= argc) {
            err = a + " needs a value";
            return false;
        }
        v = argv[++i];
        return true;
    };
    std::string v;
    if (a == "--planes") {
        if (!value(v)) return false;
        o.planes = std::atoi(v.c_str());
        if (o.planes < 1 || o.planes > 8) {
            err = "--planes takes 1 to 8";
            return false;
        }
    } else if (a == "--compress") {
        if (!value(v)) return false;
        if (v == "byterun1")
            o.compress = true;
        else if (v == "none")
            o.compress = false;
        else {
            err = "--compress takes byterun1 or none";
            return false;
        }
    } else if (a == "--mask") {
        o.mask = true;
    } else if (a == "--ham") {
        o.ham = true;
    } else if (a == "--no-camg") {
        o.camg = false;
    } else if (a == "--page") {
        if (!value(v)) return false;
        if (std::sscanf(v.c_str(), "%dx%d", &o.pageWidth, &o.pageHeight) != 2 || o.pageWidth <= 0 ||
            o.pageHeight <= 0) {
            err = "--page takes WIDTHxHEIGHT";
            return false;
        }
    } else if (a == "--fps" && fps) {
        if (!value(v)) return false;
        *fps = std::atoi(v.c_str());
        if (*fps < 1 || *fps > 60) {
            err = "--fps takes 1 to 60";
            return false;
        }
    } else {
        err = "unknown option " + a;
        return false;
    }
    return true;
}

const char kIlbmUsage[] =
    "usage: qvxtool ilbm encode IN.png OUT.iff [--planes N] [--compress byterun1|none] [--mask]\n"
    "                                          [--ham] [--page WxH] [--no-camg]\n";
const char kAnimUsage[] =
    "usage: qvxtool anim encode FRAME.png... OUT.anim [--fps N] [--planes N] [--compress "
    "byterun1|none]\n"
    "                                                 [--mask]\n";

}  // namespace

int IlbmCommand(int argc, char **argv) {
    if (argc < 1 || std::strcmp(argv[0], "encode") != 0) {
        std::fputs(kIlbmUsage, stderr);
        return 2;
    }
    IlbmOptions o;
    std::vector<std::string> files;
    std::string err;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-' && argv[i][1] == '-') {
            if (!PictureOption(argc, argv, i, o, nullptr, err)) {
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
    if (!ReadPngRgb(files[0], img, err) || !Quantise(img, o, pic, err)) {
        std::fprintf(stderr, "qvxtool ilbm: %s\n", err.c_str());
        return 1;
    }
    if (!WriteFile(files[1], EncodeIlbm(pic, o))) {
        std::fprintf(stderr, "qvxtool ilbm: cannot write %s\n", files[1].c_str());
        return 1;
    }
    return 0;
}

int AnimCommand(int argc, char **argv) {
    if (argc < 1 || std::strcmp(argv[0], "encode") != 0) {
        std::fputs(kAnimUsage, stderr);
        return 2;
    }
    AnimOptions o;
    std::vector<std::string> files;
    std::string err;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-' && argv[i][1] == '-') {
            if (!PictureOption(argc, argv, i, o.ilbm, &o.fps, err) || o.ilbm.ham) {
                std::fprintf(stderr, "qvxtool anim: %s\n%s",
                             err.empty() ? "HAM animations are not supported" : err.c_str(),
                             kAnimUsage);
                return 2;
            }
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.size() < 3) {
        std::fputs(kAnimUsage, stderr);
        return 2;
    }
    std::vector<RgbImage> frames(files.size() - 1);
    for (std::size_t i = 0; i + 1 < files.size(); ++i)
        if (!ReadPngRgb(files[i], frames[i], err)) {
            std::fprintf(stderr, "qvxtool anim: %s\n", err.c_str());
            return 1;
        }
    Bytes out;
    if (!BuildAnim(frames, o, out, err)) {
        std::fprintf(stderr, "qvxtool anim: %s\n", err.c_str());
        return 1;
    }
    if (!WriteFile(files.back(), out)) {
        std::fprintf(stderr, "qvxtool anim: cannot write %s\n", files.back().c_str());
        return 1;
    }
    return 0;
}

}  // namespace tools
