// SPDX-License-Identifier: GPL-3.0-or-later
// Basic types and error codes of the sound kit.
#pragma once

#include <cstdint>

using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using BYTE = std::uint8_t;
using HANDLE = std::uint16_t;
using PSTR = char *;
using LPSTR = char *;

enum : WORD {
    _ERR_NO_ERROR = 0,
};

// The text of a kit error code, for printing or logging.
const char *sosGetErrorString(WORD error);
