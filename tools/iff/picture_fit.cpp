// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/iff/picture_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <unordered_set>

namespace tools {

namespace {

struct Weighted {
    std::uint32_t rgb;
    std::uint64_t count;
};

int Channel(std::uint32_t rgb, int c) {
    return static_cast<int>(rgb >> (16 - 8 * c) & 0xFF);
}

// The channel with the widest spread in [begin, end) and that spread.
std::pair<int, int> Widest(const std::vector<Weighted> &cs, std::size_t begin, std::size_t end) {
    std::array<int, 3> lo{255, 255, 255}, hi{0, 0, 0};
    for (std::size_t i = begin; i < end; ++i)
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], Channel(cs[i].rgb, c));
            hi[c] = std::max(hi[c], Channel(cs[i].rgb, c));
        }
    int best = 0;
    for (int c = 1; c < 3; ++c)
        if (hi[c] - lo[c] > hi[best] - lo[best]) best = c;
    return {best, hi[best] - lo[best]};
}

}  // namespace

std::size_t CountColours(const std::vector<const RgbImage *> &pictures) {
    std::unordered_set<std::uint32_t> seen;
    for (const RgbImage *p : pictures)
        for (int y = 0; y < p->height; ++y)
            for (int x = 0; x < p->width; ++x) seen.insert(p->at(x, y));
    return seen.size();
}

void ReduceColours(const std::vector<RgbImage *> &pictures, int colours) {
    std::map<std::uint32_t, std::uint64_t> histogram;
    for (const RgbImage *p : pictures)
        for (int y = 0; y < p->height; ++y)
            for (int x = 0; x < p->width; ++x) ++histogram[p->at(x, y)];
    if (colours < 1 || histogram.size() <= static_cast<std::size_t>(colours)) return;
    std::vector<Weighted> cs;
    for (const auto &[rgb, n] : histogram) cs.push_back({rgb, n});
    // Boxes are ranges of cs; the box with the widest channel is cut at its
    // weighted median until there are enough.
    std::vector<std::pair<std::size_t, std::size_t>> boxes{{0, cs.size()}};
    while (boxes.size() < static_cast<std::size_t>(colours)) {
        std::size_t pick = boxes.size();
        int pickSpread = 0, pickChannel = 0;
        for (std::size_t b = 0; b < boxes.size(); ++b) {
            if (boxes[b].second - boxes[b].first < 2) continue;
            auto [channel, spread] = Widest(cs, boxes[b].first, boxes[b].second);
            if (spread > pickSpread) pick = b, pickSpread = spread, pickChannel = channel;
        }
        if (pick == boxes.size()) break;
        auto [begin, end] = boxes[pick];
        auto first = cs.begin() + static_cast<std::ptrdiff_t>(begin);
        auto last = cs.begin() + static_cast<std::ptrdiff_t>(end);
        std::sort(first, last, [c = pickChannel](const Weighted &a, const Weighted &b) {
            return Channel(a.rgb, c) != Channel(b.rgb, c) ? Channel(a.rgb, c) < Channel(b.rgb, c)
                                                          : a.rgb < b.rgb;
        });
        std::uint64_t total = 0, half = 0;
        for (auto it = first; it != last; ++it) total += it->count;
        std::size_t cut = begin + 1;
        for (std::size_t i = begin; i + 1 < end; ++i) {
            half += cs[i].count;
            cut = i + 1;
            if (2 * half >= total) break;
        }
        boxes[pick] = {begin, cut};
        boxes.push_back({cut, end});
    }
    std::map<std::uint32_t, std::uint32_t> to;
    for (auto [begin, end] : boxes) {
        std::array<double, 3> sum{};
        double n = 0;
        for (std::size_t i = begin; i < end; ++i) {
            for (int c = 0; c < 3; ++c)
                sum[c] += static_cast<double>(Channel(cs[i].rgb, c)) * cs[i].count;
            n += static_cast<double>(cs[i].count);
        }
        std::uint32_t mean = 0;
        for (int c = 0; c < 3; ++c)
            mean = mean << 8 | static_cast<std::uint32_t>(std::lround(sum[c] / n));
        for (std::size_t i = begin; i < end; ++i) to[cs[i].rgb] = mean;
    }
    for (RgbImage *p : pictures)
        for (std::size_t i = 0; i + 2 < p->rgb.size(); i += 3) {
            std::uint32_t rgb =
                static_cast<std::uint32_t>(p->rgb[i]) << 16 | p->rgb[i + 1] << 8 | p->rgb[i + 2];
            std::uint32_t m = to[rgb];
            p->rgb[i] = static_cast<std::uint8_t>(m >> 16);
            p->rgb[i + 1] = static_cast<std::uint8_t>(m >> 8);
            p->rgb[i + 2] = static_cast<std::uint8_t>(m);
        }
}

RgbImage FitPicture(const RgbImage &picture, int width, int height) {
    RgbImage out;
    out.width = width;
    out.height = height;
    out.rgb.assign(static_cast<std::size_t>(width) * height * 3, 0);
    if (picture.width <= 0 || picture.height <= 0) return out;
    double scale = std::min(static_cast<double>(width) / picture.width,
                            static_cast<double>(height) / picture.height);
    int w = std::max(1, static_cast<int>(std::lround(picture.width * scale)));
    int h = std::max(1, static_cast<int>(std::lround(picture.height * scale)));
    w = std::min(w, width);
    h = std::min(h, height);
    int left = (width - w) / 2, top = (height - h) / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The source pixels under this one, averaged.
            int x0 = x * picture.width / w, x1 = std::max(x0 + 1, (x + 1) * picture.width / w);
            int y0 = y * picture.height / h, y1 = std::max(y0 + 1, (y + 1) * picture.height / h);
            std::array<long, 3> sum{};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 3; ++c) sum[c] += Channel(picture.at(sx, sy), c);
            long n = static_cast<long>(x1 - x0) * (y1 - y0);
            std::uint8_t *p = &out.rgb[3 * (static_cast<std::size_t>(top + y) * width + left + x)];
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
        }
    return out;
}

}  // namespace tools
