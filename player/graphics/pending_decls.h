// Names of other modules the graphics code uses, declared here until their
// headers carry them (the declarations match theirs).
#pragma once

#include <cstdint>

[[noreturn]] void CloseDown(const char *message);
extern std::uint8_t *XLDiskBuf;
