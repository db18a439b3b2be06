// SPDX-License-Identifier: GPL-3.0-or-later
// The VGA card as a device of the virtual PC: port decoding, the retrace
// clock and the hand-over of finished frames to the host.
#include "platform/vga/vga.h"

#include <algorithm>
#include <cstring>

#include "platform/machine/machine.h"
#include "platform/vga/vga_bios.h"

namespace vpc {
namespace {
// The card of the current machine, found once rather than by a device
// lookup on every call; cleared when that card goes.
Machine *g_vgaMachine = nullptr;
Vga *g_vga = nullptr;
}  // namespace

Vga::Vga(Machine &m) : machine_(m), mem_(kVgaWindowBytes, 0), self_(std::make_shared<Vga *>(this)) {
    // The port bus and the console outlive the card while the machine is torn
    // down; once the card is gone its ports float and the text goes nowhere.
    std::shared_ptr<Vga *> self = self_;
    m.ports().map(
        kPortFirst, kPortLast,
        [self](std::uint16_t p) -> std::uint8_t { return *self ? (*self)->portIn(p) : 0xFF; },
        [self](std::uint16_t p, std::uint8_t v) {
            if (*self) (*self)->portOut(p, v);
        });
    retraceEvent_ = m.events().addPeriodic(kRetraceHz, [this] { onRetrace(); });
    m.console().addListener([self](std::string_view s) {
        if (*self) (*self)->teletype(s);
    });
    for (Picture &p : pictures_)
        p.pixels.resize(static_cast<std::size_t>(kMaxScanWidth) * kMaxScanHeight);
    shown_.resize(static_cast<std::size_t>(kMaxScanWidth) * kMaxScanHeight);
    rowChanged_.resize(kMaxScanHeight);
    // Power-on: the BIOS leaves the card in 80 x 25 colour text.
    biosPowerOn(*this, m);
    latchedStart_ = (crtc_[kCrtcStartHigh] << 8) | crtc_[kCrtcStartLow];
}

Vga::~Vga() {
    machine_.events().cancel(retraceEvent_);
    machine_.events().cancel(retraceEndEvent_);
    machine_.events().cancel(pictureEvent_);
    // The program ended with a picture not yet shown: it is what the screen
    // would show at the next retrace, so captures get it too.
    presentPending();
    *self_ = nullptr;
    if (g_vga == this) {
        g_vga = nullptr;
        g_vgaMachine = nullptr;
    }
}

Vga &vga() {
    Machine &m = pc();
    if (g_vga && g_vgaMachine == &m) return *g_vga;
    Vga &v = m.device<Vga>();
    g_vgaMachine = &m;
    g_vga = &v;
    return v;
}

std::uint8_t Vga::portIn(std::uint16_t port) {
    const bool mono = (misc_ & 0x01) == 0;
    switch (port) {
        case kPortAttr:
            return attrIndex_;
        case kPortAttrRead:
            return readAttrData();
        case kPortMiscWrite:
            return 0x10;  // input status 0: switch sense high
        case kPortSeqIndex:
            return seqIndex_;
        case kPortSeqData:
            return seq_[seqIndex_ & 7];
        case kPortPelMask:
            return pelMask_;
        case kPortDacReadIndex:
        case kPortDacWriteIndex:
        case kPortDacData:
            return readDac(port);
        case kPortFeatureRead:
            return featureControl_;
        case kPortMiscRead:
            return misc_;
        case kPortGfxIndex:
            return gfxIndex_;
        case kPortGfxData:
            return gfx_[gfxIndex_ & 15];
        case kPortCrtcIndex:
        case kPortCrtcIndexMono:
            if ((port == kPortCrtcIndex) == mono) return 0xFF;
            return crtcIndex_;
        case kPortCrtcData:
        case kPortCrtcDataMono:
            if ((port == kPortCrtcData) == mono) return 0xFF;
            return crtcIndex_ < 32 ? crtc_[crtcIndex_] : 0xFF;
        case kPortStatus1:
        case kPortStatus1Mono:
            if ((port == kPortStatus1) == mono) return 0xFF;
            return inputStatus1();
        default:
            return 0xFF;
    }
}

void Vga::portOut(std::uint16_t port, std::uint8_t v) {
    const bool mono = (misc_ & 0x01) == 0;
    switch (port) {
        case kPortAttr:
            writeAttr(v);
            break;
        case kPortMiscWrite:
            misc_ = v;
            invalidate();
            break;
        case kPortSeqIndex:
            seqIndex_ = v;
            break;
        case kPortSeqData:
            writeSeq(seqIndex_, v);
            break;
        case kPortPelMask:
            pelMask_ = v;
            invalidate();
            break;
        case kPortDacReadIndex:
        case kPortDacWriteIndex:
        case kPortDacData:
            writeDac(port, v);
            break;
        case kPortGfxIndex:
            gfxIndex_ = v;
            break;
        case kPortGfxData:
            writeGfx(gfxIndex_, v);
            break;
        case kPortCrtcIndex:
        case kPortCrtcIndexMono:
            if ((port == kPortCrtcIndex) != mono) crtcIndex_ = v;
            break;
        case kPortCrtcData:
        case kPortCrtcDataMono:
            if ((port == kPortCrtcData) != mono) writeCrtc(crtcIndex_, v);
            break;
        case kPortStatus1:
        case kPortStatus1Mono:
            if ((port == kPortStatus1) != mono) featureControl_ = v;
            break;
        default:
            break;
    }
}

// Input status 1. Reading it also resets the attribute controller's
// index/data flip-flop, which is how programs find the index state.
std::uint8_t Vga::inputStatus1() {
    attrFlipFlop_ = false;
    std::uint8_t s = 0;
    if (inRetrace_) {
        s |= kStatusVerticalRetrace | kStatusDisplayDisabled;
    } else {
        // Display enable follows the scan line: blanked for the last fifth of
        // each line and during the vertical blank after the visible lines.
        const Nanos lineNanos = kFramePeriod / kFrameLines;
        const Nanos sinceRetrace = machine_.now() - retraceStart_;
        const Nanos inLine = sinceRetrace % lineNanos;
        const Nanos line = sinceRetrace / lineNanos;
        if (inLine >= lineNanos * 4 / 5 || line < kFirstVisibleLine) s |= kStatusDisplayDisabled;
    }
    return s;
}

void Vga::chargeWrites(std::uint32_t bytes) {
    // Costs are gathered and charged in steps of 10 us, so a byte loop does
    // not run the scheduler for every byte.
    constexpr Nanos kChargeStep = 10'000;
    pendingCost_ += writeCost_ * bytes;
    if (pendingCost_ >= kChargeStep) {
        Nanos d = pendingCost_;
        pendingCost_ = 0;
        machine_.advance(d);
    }
}

FrameView Vga::displayed() {
    if (presented_ == 0) return scanout();
    return FrameView{shownWidth_, shownHeight_,
                     std::span<const std::uint32_t>(
                         shown_.data(), static_cast<std::size_t>(shownWidth_) * shownHeight_)};
}

void Vga::onRetrace() {
    inRetrace_ = true;
    retraceStart_ = machine_.now();
    std::uint32_t start = (crtc_[kCrtcStartHigh] << 8) | crtc_[kCrtcStartLow];
    if (start != latchedStart_) {
        latchedStart_ = start;
        ++generation_;  // a picture of each page is kept, so no conversion is lost
    }
    // The picture as the sync finds it, for a frame whose registers or colours
    // change in the blank (see onPicture).
    syncLayout_ = layout_;
    syncPicture_ = {};
    if (generation_ != shownGeneration_) {
        syncGeneration_ = generation_;
        syncPicture_ = scanout();
    }
    syncScanouts_ = scanouts_;
    retraceEndEvent_ =
        machine_.events().addAt(retraceStart_ + kRetraceLength, [this] { inRetrace_ = false; });
    picturePending_ = true;
    pictureEvent_ =
        machine_.events().addQuietAt(retraceStart_ + kPictureStart, [this] { onPicture(); });
}

// The beam reaches the picture after the blank that follows the sync. The
// frame shows video memory as it is now, so what was drawn during the blank
// (the pointer over a page just flipped to, a cursor box) is on it. When the
// registers or the colours changed in the blank (a palette step, a mode set),
// the frame is the picture as the sync found it, never a mix of the two; the
// change shows from the next frame, as a flip written in the blank does.
void Vga::onPicture() {
    picturePending_ = false;
    frameTime_ = retraceStart_;
    if (layout_ == syncLayout_ || scanouts_ != syncScanouts_) {
        presentIfChanged();
        return;
    }
    if (syncPicture_.width == 0) return;  // nothing had changed at the sync
    shownGeneration_ = syncGeneration_;
    handOver(syncPicture_);
}

bool Vga::settling() const {
    const std::uint32_t start = (crtc_[kCrtcStartHigh] << 8) | crtc_[kCrtcStartLow];
    // A frame under way whose sync found nothing new hands over nothing.
    const bool frameUnderWay = picturePending_ && syncPicture_.width != 0;
    return frameUnderWay || generation_ != shownGeneration_ || start != latchedStart_;
}

void Vga::presentPending() {
    if (picturePending_) {
        machine_.events().cancel(pictureEvent_);
        onPicture();
    }
    if (generation_ == shownGeneration_) return;
    frameTime_ = machine_.now();
    presentIfChanged();
}

void Vga::presentIfChanged() {
    if (generation_ == shownGeneration_) return;
    shownGeneration_ = generation_;
    handOver(scanout());
}

void Vga::handOver(const FrameView &f) {
    const std::size_t n = static_cast<std::size_t>(f.width) * f.height;
    const std::size_t w = static_cast<std::size_t>(f.width);
    bool same = f.width == shownWidth_ && f.height == shownHeight_ && presented_ > 0;
    if (same) {
        // Only rows converted since the last hand-over can differ from it;
        // rows that did are copied.
        for (int y = 0; y < f.height; ++y) {
            if (!allRowsChanged_ && !rowChanged_[static_cast<std::size_t>(y)]) continue;
            const auto row = f.pixels.begin() + static_cast<std::ptrdiff_t>(y * w);
            const auto to = shown_.begin() + static_cast<std::ptrdiff_t>(y * w);
            if (std::equal(row, row + static_cast<std::ptrdiff_t>(w), to)) continue;
            std::copy_n(row, w, to);
            same = false;
        }
    } else {
        std::copy_n(f.pixels.begin(), n, shown_.begin());
    }
    allRowsChanged_ = false;
    std::fill(rowChanged_.begin(), rowChanged_.end(), 0);
    if (same) return;
    shownWidth_ = f.width;
    shownHeight_ = f.height;
    ++presented_;
    FrameView shown{f.width, f.height, std::span<const std::uint32_t>(shown_.data(), n)};
    machine_.host().presentFrame(machine_, shown);
    for (auto &[id, l] : frameListeners_) l(shown);
}

}  // namespace vpc
