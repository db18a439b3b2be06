// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/graphics/planar.h"

#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "player/graphics/private/graphics_state.h"
#include "player/graphics/xms_io.h"
#include "player/services/services.h"

int InitVRead(ViewPtr view) {
    if (!view->XMSBuffer || view->DataLen < 0 ||
        static_cast<std::uint32_t>(view->DataLen) > kTransferSize)
        return -1;
    if (view->XMSHandle != 0) {
        if (XmsToConv(view->XMSHandle, static_cast<std::uint32_t>(view->DataPos), view->XMSBuffer,
                      static_cast<std::uint32_t>(view->DataLen)) != 1)
            return -1;
    }
    TheGraphics().bufpos = view->XMSBuffer;
    TheGraphics().bufend = view->XMSBuffer + view->DataLen;
    return 0;
}

std::uint8_t *VData(int inc, int) {
    TheGraphics().bufpos += inc;
    if (TheGraphics().bufpos > TheGraphics().bufend) TheGraphics().bufpos = TheGraphics().bufend;
    return TheGraphics().bufpos;
}

void EndVRead() {}

int DecomPlane(const std::uint8_t *src, int srcAvail, int len, std::uint8_t *dst, int comp) {
    if (srcAvail < 0) srcAvail = 0;
    if (comp == 0) {
        int n = len < srcAvail ? len : srcAvail;
        std::memcpy(dst, src, static_cast<std::size_t>(n));
        if (n < len) std::memset(dst + n, 0, static_cast<std::size_t>(len - n));
        return n;
    }
    int used = 0;
    int out = 0;
    int remaining = len;
    while (remaining > 0 && used < srcAvail) {
        int n = static_cast<std::int8_t>(src[used++]);
        if (n >= 0) {
            int count = n + 1;
            int avail = srcAvail - used;
            int take = count < avail ? count : avail;
            int room = len - out;
            int put = take < room ? take : room;
            // Runs are short in picture data: they are copied 16 bytes at a
            // time, a longer one ending with 16 bytes that overlap the ones
            // before. A shorter one, where the row and the source have room,
            // is copied as 16 bytes too: the bytes past it are written again
            // by the runs after it, or cleared at the end of the row.
            if (put >= 16) {
                for (int k = 0; k + 16 < put; k += 16)
                    std::memcpy(dst + out + k, src + used + k, 16);
                std::memcpy(dst + out + put - 16, src + used + put - 16, 16);
            } else if (put > 0 && out + 16 <= len && used + 16 <= srcAvail) {
                std::memcpy(dst + out, src + used, 16);
            } else {
                for (int i = 0; i < put; ++i) dst[out + i] = src[used + i];
            }
            if (put > 0) out += put;
            used += take;
            remaining -= count;
        } else if (n != -128) {
            int count = 1 - n;
            if (used >= srcAvail) break;
            std::uint8_t v = src[used++];
            int room = len - out;
            int put = count < room ? count : room;
            std::uint8_t fill[16];
            std::memset(fill, v, sizeof fill);
            if (put >= 16) {
                for (int k = 0; k + 16 < put; k += 16) std::memcpy(dst + out + k, fill, 16);
                std::memcpy(dst + out + put - 16, fill, 16);
            } else if (put > 0 && out + 16 <= len) {
                std::memcpy(dst + out, fill, 16);
            } else {
                for (int i = 0; i < put; ++i) dst[out + i] = v;
            }
            if (put > 0) out += put;
            remaining -= count;
        }
    }
    if (out < len) std::memset(dst + out, 0, static_cast<std::size_t>(len - out));
    return used;
}

namespace {
// Eight chunky bits of one plane byte, most significant bit leftmost.
struct SpreadTable {
    std::array<std::uint64_t, 256> bits{};
    constexpr SpreadTable() {
        for (int b = 0; b < 256; ++b) {
            std::uint64_t v = 0;
            for (int i = 0; i < 8; ++i)
                if (b & (0x80 >> i)) v |= std::uint64_t{1} << (8 * i);
            bits[static_cast<std::size_t>(b)] = v;
        }
    }
};
constexpr SpreadTable kSpread;

struct ReverseTable {
    std::array<std::uint8_t, 256> v{};
    constexpr ReverseTable() {
        for (int b = 0; b < 256; ++b) {
            int r = 0;
            for (int i = 0; i < 8; ++i)
                if (b & (1 << i)) r |= 0x80 >> i;
            v[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(r);
        }
    }
};
constexpr ReverseTable kReverse;
}  // namespace

void MapPlane(const std::uint8_t *src, std::uint8_t *dst, int count, int plane) {
    // Chunky pixels are little-endian bytes of the 64-bit spread value.
    // No test for a zero byte: on picture data the branch mispredicts more
    // often than the store it saves.
    for (int i = 0; i < count; ++i) {
        std::uint64_t add = kSpread.bits[src[i]] << plane;
        std::uint64_t cur;
        std::memcpy(&cur, dst + 8 * i, 8);
        cur |= add;
        std::memcpy(dst + 8 * i, &cur, 8);
    }
}

namespace {
template <int N>
void ChunkyRowOf(const std::uint8_t *const *planes, std::uint8_t *dst, int count) {
    // The plane pointers in locals (the stores could alias the array) and
    // the planes written out, so the loop keeps everything in registers.
    const std::uint8_t *p[8] = {};
    for (int k = 0; k < N; ++k) p[k] = planes[k];
    const std::uint64_t *t = kSpread.bits.data();
    for (int i = 0; i < count; ++i) {
        std::uint64_t v = t[p[0][i]];
        if constexpr (N > 1) v |= t[p[1][i]] << 1;
        if constexpr (N > 2) v |= t[p[2][i]] << 2;
        if constexpr (N > 3) v |= t[p[3][i]] << 3;
        if constexpr (N > 4) v |= t[p[4][i]] << 4;
        if constexpr (N > 5) v |= t[p[5][i]] << 5;
        if constexpr (N > 6) v |= t[p[6][i]] << 6;
        if constexpr (N > 7) v |= t[p[7][i]] << 7;
        std::memcpy(dst + 8 * i, &v, 8);
    }
}
}  // namespace

#if defined(__SSE2__)
namespace {
// One step of an 8 x 8 bit transpose on 16 columns at once: bits at
// positions with bit d set in row a trade places with the bits d lower in
// row b.
template <int D>
inline void SwapBits(__m128i &a, __m128i &b, __m128i mask) {
    const __m128i t = _mm_and_si128(_mm_xor_si128(_mm_srli_epi64(a, D), b), mask);
    b = _mm_xor_si128(b, t);
    a = _mm_xor_si128(a, _mm_slli_epi64(t, D));
}

// 16 columns of eight plane rows into 128 chunky pixels. Written out row by
// row so every value stays in a register.
inline void Transpose16(__m128i r0, __m128i r1, __m128i r2, __m128i r3, __m128i r4, __m128i r5,
                        __m128i r6, __m128i r7, std::uint8_t *dst) {
    const __m128i m1 = _mm_set1_epi8(0x55), m2 = _mm_set1_epi8(0x33), m4 = _mm_set1_epi8(0x0F);
    SwapBits<1>(r0, r1, m1);
    SwapBits<1>(r2, r3, m1);
    SwapBits<1>(r4, r5, m1);
    SwapBits<1>(r6, r7, m1);
    SwapBits<2>(r0, r2, m2);
    SwapBits<2>(r1, r3, m2);
    SwapBits<2>(r4, r6, m2);
    SwapBits<2>(r5, r7, m2);
    SwapBits<4>(r0, r4, m4);
    SwapBits<4>(r1, r5, m4);
    SwapBits<4>(r2, r6, m4);
    SwapBits<4>(r3, r7, m4);
    // Now byte i of rb is pixel 7 - b of column i: interleave the rows so
    // each column's eight pixels lie together, leftmost first.
    const __m128i s0 = _mm_unpacklo_epi8(r7, r6), s1 = _mm_unpackhi_epi8(r7, r6);
    const __m128i s2 = _mm_unpacklo_epi8(r5, r4), s3 = _mm_unpackhi_epi8(r5, r4);
    const __m128i s4 = _mm_unpacklo_epi8(r3, r2), s5 = _mm_unpackhi_epi8(r3, r2);
    const __m128i s6 = _mm_unpacklo_epi8(r1, r0), s7 = _mm_unpackhi_epi8(r1, r0);
    const __m128i q0 = _mm_unpacklo_epi16(s0, s2), q1 = _mm_unpackhi_epi16(s0, s2);
    const __m128i q2 = _mm_unpacklo_epi16(s4, s6), q3 = _mm_unpackhi_epi16(s4, s6);
    const __m128i q4 = _mm_unpacklo_epi16(s1, s3), q5 = _mm_unpackhi_epi16(s1, s3);
    const __m128i q6 = _mm_unpacklo_epi16(s5, s7), q7 = _mm_unpackhi_epi16(s5, s7);
    auto *out = reinterpret_cast<__m128i *>(dst);
    _mm_storeu_si128(out + 0, _mm_unpacklo_epi32(q0, q2));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi32(q0, q2));
    _mm_storeu_si128(out + 2, _mm_unpacklo_epi32(q1, q3));
    _mm_storeu_si128(out + 3, _mm_unpackhi_epi32(q1, q3));
    _mm_storeu_si128(out + 4, _mm_unpacklo_epi32(q4, q6));
    _mm_storeu_si128(out + 5, _mm_unpackhi_epi32(q4, q6));
    _mm_storeu_si128(out + 6, _mm_unpacklo_epi32(q5, q7));
    _mm_storeu_si128(out + 7, _mm_unpackhi_epi32(q5, q7));
}
}  // namespace
#endif

void ChunkyRow(const std::uint8_t *const *planes, int nplanes, std::uint8_t *dst, int count) {
    if (nplanes < 0) nplanes = 0;
    if (nplanes > 8) nplanes = 8;
    int done = 0;
#if defined(__SSE2__)
    // Sixteen columns at a time by a bit transpose; absent planes are zero.
    const __m128i zero = _mm_setzero_si128();
    auto load = [&](int p) {
        return p < nplanes ? _mm_loadu_si128(reinterpret_cast<const __m128i *>(planes[p] + done))
                           : zero;
    };
    for (; done + 16 <= count; done += 16)
        Transpose16(load(0), load(1), load(2), load(3), load(4), load(5), load(6), load(7),
                    dst + 8 * done);
#endif
    if (done >= count) return;
    // The rest eight pixels at a time in a register, each plane's byte
    // spread to its bit; the plane count is fixed in each loop so it unrolls.
    const std::uint8_t *rest[8];
    for (int p = 0; p < nplanes; ++p) rest[p] = planes[p] + done;
    dst += 8 * done;
    count -= done;
    switch (nplanes) {
        case 8:
            return ChunkyRowOf<8>(rest, dst, count);
        case 7:
            return ChunkyRowOf<7>(rest, dst, count);
        case 6:
            return ChunkyRowOf<6>(rest, dst, count);
        case 5:
            return ChunkyRowOf<5>(rest, dst, count);
        case 4:
            return ChunkyRowOf<4>(rest, dst, count);
        case 3:
            return ChunkyRowOf<3>(rest, dst, count);
        case 2:
            return ChunkyRowOf<2>(rest, dst, count);
        case 1:
            return ChunkyRowOf<1>(rest, dst, count);
        default:
            std::memset(dst, 0, 8 * static_cast<std::size_t>(count));
            return;
    }
}

void ShiftPal(std::uint8_t *pal, int num) {
    for (int i = 0; i < 3 * num; ++i) {
        std::uint8_t v = static_cast<std::uint8_t>(pal[i] >> 2);
        pal[i] = v ? v : 3;
    }
}

std::uint8_t ReverseBits(std::uint8_t b) {
    return kReverse.v[b];
}

void ConvAnim(std::uint8_t *data, const std::uint8_t *end, int ncols) {
    std::uint8_t *p = data;
    for (int c = 0; c < ncols && p < end; ++c) {
        int ops = *p++;
        for (int k = 0; k < ops && p < end; ++k) {
            int op = *p++;
            if (op == 0) {
                if (end - p < 2) return;
                p[1] = kReverse.v[p[1]];
                p += 2;
            } else if (op >= 128) {
                int n = op - 128;
                if (end - p < n) n = static_cast<int>(end - p);
                for (int i = 0; i < n; ++i) p[i] = kReverse.v[p[i]];
                p += n;
            }
        }
    }
}

void ShiftCrsr(const std::uint8_t *src, std::uint8_t *dst, int width, int rows) {
    for (int r = 0; r < rows; ++r) {
        int carry = 0;
        for (int i = 0; i < width; ++i) {
            std::uint8_t b = src[r * width + i];
            dst[r * width + i] = static_cast<std::uint8_t>((b >> 2) | (carry << 6));
            carry = b & 3;
        }
    }
}

std::uint8_t *MakeRGBPal() {
    auto *pal = static_cast<std::uint8_t *>(dmalloc(kRgb332Bytes));
    if (!pal) return nullptr;
    for (int r = 0; r < 8; ++r)
        for (int g = 0; g < 8; ++g)
            for (int b = 0; b < 4; ++b) {
                std::uint8_t *e = pal + 3 * (r * 32 + g * 4 + b);
                e[0] = static_cast<std::uint8_t>(9 * r);
                e[1] = static_cast<std::uint8_t>(9 * g);
                e[2] = static_cast<std::uint8_t>(21 * b);
            }
    std::memset(pal + 3 * 256, 0, 6);
    return pal;
}

int AmTo332(int Pix) {
    return ((Pix >> 4) & 0xE0) + ((Pix >> 3) & 0x1C) + ((Pix >> 2) & 0x03);
}

int PalToAm(const std::uint8_t *Pal, int num) {
    return ((Pal[3 * num] >> 2) << 8) + ((Pal[3 * num + 1] >> 2) << 4) + (Pal[3 * num + 2] >> 2);
}

int HAMPix(int lastPix, int thisByt, const std::uint8_t *Pal) {
    if (lastPix < 0) lastPix = PalToAm(Pal, 0);
    int data = thisByt & 0x0F;
    int r = (lastPix >> 8) & 0x0F, g = (lastPix >> 4) & 0x0F, b = lastPix & 0x0F;
    switch (thisByt & 0x30) {
        case 0x00:
            return PalToAm(Pal, data);
        case 0x10:
            b = data;
            break;
        case 0x20:
            r = data;
            break;
        default:
            g = data;
            break;
    }
    return (r << 8) + (g << 4) + b;
}

void HAMLine(const std::uint8_t *Pal, std::uint8_t *Buf, int num) {
    int lastPix = -1;
    for (int i = 0; i < num; ++i) {
        lastPix = HAMPix(lastPix, Buf[i], Pal);
        Buf[i] = static_cast<std::uint8_t>(AmTo332(lastPix));
    }
}
