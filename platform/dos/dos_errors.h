// SPDX-License-Identifier: GPL-3.0-or-later
// DOS error codes (INT 21h, carry set) and critical-error codes (INT 24h).
#pragma once

#include <cstdint>

namespace vpc {

namespace doserr {
inline constexpr std::uint16_t kOk = 0;
inline constexpr std::uint16_t kInvalidFunction = 1;
inline constexpr std::uint16_t kFileNotFound = 2;
inline constexpr std::uint16_t kPathNotFound = 3;
inline constexpr std::uint16_t kTooManyOpenFiles = 4;
inline constexpr std::uint16_t kAccessDenied = 5;
inline constexpr std::uint16_t kInvalidHandle = 6;
inline constexpr std::uint16_t kArenaDamaged = 7;
inline constexpr std::uint16_t kNotEnoughMemory = 8;
inline constexpr std::uint16_t kInvalidBlock = 9;
inline constexpr std::uint16_t kInvalidAccess = 12;
inline constexpr std::uint16_t kInvalidDrive = 15;
inline constexpr std::uint16_t kRemoveCurrentDir = 16;
inline constexpr std::uint16_t kNotSameDevice = 17;
inline constexpr std::uint16_t kNoMoreFiles = 18;
inline constexpr std::uint16_t kDriveNotReady = 21;
inline constexpr std::uint16_t kSeekError = 25;
inline constexpr std::uint16_t kWriteFault = 29;
inline constexpr std::uint16_t kReadFault = 30;
inline constexpr std::uint16_t kFileExists = 80;
inline constexpr std::uint16_t kFailOnCritical = 83;  // the critical-error handler chose "fail"
}  // namespace doserr

// Codes handed to the critical-error handler (low byte of DI / errval).
namespace criterr {
inline constexpr std::uint16_t kWriteProtect = 0;
inline constexpr std::uint16_t kUnknownUnit = 1;
inline constexpr std::uint16_t kDriveNotReady = 2;
inline constexpr std::uint16_t kWriteFault = 10;
inline constexpr std::uint16_t kReadFault = 11;
inline constexpr std::uint16_t kGeneralFailure = 12;
}  // namespace criterr

// What a critical-error handler answers.
enum class CriticalAction : int { Ignore = 0, Retry = 1, Abort = 2, Fail = 3 };

// AH bits of the critical-error information.
inline constexpr std::uint16_t kCritNotDiskError = 0x8000;  // ax bit 15: not a disk error
inline constexpr std::uint16_t kCritWriting = 0x0100;       // ax bit 8: the failed operation wrote
inline constexpr std::uint16_t kCritFailAllowed = 0x0800;
inline constexpr std::uint16_t kCritRetryAllowed = 0x1000;
inline constexpr std::uint16_t kCritIgnoreAllowed = 0x2000;

}  // namespace vpc
