// SPDX-License-Identifier: GPL-3.0-or-later
// File names in the order people number them: digits compared as numbers,
// so FRAME2 comes before FRAME10.
#pragma once

#include <string>

namespace tools {

bool NaturalLess(const std::string &a, const std::string &b);

}  // namespace tools
