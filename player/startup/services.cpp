#include "player/startup/services.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/host/options.h"
#include "platform/machine/machine.h"
#include "player/events/events.h"

static char dbbuf[256];
static std::int16_t randomized = 0;

int PlayerBuild() { return vpc::hostOptions().build; }

int sdblog(const char *format, ...) {
    if (PlayerBuild() != 431) return 0;
    std::FILE *f = std::fopen("QVXEXEC.LOG", "ab");
    if (!f) return -1;
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(dbbuf, sizeof dbbuf, format, ap);  // longer messages are cut
    va_end(ap);
    if (n > 0) std::fwrite(dbbuf, 1, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof dbbuf - 1), f);
    std::fclose(f);
    return 0;
}

void Delay(std::int16_t ticks) {
    std::uint32_t target = TimerTick + static_cast<std::uint32_t>(static_cast<std::int32_t>(ticks));
    while (TimerTick < target) vpc::pc().idle();
}

std::uint16_t Random(std::uint16_t n) {
    if (!randomized) {
        std::srand(TimerTick & 0xFFFF);
        randomized = 1;
    }
    if (n == 0) return 0;
    return static_cast<std::uint16_t>(static_cast<std::uint16_t>(std::rand() & 0x7FFF) % n);
}

std::uint16_t FreeMemory() {
    return static_cast<std::uint16_t>(vpc::pc().memory().largestFree() >> 6);
}

std::uint32_t ifftohl(std::uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}
std::uint16_t ifftohs(std::uint16_t v) { return static_cast<std::uint16_t>((v >> 8) | (v << 8)); }

std::int16_t cistrcmp(const char *a, const char *b) {
    for (;; ++a, ++b) {
        int ca = std::toupper(static_cast<unsigned char>(*a));
        int cb = std::toupper(static_cast<unsigned char>(*b));
        if (ca != cb || !ca || !cb) return static_cast<std::int16_t>(ca - cb);
    }
}

void *dmalloc(std::uint16_t size) {
    // Sizes above 65520 would wrap to a tiny block when rounded up; refuse them.
    if (size > 65520) return nullptr;
    std::uint16_t paras = static_cast<std::uint16_t>(size / 16 + (size % 16 ? 1 : 0));
    auto r = vpc::pc().memory().allocate(paras);
    return r.error ? nullptr : vpc::pc().memory().at(r.segment);
}

void *dlmalloc(std::uint32_t size) {
    std::uint32_t paras = size / 16 + (size % 16 ? 1 : 0);
    if (paras > 0xFFFF) return nullptr;
    auto r = vpc::pc().memory().allocate(static_cast<std::uint16_t>(paras));
    return r.error ? nullptr : vpc::pc().memory().at(r.segment);
}

int dfree(void *block) {
    auto &mem = vpc::pc().memory();
    if (!block || !mem.contains(block)) return 9;
    std::uint16_t seg = mem.segmentOf(block);
    if (mem.at(seg) != block) return 9;
    return mem.release(seg);
}
