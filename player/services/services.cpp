// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/services/services.h"

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos/dos_crt.h"
#include "platform/host/options.h"
#include "platform/machine/machine.h"
#include "platform/xms/xms.h"
#include "player/events/events.h"
#include "player/services/private/services_state.h"

// Puts the plain C calls the player makes on top of the vpc layer: ticks, paragraph memory, XMS
// and DOS file handles. Blocks from the allocator start at the first byte of a segment, which lets
// dfree turn a pointer back into the segment to release. An open file is a FileInfo block from
// dmalloc, so a successful bopen needs a bclose to give back both handle and block. The log line
// and the seeded flag are shared through TheServices().
int PlayerBuild() {
    return vpc::hostOptions().build;
}

int sdblog(const char *format, ...) {
    if (PlayerBuild() != 431) return 0;
    // Opened and closed for each message, so every line is on disk at once.
    int fd = vpc::dosOpen("QVXEXEC.LOG", O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0) return -1;
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(TheServices().dbbuf, sizeof TheServices().dbbuf, format,
                           ap);  // longer messages are cut
    va_end(ap);
    // vsnprintf returns the length the whole message would have had, so a 300-character message
    // gives 300 while dbbuf holds 255 and a NUL; the write is capped to match.
    if (n > 0)
        vpc::dosWrite(fd, TheServices().dbbuf,
                      static_cast<unsigned>(std::min<std::size_t>(static_cast<std::size_t>(n),
                                                                  sizeof TheServices().dbbuf - 1)));
    vpc::dosClose(fd);
    return 0;
}

// The end tick is worked out before the loop, so time spent inside idle() counts towards the wait.
void Delay(std::int16_t ticks) {
    std::uint32_t target =
        TickCount() + static_cast<std::uint32_t>(static_cast<std::int32_t>(ticks));
    while (TickCount() < target) vpc::pc().idle();
}

// The first call seeds the source from the low 16 bits of the tick count, even when n is 0. The
// result lies in 0 to n - 1 and, being drawn from 15 bits, never exceeds 32767.
std::uint16_t Random(std::uint16_t n) {
    if (!TheServices().randomized) {
        std::srand(TickCount() & 0xFFFF);
        TheServices().randomized = 1;
    }
    if (n == 0) return 0;
    return static_cast<std::uint16_t>(static_cast<std::uint16_t>(std::rand() & 0x7FFF) % n);
}

std::uint16_t FreeMemory() {
    // largestFree counts 16-byte paragraphs, 64 to the KB: 40960 of them shifted right by 6 give
    // 640.
    return static_cast<std::uint16_t>(vpc::pc().memory().largestFree() >> 6);
}

// Swaps the bytes unconditionally: 0x11223344 becomes 0x44332211.
std::uint32_t ifftohl(std::uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}
std::uint16_t ifftohs(std::uint16_t v) {
    return static_cast<std::uint16_t>((v >> 8) | (v << 8));
}

std::int16_t cistrcmp(const char *a, const char *b) {
    for (;; ++a, ++b) {
        // The cast matters because toupper is undefined for negative values, which a signed char
        // above 127 would give.
        int ca = std::toupper(static_cast<unsigned char>(*a));
        int cb = std::toupper(static_cast<unsigned char>(*b));
        if (ca != cb || !ca || !cb) return static_cast<std::int16_t>(ca - cb);
    }
}

void *dmalloc(std::uint16_t size) {
    // Sizes above 65520 would wrap to a tiny block when rounded up; refuse them,
    // and a size of 0, as the C library does.
    if (size == 0 || size > 65520) return nullptr;
    // Rounds up to whole paragraphs: 100 bytes take 6 and a remainder, so 7.
    std::uint16_t paras = static_cast<std::uint16_t>(size / 16 + (size % 16 ? 1 : 0));
    auto r = vpc::pc().memory().allocate(paras);
    return r.error ? nullptr : vpc::pc().memory().at(r.segment);
}

void *dlmalloc(std::uint32_t size) {
    // Dividing before rounding up avoids the overflow that adding 15 to a size near the 32-bit
    // limit would cause.
    std::uint32_t paras = size / 16 + (size % 16 ? 1 : 0);
    if (size == 0 || paras > 0xFFFF) return nullptr;
    auto r = vpc::pc().memory().allocate(static_cast<std::uint16_t>(paras));
    return r.error ? nullptr : vpc::pc().memory().at(r.segment);
}

int dfree(void *block) {
    auto &mem = vpc::pc().memory();
    if (!block || !mem.contains(block)) return 9;
    std::uint16_t seg = mem.segmentOf(block);
    // Rejects a pointer that is not at the start of its segment, since release would otherwise act
    // on a segment the caller did not name. One at a later paragraph boundary inside a block still
    // goes on to release.
    if (mem.at(seg) != block) return 9;
    return mem.release(seg);
}

// --- XMS -------------------------------------------------------------------

int XMS_Exists() {
    return vpc::xms().present() ? 1 : 0;
}

void XMS_Status(XMS_Stat *stat) {
    auto &x = vpc::xms();
    stat->version = x.version();
    stat->revision = x.revision();
    stat->HMA_exists = x.hmaExists() ? 1 : 0;
}

void XMS_Avail(XMS_Available *avail) {
    std::uint16_t largest = 0, total = 0;
    std::uint8_t err = vpc::xms().query(largest, total);
    avail->largest_block = largest;
    avail->total_free_memory = total;
    avail->error_status = err;
}

int XMS_Alloc(std::uint16_t kb, std::uint16_t *handle) {
    std::uint16_t h = 0;
    std::uint8_t err = vpc::xms().allocate(kb, h);
    if (handle) *handle = err ? 0 : h;
    // The driver layer reports 0 for success where callers here expect 1, hence the swap. On
    // failure *handle has been set to 0.
    return err ? err : 1;
}

int XMS_Free(std::uint16_t handle) {
    std::uint8_t err = vpc::xms().release(handle);
    return err ? err : 1;
}

int XMS_Move(XMS_Transfer *t) {
    vpc::XmsMove m;
    m.length = t->transfer_size;
    m.sourceHandle = t->source_handle;
    // Reading long_offset serves both kinds of address: on a little-endian host the segment sits
    // in the high word, so 1234:0005 reads as 0x12340005.
    m.sourceOffset = t->source_offset.long_offset;
    m.destHandle = t->destination_handle;
    m.destOffset = t->destination_offset.long_offset;
    std::uint8_t err = vpc::xms().move(m);
    return err ? err : 1;
}

memory_address RealAddress(const void *p) {
    auto &mem = vpc::pc().memory();
    memory_address a{};
    // Null, or memory outside the machine, gives 0:0 with no other sign of failure.
    if (!p || !mem.contains(p)) return a;
    std::uint16_t seg = mem.segmentOf(p);
    a.c_a.csegment = seg;
    a.c_a.coffset = static_cast<std::uint16_t>(static_cast<const std::uint8_t *>(p) - mem.at(seg));
    return a;
}

// --- Files -----------------------------------------------------------------

FileInfo *bopen(const char *name) {
    // The block comes first, so running out of memory never leaves a file handle open; a failed
    // open then has only the block to undo.
    auto *fi = static_cast<FileInfo *>(dmalloc(sizeof(FileInfo)));
    if (!fi) return nullptr;
    std::memset(fi, 0, sizeof *fi);
    int fd = vpc::dosOpen(name, O_RDONLY);
    if (fd < 0) {
        dfree(fi);
        return nullptr;
    }
    fi->fd = static_cast<std::int16_t>(fd);
    return fi;
}

void bclose(FileInfo *fi) {
    if (!fi) return;
    // The handle is closed first because fd is stored in the block about to be freed.
    vpc::dosClose(fi->fd);
    dfree(fi);
}

std::int32_t bseek(FileInfo *fi, std::int32_t offset, int origin) {
    if (!fi) return -1;
    return static_cast<std::int32_t>(vpc::dosLseek(fi->fd, offset, origin));
}

int bread(FileInfo *fi, void *buffer, std::uint16_t count) {
    if (!fi) return -1;
    return vpc::dosRead(fi->fd, buffer, count);
}

void ResetServices() {
    // Clearing randomized makes the next Random call seed again from the tick count of that
    // moment.
    TheServices() = ServicesState{};
}
