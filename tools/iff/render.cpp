// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/iff/render.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/png.h"
#include "platform/machine/exit.h"
#include "platform/machine/machine.h"
#include "platform/vga/vga.h"
#include "player/graphics/display.h"
#include "player/graphics/vga_modes.h"
#include "player/graphics/view.h"
#include "player/services/localise.h"
#include "player/services/services.h"
#include "player/shot/private/shot_state.h"
#include "player/shot/shot.h"
#include "player/shot/shot_reader.h"
#include "player/startup/main.h"
#include "player/startup/private/startup_state.h"
#include "player/startup/startup.h"
#include "player/stream/private/stream_state.h"
#include "player/stream/stream.h"
#include "tools/common/player_limits.h"
#include "tools/iff/iff_commands.h"

namespace tools {

void PrepareDisplay() {
    vpc::vga();
    // The transfer buffer lives in the current machine's memory.
    TheStream().XLDiskBuf = static_cast<std::uint8_t *>(dlmalloc(65536));
    InitViews();
    EnabStickyPal();
}

Picture Scanout() {
    VGAWaitNotSync();
    VGAWaitSync();
    vpc::FrameView f = vpc::vga().scanout();
    Picture p;
    p.width = f.width;
    p.height = f.height;
    p.pixels.assign(f.pixels.begin(), f.pixels.end());
    return p;
}

bool RenderIff(const char *dosPath, int frame, Picture &out, std::string &err) {
    FileInfo *fi = bopen(dosPath);
    if (!fi) {
        err = "cannot open it";
        return false;
    }
    ViewPtr v = ReadIFF(fi);
    bclose(fi);
    if (!v) {
        err = "not a picture the player can show";
        return false;
    }
    ViewHWInit(v, 1);
    if (ViewHWRead(v, 0) < 0) {
        DisposeView(v);
        err = "the player cannot draw this picture";
        return false;
    }
    ViewHWLoadPal(v, v->Pallette);
    if (frame > 0) {
        if (!v->AnFrames) {
            DisposeView(v);
            err = "a still picture has only frame 0";
            return false;
        }
        Shot shot{};
        shot.Gr.gr_BackDropType = 1;
        Shot *saved = TheShotState().CurrentShot;
        TheShotState().CurrentShot = &shot;
        StartAnimation(v);
        for (int i = 0; i < frame; ++i) Animate(v);
        TheShotState().CurrentShot = saved;
    }
    out = Scanout();
    DisposeView(v);
    return true;
}

namespace {

// Digits of three by five pixels, a row a byte (bit 2 leftmost).
constexpr std::uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};

struct Canvas {
    Picture &pic;
    void dot(int x, int y, std::uint32_t c) {
        if (x >= 0 && y >= 0 && x < pic.width && y < pic.height)
            pic.pixels[static_cast<std::size_t>(y) * pic.width + x] = c;
    }
    void line(int x0, int y0, int x1, int y1, std::uint32_t c, int dash = 0) {
        int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1,
            sy = y0 < y1 ? 1 : -1, e = dx + dy;
        for (int n = 0;; ++n) {
            if (!dash || (n / dash) % 2 == 0) dot(x0, y0, c);
            if (x0 == x1 && y0 == y1) break;
            int e2 = 2 * e;
            if (e2 >= dy) e += dy, x0 += sx;
            if (e2 <= dx) e += dx, y0 += sy;
        }
    }
    // A number in white on black, `scale` pixels a font pixel.
    void number(int x, int y, int n, int scale) {
        const std::string text = std::to_string(n);
        const int w = (4 * static_cast<int>(text.size()) + 1) * scale, h = 7 * scale;
        for (int yy = 0; yy < h; ++yy)
            for (int xx = 0; xx < w; ++xx) dot(x + xx, y + yy, 0x000000);
        for (std::size_t k = 0; k < text.size(); ++k)
            for (int r = 0; r < 5; ++r)
                for (int b = 0; b < 3; ++b)
                    if (kDigits[text[k] - '0'][r] >> (2 - b) & 1)
                        for (int yy = 0; yy < scale; ++yy)
                            for (int xx = 0; xx < scale; ++xx)
                                dot(x + (1 + 4 * static_cast<int>(k) + b) * scale + xx,
                                    y + (1 + r) * scale + yy, 0xFFFFFF);
    }
};

// The shot's backdrop with each hot spot's polygon (yellow), its cursor box
// (the bounds, dashed cyan) and its event number. Hot spots are in the
// pointer's 320 x 200 space; they are drawn scaled to the picture's size.
bool RenderHotSpots(const std::string &shotName, Picture &out, std::string &err) {
    Shot *shot = OpenShot(shotName.c_str());
    if (!shot) {
        err = "not a shot file the player can read";
        return false;
    }
    const std::string back(
        reinterpret_cast<const char *>(shot->Gr.gr_BackDrop),
        strnlen(reinterpret_cast<const char *>(shot->Gr.gr_BackDrop), sizeof shot->Gr.gr_BackDrop));
    const std::string dosBack = LocaliseFN(back.c_str());
    if (back.empty() || shot->Gr.gr_BackDropType == 2 || back.find(".NXL") != std::string::npos) {
        FreeShot(shot);
        err = back.empty() ? "the shot names no backdrop" : "its backdrop " + back + " is a stream";
        return false;
    }
    if (!RenderIff(dosBack.c_str(), 0, out, err)) {
        err = "backdrop " + back + ": " + err;
        FreeShot(shot);
        return false;
    }
    Canvas c{out};
    const int sx = std::max(1, out.width / 320), sy = std::max(1, out.height / 200);
    int number = 0;
    for (const EventList *e = shot->Events; e; e = e->NextEv) {
        ++number;
        if (e->Ev.ev_EventType != 0) continue;
        const int n = e->Points ? e->PointCount : 0;
        // The cursor box, clipped to the pointer's space as the player clips it.
        const int x1 = std::max<int>(e->Ev.ev_MinX, 0) * sx,
                  y1 = std::max<int>(e->Ev.ev_MinY, 0) * sy,
                  x2 = (std::min<int>(e->Ev.ev_MaxX, 319) + 1) * sx - 1,
                  y2 = (std::min<int>(e->Ev.ev_MaxY, 199) + 1) * sy - 1;
        if (x1 <= x2 && y1 <= y2) {
            c.line(x1, y1, x2, y1, 0x00FFFF, 3);
            c.line(x2, y1, x2, y2, 0x00FFFF, 3);
            c.line(x2, y2, x1, y2, 0x00FFFF, 3);
            c.line(x1, y2, x1, y1, 0x00FFFF, 3);
        }
        for (int i = 0; i < n; ++i) {
            const Point &a = e->Points[i], &b = e->Points[(i + 1) % n];
            c.line(a.x * sx, a.y * sy, b.x * sx, b.y * sy, 0xFFFF00);
        }
        c.number(e->Ev.ev_MinX * sx + 2, e->Ev.ev_MinY * sy + 2, number, sx);
    }
    FreeShot(shot);
    return true;
}

}  // namespace

int RenderCommand(int argc, char **argv) {
    const char *usage =
        "usage: qvxtool render FILE.iff OUT.png [--frame N]\n"
        "       qvxtool render SHOT.SHT --hotspots OUT.png   (its backdrop with the hot spots,\n"
        "                                   their cursor boxes and event numbers)\n";
    std::vector<std::string> files;
    int frame = 0;
    bool hotspots = false;
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--hotspots")) {
            hotspots = true;
            continue;
        }
        bool inlineValue = !std::strncmp(argv[i], "--frame=", 8);
        if ((!std::strcmp(argv[i], "--frame") && i + 1 < argc) || inlineValue) {
            frame = std::atoi(inlineValue ? argv[i] + 8 : argv[++i]);
            if (frame < 0) {
                std::fputs(usage, stderr);
                return 2;
            }
        } else if (argv[i][0] == '-') {
            std::fputs(usage, stderr);
            return 2;
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.size() != 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::filesystem::path in = std::filesystem::absolute(files[0]);
    if (!std::filesystem::is_regular_file(in)) {
        std::fprintf(stderr, "qvxtool render: cannot open %s\n", files[0].c_str());
        return 1;
    }
    // The shot reader takes any bytes; only a FORM QVX4 is a shot.
    if (hotspots) {
        std::ifstream f(in, std::ios::binary);
        char head[12] = {};
        f.read(head, sizeof head);
        if (f.gcount() != 12 || std::memcmp(head, "FORM", 4) || std::memcmp(head + 8, "QVX4", 4)) {
            std::fprintf(stderr,
                         "qvxtool render: %s: not a shot file (FORM QVX4); --hotspots draws a "
                         "shot's hot spots\n",
                         files[0].c_str());
            return 1;
        }
    }
    // Only an ILBM or an ANIM is a picture; the reader walks any IFF.
    if (!hotspots) {
        std::ifstream f(in, std::ios::binary);
        char head[12] = {};
        f.read(head, sizeof head);
        if (f.gcount() == 12 && !std::memcmp(head, "FORM", 4) && std::memcmp(head + 8, "ILBM", 4) &&
            std::memcmp(head + 8, "ANIM", 4)) {
            std::fprintf(stderr,
                         "qvxtool render: %s: an IFF %.4s file, not a picture (FORM ILBM) or "
                         "animation (FORM ANIM)\n",
                         files[0].c_str(), head + 8);
            return 1;
        }
    }
    vpc::HeadlessHost host;
    vpc::Machine machine(host);
    vpc::setCurrentMachine(&machine);
    vpc::dos().mount('C', {in.parent_path()}, "");
    std::string dosPath = "C:\\" + in.filename().string();
    Picture pic;
    std::string err;
    int rc = 0;
    try {
        PrepareDisplay();
        // Names in the shot are found beside it.
        TheStartup().DataDrive = 'C';
        TheStartup().DataPath[0] = 0;
        if (hotspots ? !RenderHotSpots(in.filename().string(), pic, err)
                     : !RenderIff(dosPath.c_str(), frame, pic, err)) {
            std::ifstream f(in, std::ios::binary);
            std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)),
                                            std::istreambuf_iterator<char>());
            if (std::string why = PictureFileProblem(bytes); !why.empty()) err += ": " + why;
            std::fprintf(stderr, "qvxtool render: %s: %s\n", files[0].c_str(), err.c_str());
            rc = 1;
        } else {
            vpc::FrameView f{pic.width, pic.height, pic.pixels};
            if (!vpc::writePng(files[1], f)) {
                std::fprintf(stderr, "qvxtool render: %s: cannot write (%s)\n", files[1].c_str(),
                             std::strerror(errno));
                rc = 1;
            }
        }
    } catch (const vpc::ProgramExit &) {
        std::fprintf(stderr, "qvxtool render: the player stopped while reading %s\n",
                     files[0].c_str());
        rc = 1;
    }
    vpc::setCurrentMachine(nullptr);
    return rc;
}

}  // namespace tools
