// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/soundkit/polyphase_filter.h"

#include <cmath>
#include <map>
#include <numeric>
#include <utility>

namespace vpc {
namespace {

constexpr double kPassFraction = 0.9;  // cut-off at 0.9 x Nyquist of the lower rate
constexpr double kKaiserBeta = 8.6;    // side lobes near -90 dB
constexpr std::size_t kCacheSize = 16;

double besselI0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
        if (term < sum * 1e-12) break;
    }
    return sum;
}

}  // namespace

PolyphaseFilter::PolyphaseFilter(std::int64_t l, std::int64_t m) : l_(l), m_(m) {
    phases_ = std::min<std::int64_t>(l, kMaxPhases);
    half_ = m > l ? static_cast<int>((kHalfTaps * m + l - 1) / l) : kHalfTaps;
    taps_ = (2 * half_ + kTapBlock - 1) / kTapBlock * kTapBlock;
    // Cut-off in cycles per input sample.
    double fc =
        0.5 * kPassFraction * std::min(1.0, static_cast<double>(l) / static_cast<double>(m));
    double norm = besselI0(kKaiserBeta);
    coef_.resize(static_cast<std::size_t>(phases_ * taps()));
    for (std::int64_t p = 0; p < phases_; ++p) {
        double frac = static_cast<double>(p) / static_cast<double>(phases_);  // r / L
        float *c = coef_.data() + p * taps();
        double sum = 0;
        for (int k = 0; k < 2 * half_; ++k) {
            // Distance in input samples from tap k to the output position.
            double x = frac + (half_ - 1 - k);
            double w =
                std::abs(x) >= half_
                    ? 0.0
                    : besselI0(kKaiserBeta * std::sqrt(1 - (x / half_) * (x / half_))) / norm;
            double s = x == 0 ? 1.0 : std::sin(2 * M_PI * fc * x) / (2 * M_PI * fc * x);
            c[k] = static_cast<float>(2 * fc * s * w);
            sum += c[k];
        }
        // Each phase passes a constant signal exactly.
        for (int k = 0; k < 2 * half_; ++k) c[k] = static_cast<float>(c[k] / sum);
    }
}

std::shared_ptr<const PolyphaseFilter> PolyphaseFilter::forRates(int inRate, int outRate) {
    // The mixer runs on the main thread only; so does this cache.
    static std::map<std::pair<std::int64_t, std::int64_t>, std::shared_ptr<const PolyphaseFilter>>
        cache;
    std::int64_t g = std::gcd<std::int64_t>(inRate, outRate);
    std::pair<std::int64_t, std::int64_t> key{outRate / g, inRate / g};
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    if (cache.size() >= kCacheSize) cache.clear();  // voices keep the filters they use
    std::shared_ptr<const PolyphaseFilter> f(new PolyphaseFilter(key.first, key.second));
    cache.emplace(key, f);
    return f;
}

}  // namespace vpc
