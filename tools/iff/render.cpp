#include "tools/iff/render.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/dos/dos.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/png.h"
#include "platform/machine/exit.h"
#include "platform/machine/machine.h"
#include "platform/vga/vga.h"
#include "player/graphics/display.h"
#include "player/graphics/vga_modes.h"
#include "player/graphics/view.h"
#include "player/services/services.h"
#include "player/shot/private/shot_state.h"
#include "player/shot/shot.h"
#include "player/startup/main.h"
#include "player/stream/private/stream_state.h"
#include "player/stream/stream.h"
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

int RenderCommand(int argc, char **argv) {
    const char *usage = "usage: qvxtool render FILE.iff OUT.png [--frame N]\n";
    std::vector<std::string> files;
    int frame = 0;
    for (int i = 0; i < argc; ++i) {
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
    // Only an ILBM or an ANIM is a picture; the reader walks any IFF.
    {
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
        if (!RenderIff(dosPath.c_str(), frame, pic, err)) {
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
