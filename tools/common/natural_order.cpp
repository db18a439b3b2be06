// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/common/natural_order.h"

#include <cctype>

namespace tools {

// Walks two names side by side, taking a run of digits in both as one number and comparing other
// characters by their char value, until a difference decides.
bool NaturalLess(const std::string &a, const std::string &b) {
    std::size_t i = 0, j = 0;
    auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            // Compared as numbers: leading zeros skipped, then length, then digits.
            std::size_t ie = i, je = j;
            while (ie < a.size() && digit(a[ie])) ++ie;
            while (je < b.size() && digit(b[je])) ++je;
            // The last digit is kept, so 000 is compared as 0.
            std::size_t is = i, js = j;
            while (is + 1 < ie && a[is] == '0') ++is;
            while (js + 1 < je && b[js] == '0') ++js;
            if (ie - is != je - js) return ie - is < je - js;
            for (; is < ie; ++is, ++js)
                if (a[is] != b[js]) return a[is] < b[js];
            i = ie, j = je;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i, ++j;
        }
    }
    // The name that ran out first sorts first; A01 and A1 both run out and count as equal.
    return a.size() - i < b.size() - j;
}

}  // namespace tools
