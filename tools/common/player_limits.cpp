// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/common/player_limits.h"

#include <cstdlib>
#include <limits>

#include "common/iff_chunks.h"
#include "platform/host/headless/headless_host.h"
#include "platform/machine/machine.h"
#include "player/graphics/iff.h"
#include "player/graphics/private/graphics_state.h"
#include "player/graphics/view.h"
#include "player/shot/shot_reader.h"
#include "player/sound/sound.h"
#include "player/stream/nxl_format.h"

namespace tools {

namespace {

// The mode table as the player sets it up at start-up, on a machine of its
// own for as long as the query runs.
class ModeTable {
  public:
    ModeTable() : machine_(host_), previous_(vpc::currentMachine()) {
        vpc::setCurrentMachine(&machine_);
        InitViews();
    }
    ~ModeTable() { vpc::setCurrentMachine(previous_); }
    ModeTable(const ModeTable &) = delete;
    ModeTable &operator=(const ModeTable &) = delete;

  private:
    vpc::HeadlessHost host_;
    vpc::Machine machine_;
    vpc::Machine *previous_;
};

std::string Size(int w, int h) {
    return std::to_string(w) + "x" + std::to_string(h);
}

std::string ColoursText(int planes) {
    return std::to_string(1 << planes) + " colours (" + std::to_string(planes) +
           (planes == 1 ? " plane)" : " planes)");
}

}  // namespace

std::vector<ScreenMode> ScreenModes() {
    const ModeTable table;
    std::vector<ScreenMode> modes;
    const GraphicsState &g = TheGraphics();
    for (int i = 0; i < g.NumHWV; ++i)
        modes.push_back({g.HWViews[i].physX, g.HWViews[i].physY, g.HWViews[i].physPixBits,
                         (g.HWViews[i].flags & kHamSpec) != 0});
    return modes;
}

int MostColoursAt(int width, int height) {
    int planes = 0;
    for (const ScreenMode &m : ScreenModes())
        if (!m.ham && m.width == width && m.height == height && m.planes > planes)
            planes = m.planes;
    return planes ? 1 << planes : 0;
}

ScreenMode NearestScreenSize(int width, int height) {
    ScreenMode best;
    long bestD = std::numeric_limits<long>::max();
    for (const ScreenMode &m : ScreenModes()) {
        long d = std::labs(static_cast<long>(m.width) - width) +
                 std::labs(static_cast<long>(m.height) - height);
        if (!m.ham && d < bestD) bestD = d, best = m;
    }
    return best;
}

std::string PictureModeProblem(int width, int height, int planes, bool ham) {
    ViewRec view{};
    {
        const ModeTable table;
        if (SelectViewMode(&view, width, height, planes, ham ? kHamSpec : 0) == 0) return {};
    }
    // The reader shows the first 200 rows of a 256-line picture.
    int rows = height == 256 ? 200 : height;
    std::string sizes;
    bool sizeKnown = false;
    for (const ScreenMode &m : ScreenModes()) {
        if (m.ham) continue;
        std::string s = Size(m.width, m.height);
        if (sizes.find(s) == std::string::npos) sizes += (sizes.empty() ? "" : ", ") + s;
        sizeKnown |= m.width == width && m.height == rows;
    }
    if (ham) {
        for (const ScreenMode &m : ScreenModes())
            if (m.ham && m.width == width && m.height == rows)
                return "HAM pictures have 6 planes, not " + std::to_string(planes);
        std::string hamSizes;
        for (const ScreenMode &m : ScreenModes())
            if (m.ham) hamSizes += (hamSizes.empty() ? "" : " or ") + Size(m.width, m.height);
        return Size(width, height) + " has no HAM screen mode (HAM shows at " + hamSizes +
               "); scale to 320x200";
    }
    if (sizeKnown) {
        int most = MostColoursAt(width, rows);
        int mostPlanes = 0;
        while ((1 << mostPlanes) < most) ++mostPlanes;
        return Size(width, height) + " shows at most " + ColoursText(mostPlanes) +
               ", the picture needs " + ColoursText(planes) + "; reduce to " +
               std::to_string(most) + " colours with --colours " + std::to_string(most);
    }
    ScreenMode near = NearestScreenSize(width, height);
    return Size(width, height) + " is no screen size of the player (" + sizes + "); scale to " +
           Size(near.width, near.height) +
           " (or letterbox with --fit=" + Size(near.width, near.height) + ")";
}

std::size_t MaxShotSampleBytes() {
    return static_cast<std::size_t>(kMaxSampleBytes);
}
std::uint32_t StreamSoundRate() {
    return nxl::kStreamAudioRate;
}
int MaxStreamWidth() {
    return nxl::kMaxScreenWidth;
}
int MaxStreamHeight() {
    return nxl::kMaxScreenHeight;
}
std::size_t MaxShotFileBytes() {
    return static_cast<std::size_t>(kMaxShotFile);
}
std::size_t MaxSongBytes() {
    return std::numeric_limits<std::uint16_t>::max();  // the song loader's 16-bit size
}

std::size_t MaxBodyBytes() {
    return kTransferSize;
}

std::string PictureFileProblem(const std::vector<std::uint8_t> &file) {
    IffChunks top(file);
    IffChunk form;
    if (!top.next(form) || !form.group || !form.is("FORM")) return {};
    // An animation's picture is its first ILBM.
    std::span<const std::uint8_t> ilbm;
    if (form.typeIs("ILBM")) {
        ilbm = form.body;
    } else if (form.typeIs("ANIM")) {
        IffChunks inner(form.body);
        IffChunk first;
        if (!inner.next(first) || !first.group || !first.typeIs("ILBM")) return {};
        ilbm = first.body;
    } else {
        return {};
    }
    IffChunks walk(ilbm);
    IffChunk c;
    int width = 0, height = 0, planes = 0;
    bool ham = false, camg = false, bmhd = false;
    while (walk.next(c)) {
        vpc::ByteCursor data(c.body.data(), c.body.size());
        if (c.is("BMHD") && c.body.size() >= 20) {
            data.skip(8);
            planes = data.u8();
            data.skip(7);
            width = data.be16();
            height = data.be16();
            bmhd = true;
        } else if (c.is("CAMG") && c.body.size() >= 4) {
            camg = true;
            ham = (data.be32() & 0x800) != 0;
        } else if (c.is("BODY")) {
            if (!bmhd) return {};
            if (!camg && planes == 6) ham = true;
            if (std::string mode = PictureModeProblem(width, height, planes, ham); !mode.empty())
                return mode;
            std::uint64_t n = IffPadded(c.length);
            if (n > MaxBodyBytes())
                return "its BODY is " + std::to_string(c.length) +
                       " bytes, over the player's limit of " + std::to_string(MaxBodyBytes()) +
                       " bytes (encode it again with fewer colours or as a smaller picture)";
            return {};
        }
    }
    return {};
}

}  // namespace tools
