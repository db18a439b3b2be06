// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop host's screenshots and recordings.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/host/data_dir.h"
#include "platform/host/png.h"
#include "platform/host/record/recorder.h"
#include "platform/host/screenshot_scale.h"
#include "platform/host/sdl/sdl_host.h"
#include "platform/machine/atomic_file.h"
#include "platform/machine/machine.h"

namespace vpc {

// $XDG_DATA_HOME/qvx/NAME (or ~/.local/share/qvx/NAME).
static std::filesystem::path dataDir(const char *name) {
    const std::filesystem::path base = userDataHome();
    return base.empty() ? base : base / "qvx" / name;
}

// The first free name of qvx-0001.EXT, qvx-0002.EXT, ... in the data folder
// `kind` (made if need be); empty, with `error`, when there is none.
static std::filesystem::path freeDataFile(const char *kind, const char *ext, std::string &error) {
    const auto dir = dataDir(kind);
    std::error_code ec;
    if (dir.empty()) {
        error = std::string("no folder for ") + kind + " (neither XDG_DATA_HOME nor HOME is set)";
        return {};
    }
    if (std::filesystem::create_directories(dir, ec), ec) {
        error = dir.string() + ": " + ec.message();
        return {};
    }
    for (int n = 1; n < 100000; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "qvx-%04d.%s", n, ext);
        // Claimed as a new file: a link planted at the name is never written through.
        auto path = dir / name;
        const int err = createNewFile(path);
        if (err == 0) return path;
        if (err != EEXIST) {
            error = writeError(path, err);
            return {};
        }
    }
    error = "no free name in " + dir.string();
    return {};
}

// Ctrl+F12: a recording into $XDG_DATA_HOME/qvx/recordings/ starts, or the
// one running stops.
void SdlHost::toggleRecording(Machine &m) {
    Recorder &rec = m.device<Recorder>();
    if (rec.recording()) {
        const std::string name = std::filesystem::path(rec.path()).filename().string();
        const std::string why = rec.stop();
        std::string text;
        if (!why.empty()) {
            text = "Recording stopped: " + why;
        } else {
            text = "Recording saved: " + name;
            if (const std::int64_t n = rec.dropped(); n > 0)
                text +=
                    " (" + std::to_string(n) + (n == 1 ? " picture" : " pictures") + " left out)";
        }
        std::fprintf(stderr, "qvx: %s\n", text.c_str());
        recordMark_ = false;
        overlay_->setRecording(false);
        showMessage(text);
        return;
    }
    std::string error;
    const auto path = freeDataFile("recordings", "mkv", error);
    if (path.empty()) {
        showMessage("Could not record: " + error);
        return;
    }
    RecordOptions o;
    o.path = path.string();
    o.dropWhenBusy = true;  // the game is never held back by the encoder
    // A still screen goes into the file every half second: cut at any moment,
    // the file holds all but its last second.
    o.repeatStillAfter = kRetraceHz / 2;
    if (std::string why; !rec.start(o, why)) {
        std::error_code ec;
        std::filesystem::remove(path, ec);  // the name claimed for it
        showMessage("Could not record: " + why);
        return;
    }
    std::fprintf(stderr, "qvx: recording to %s\n", o.path.c_str());
    recordMark_ = true;
    overlay_->setRecording(true);
    showMessage("Recording to " + path.filename().string());
}

void SdlHost::saveScreenshot() {
    if (lastFrame_.empty()) return;
    std::string error;
    const auto path = freeDataFile("screenshots", "png", error);
    if (path.empty()) {
        showMessage("Could not save the screenshot: " + error);
        return;
    }
    // What the player sees: 4:3 at a whole multiple, unless --screenshot=raw
    // (or the aspect correction is off, and the window shows it so).
    FrameView f{frameW_, frameH_, lastFrame_};
    ScaledPicture seen;
    std::vector<std::uint32_t> shown;
    SDL_Rect dst{};
    if (options_.shownScreenshots && drawFrame(dst) && dst.w > 0 && dst.h > 0) {
        // --screenshot=shown: the picture as the window draws it (through
        // the shader), read back before anything is drawn over it.
        shown.resize(static_cast<std::size_t>(dst.w) * dst.h);
        if (SDL_RenderReadPixels(renderer_, &dst, SDL_PIXELFORMAT_ARGB8888, shown.data(),
                                 dst.w * 4) == 0) {
            for (auto &p : shown) p &= 0xFFFFFFu;
            f = FrameView{dst.w, dst.h, shown};
        }
        redraw();
    } else if (!options_.rawScreenshots && aspect_) {
        seen = aspectScreenshot(f);
        f = FrameView{seen.width, seen.height, seen.pixels};
    }
    if (writePng(path.string(), f)) {
        std::fprintf(stderr, "qvx: screenshot saved as %s\n", path.string().c_str());
        showMessage("Screenshot saved: " + path.filename().string());
    } else {
        std::error_code ec;
        std::filesystem::remove(path, ec);  // the name claimed for it
        showMessage("Could not save the screenshot: cannot write " + path.string());
    }
}

}  // namespace vpc
