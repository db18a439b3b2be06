// SPDX-License-Identifier: GPL-3.0-or-later
// The VGA card: 256 KB of video memory in four planes behind the 0xA000
// window, the sequencer, graphics controller, CRT controller, attribute
// controller and DAC on ports 0x3B0-0x3DF, the vertical retrace driven by
// virtual time, and the scanout of the displayed picture.
//
// Game code reaches video memory only through readMem/writeMem (and their
// bulk forms), which apply chain-4, odd/even, map mask, read map select,
// write modes 0-3, set/reset, data rotate and function, bit mask and the
// latches, as the card does for a CPU access to segment 0xA000.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/machine/device.h"
#include "platform/machine/host.h"
#include "platform/machine/scheduler.h"
#include "platform/machine/time.h"
#include "platform/vga/vga_regs.h"

namespace vpc {

class Machine;

inline constexpr std::uint32_t kVgaWindowBytes = 0x10000;  // one plane, and the A000 window
inline constexpr int kVgaPlanes = 4;
inline constexpr int kDacEntries = 256;
// Scan lines of one 70 Hz frame (the 400-line timing) and of its vertical sync pulse.
inline constexpr int kFrameLines = 449;
inline constexpr int kRetraceLines = 2;
inline constexpr Nanos kFramePeriod = kNanosPerSecond / kRetraceHz;
inline constexpr Nanos kRetraceLength = kFramePeriod * kRetraceLines / kFrameLines;
// The first visible line, counted from the start of the sync pulse: the lines
// between are the blank after the sync (the back porch).
inline constexpr int kFirstVisibleLine = (kFrameLines - 400) - kRetraceLines;
inline constexpr Nanos kPictureStart = kFramePeriod * kFirstVisibleLine / kFrameLines;
// Largest picture the scanout produces (text mode: 80 cells of 9 dots, 25 rows of 16 lines).
inline constexpr int kMaxScanWidth = 720;
inline constexpr int kMaxScanHeight = 480;

// 6-bit DAC component to 8 bits: v * 255 / 63, rounded to nearest.
constexpr std::uint8_t dacTo8(std::uint8_t v) {
    return static_cast<std::uint8_t>(((v & 0x3F) * 255 + 31) / 63);
}

class Vga : public Device {
  public:
    explicit Vga(Machine &m);
    ~Vga() override;
    Vga(const Vga &) = delete;
    Vga &operator=(const Vga &) = delete;

    // --- Video memory through the 0xA000 window (offset 0..0xFFFF) ---
    // The common cases (planar addressing, read mode 0; write modes 0-2 with
    // no rotate or function) are inline; the rest goes to the full path.
    std::uint8_t readMem(std::uint32_t offset) {
        offset &= 0xFFFF;
        if (!plainRead_) return readMemFull(offset);
        latch_ = mem_[offset];
        return static_cast<std::uint8_t>(latch_ >> readShift_);
    }
    void writeMem(std::uint32_t offset, std::uint8_t v) {
        offset &= 0xFFFF;
        if (writeKind_ == WriteKind::Full || writeCost_) return writeMemFull(offset, v);
        touch(offset);
        std::uint32_t &cell = mem_[offset];
        std::uint32_t data;
        switch (writeKind_) {
            case WriteKind::Plain:
                data = v * 0x01010101u;
                break;
            case WriteKind::Latches:
                data = latch_;
                break;
            default:  // write mode 2
                data = (kPlaneBytes[v & 0x0F] & bitMask32_) | (latch_ & ~bitMask32_);
                break;
        }
        cell = (cell & ~mapMask32_) | (data & mapMask32_);
    }
    // An instruction that reads and writes the same byte (the latches load
    // from it, then the write goes out): readMem then writeMem.
    void readWriteMem(std::uint32_t offset, std::uint8_t v) {
        offset &= 0xFFFF;
        if (plainRead_ && writeKind_ == WriteKind::Mode2 && !writeCost_) {
            std::uint32_t &cell = mem_[offset];
            const std::uint32_t old = cell;
            latch_ = old;
            const std::uint32_t data = (kPlaneBytes[v & 0x0F] & bitMask32_) | (old & ~bitMask32_);
            cell = (old & ~mapMask32_) | (data & mapMask32_);
            touch(offset);
            return;
        }
        readMem(offset);
        writeMem(offset, v);
    }
    // Bulk forms, byte by byte the same as readMem/writeMem in address order.
    void writeMemBlock(std::uint32_t offset, std::span<const std::uint8_t> data);
    // A row of unchained 256-colour pixels: pixel i to plane i % 4 at offset
    // + i / 4. The same as writing plane k's pixels with writeMemBlock after
    // map mask 1 << k for k = 0..3, the map mask left at 8.
    void writePixelsUnchained(std::uint32_t offset, std::span<const std::uint8_t> pixels);
    // n bytes for each plane k whose planes[k] is set: the same as, plane by
    // plane, writeMemBlock(offset, {planes[k], n}) under map mask 1 << k; the
    // map mask register is unchanged.
    void writePlanes(std::uint32_t offset, const std::uint8_t *const planes[4], std::size_t n);
    void fillMem(std::uint32_t offset, std::uint32_t count, std::uint8_t v);
    void readMemBlock(std::uint32_t offset, std::span<std::uint8_t> out);

    // Raw plane bytes, bypassing every register (tests, tools, the BIOS).
    std::uint8_t planeByte(int plane, std::uint32_t offset) const {
        return static_cast<std::uint8_t>(mem_[offset & 0xFFFF] >> (8 * (plane & 3)));
    }
    void setPlaneByte(int plane, std::uint32_t offset, std::uint8_t v);
    // Every address of video memory at once: the plane bytes selected by
    // `mask` take those of `even` at even addresses and of `odd` at odd ones
    // (how a mode set clears the planes).
    void fillPlanes(std::uint32_t mask, std::uint32_t even, std::uint32_t odd);
    std::uint32_t latches() const { return latch_; }  // plane p in bits 8p..8p+7

    // --- Registers (what the ports hold) ---
    std::uint8_t portIn(std::uint16_t port);
    void portOut(std::uint16_t port, std::uint8_t v);
    std::uint8_t seqReg(int i) const { return seq_[i & 7]; }
    std::uint8_t crtcReg(int i) const { return crtc_[i & 31]; }
    std::uint8_t attrReg(int i) const { return attr_[i & 31]; }
    std::array<std::uint8_t, 3> dacEntry(int i) const {
        return {dac_[i & 255][0], dac_[i & 255][1], dac_[i & 255][2]};
    }

    // The DAC from colour `first` on, `bytes` red, green and blue components
    // in turn: the same as OUT 3C8h with `first`, then each byte to 3C9h.
    void writeDacColours(std::uint8_t first, std::span<const std::uint8_t> bytes);

    // --- Timing ---
    bool inRetrace() const { return inRetrace_; }
    // Display start address as latched at the last vertical retrace.
    std::uint32_t displayStart() const { return latchedStart_; }
    // Charges virtual time for each byte written to video memory (0: free).
    void setWriteCost(Nanos nanosPerByte) { writeCost_ = nanosPerByte; }

    // --- Scanout ---
    // The displayed picture now, 0xRRGGBB per pixel. The view stays valid
    // until the next call to scanout() or the next retrace.
    FrameView scanout();
    // The picture last handed to the host (the scanout when none was yet).
    FrameView displayed();
    // Incremented by every change that may alter the picture.
    std::uint64_t generation() const { return generation_; }
    // Hands over what the screen goes on to show, as the machine's end does:
    // the frame a sync has begun, as the beam finds it, then a picture drawn
    // since (the screen would show it at the next retrace).
    void presentPending();
    // A frame begun and not yet handed over, or a change the next one shows.
    bool settling() const override;
    // When the frame handed to the host last began: the vertical sync before
    // it (its picture is read from memory after the blank that follows).
    Nanos frameTime() const { return frameTime_; }
    // Called with each frame handed to the host (captures, hashes).
    using FrameListener = std::function<void(const FrameView &)>;
    // Returns an id for removeFrameListener.
    int addFrameListener(FrameListener l) {
        frameListeners_.emplace_back(++lastListenerId_, std::move(l));
        return lastListenerId_;
    }
    void removeFrameListener(int id) {
        std::erase_if(frameListeners_, [id](const auto &e) { return e.first == id; });
    }

    // --- Text mode (mode 3, 80 x 25 cells: character in plane 0, attribute in
    // plane 1, glyphs in plane 2; the cursor is the BIOS's, at 0040:0050) ---
    bool textMode() const { return (attr_[kAttrModeControl] & kAttrGraphics) == 0; }
    void teletype(std::string_view text);
    int cursorColumn() const;
    int cursorRow() const;
    std::uint8_t textChar(int col, int row) const;
    std::uint8_t textAttr(int col, int row) const;

    // Called by the video BIOS when it writes a whole register set at once.
    void markDirty() { invalidate(); }

  private:
    // How a CPU write combines data, latches and planes.
    enum class WriteKind : std::uint8_t {
        Plain,    // write mode 0, no rotate, function, set/reset; bit mask 0xFF
        Latches,  // write mode 1
        Mode2,    // write mode 2, no function
        Full,     // anything else, chain-4 or odd/even addressing
    };
    // A 4-bit plane set as a word with 0xFF in each chosen plane's byte.
    static constexpr std::array<std::uint32_t, 16> kPlaneBytes = [] {
        std::array<std::uint32_t, 16> t{};
        for (int v = 0; v < 16; ++v)
            for (int p = 0; p < 4; ++p)
                if (v & (1 << p)) t[v] |= 0xFFu << (8 * p);
        return t;
    }();
    // Video memory carries, in blocks of 64 addresses, the write stamp of its
    // last change, so a picture converted earlier converts again only rows
    // whose memory changed after it.
    static constexpr int kDirtyShift = 6;
    static constexpr std::uint32_t kDirtyBlocks = kVgaWindowBytes >> kDirtyShift;
    void touch(std::uint32_t addr) {
        ++generation_;
        blockStamp_[addr >> kDirtyShift] = writeStamp_;
    }
    void touchRange(std::uint32_t addr, std::uint32_t count);
    // A change of registers or palette: every picture converts again whole.
    void invalidate() {
        ++generation_;
        ++layout_;
    }
    // A converted picture and what it shows: the page at `start` under the
    // registers and palette of `layout`, memory as of write stamp `stamp`.
    struct Picture {
        std::vector<std::uint32_t> pixels;
        std::uint32_t start = 0;
        std::uint64_t layout = 0;
        std::uint32_t stamp = 0;
        int width = 0, height = 0;
        bool valid = false;
    };
    std::uint8_t readMemFull(std::uint32_t offset);
    void writeMemFull(std::uint32_t offset, std::uint8_t v);
    void writeSeq(std::uint8_t idx, std::uint8_t v);
    void writeGfx(std::uint8_t idx, std::uint8_t v);
    void writeCrtc(std::uint8_t idx, std::uint8_t v);
    void writeAttr(std::uint8_t v);
    std::uint8_t readAttrData() const;
    void writeDac(std::uint16_t port, std::uint8_t v);
    std::uint8_t readDac(std::uint16_t port);
    std::uint8_t inputStatus1();
    void updateWritePath();
    void chargeWrites(std::uint32_t bytes);
    void planarWrite(std::uint32_t addr, std::uint32_t planeMask, std::uint8_t v);
    std::uint8_t planarRead(std::uint32_t addr, int plane);
    void onRetrace();
    void onPicture();
    void presentIfChanged();
    void handOver(const FrameView &f);
    bool renderGraphics(Picture &pic, int width, int height, bool pixel256, bool full);
    void renderText(std::uint32_t *out, int width, int height);
    void paletteLookup();

    Machine &machine_;
    std::vector<std::uint32_t> mem_;  // one word per address: plane p in byte p
    std::uint32_t latch_ = 0;

    std::uint8_t misc_ = 0x63;
    std::uint8_t featureControl_ = 0;
    std::uint8_t seqIndex_ = 0, gfxIndex_ = 0, crtcIndex_ = 0, attrIndex_ = 0;
    bool attrFlipFlop_ = false;  // false: next write to 0x3C0 is an index
    std::array<std::uint8_t, 8> seq_{};
    std::array<std::uint8_t, 16> gfx_{};
    std::array<std::uint8_t, 32> crtc_{};
    std::array<std::uint8_t, 32> attr_{};

    std::uint8_t dac_[kDacEntries][3]{};
    std::uint8_t pelMask_ = 0xFF;
    std::uint8_t dacWriteIndex_ = 0, dacReadIndex_ = 0, dacComponent_ = 0;
    std::uint8_t dacPending_[3]{};
    bool dacReading_ = false;

    // Write path derived from the registers.
    bool fastPath_ = true;  // write mode 0, no rotate/function/set-reset, bit mask 0xFF
    WriteKind writeKind_ = WriteKind::Full;
    bool plainRead_ = false;  // planar addressing, read mode 0
    int readShift_ = 0;       // 8 * the plane read map select picks
    bool chain4_ = false;
    bool oddEven_ = false;
    std::uint32_t mapMask32_ = 0xFFFFFFFF;
    std::uint32_t bitMask32_ = 0xFFFFFFFF;
    std::uint32_t setReset32_ = 0;
    std::uint32_t enableSetReset32_ = 0;

    Nanos writeCost_ = 0;
    Nanos pendingCost_ = 0;

    std::shared_ptr<Vga *> self_;  // cleared when the card goes
    Scheduler::Id retraceEvent_ = 0;
    Scheduler::Id retraceEndEvent_ = 0;
    Scheduler::Id pictureEvent_ = 0;
    bool picturePending_ = false;  // a sync began a frame whose picture is not yet read
    bool inRetrace_ = false;
    Nanos retraceStart_ = 0;
    std::uint32_t latchedStart_ = 0;
    FrameView syncPicture_;  // the scanout at the last sync, when the picture had changed
    std::uint64_t syncGeneration_ = 0;
    std::uint64_t scanouts_ = 0, syncScanouts_ = 0;
    std::uint64_t syncLayout_ = 0;
    Nanos frameTime_ = 0;

    std::uint64_t generation_ = 1;
    std::uint64_t shownGeneration_ = 0;
    std::uint64_t presented_ = 0;
    // Two pictures, so flipping between two pages converts only what changed
    // on each; the last scanout is pictures_[current_].
    std::array<Picture, 2> pictures_;
    int current_ = 0;
    std::array<std::uint32_t, kDirtyBlocks> blockStamp_{};
    std::uint32_t writeStamp_ = 1;
    std::uint64_t layout_ = 1;
    std::uint64_t lutLayout_ = 0;           // layout_ of the colour tables below
    std::vector<std::uint8_t> rowChanged_;  // rows converted since the last hand-over
    bool allRowsChanged_ = true;
    std::array<std::uint32_t, 256> lut16_{}, dac32_{};
    std::array<std::uint64_t, 256> pairLut16_{};  // two 16-colour pixels, low nibble left
    std::vector<std::uint32_t> shown_;            // last picture handed to the host
    int shownWidth_ = 0, shownHeight_ = 0;
    std::vector<std::pair<int, FrameListener>> frameListeners_;
    int lastListenerId_ = 0;
};

// The VGA of the current machine.
Vga &vga();

}  // namespace vpc
