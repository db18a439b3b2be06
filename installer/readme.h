// SPDX-License-Identifier: GPL-3.0-or-later
// The README pager: the text laid out page by page in the message area.
#pragma once

#include <cstdint>

namespace inst {

inline constexpr int kMaxReadmePages = 100;
inline constexpr std::uint8_t kTextEnd = 0x1A;

// Lays out the page starting at `at` of the text `text` (ending in 1Ah, `length`
// bytes in all) into the back buffer; returns the next page's start or -1.
// With `draw` false only the page break is computed.
long LayoutPage(const std::uint8_t *text, std::uint32_t length, std::uint32_t at, bool draw);

// Menu operation "View 'README' file".
void ViewReadme();

}  // namespace inst
