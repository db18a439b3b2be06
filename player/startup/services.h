// Machine services the whole player stands on: the debug log, delays, random
// numbers, byte order, the DOS memory allocator, XMS and buffered files.
#pragma once

#include <cstdint>

// Debug log QVXEXEC.LOG (build 4.31 only). Returns -1 when the log cannot be opened.
int sdblog(const char *format, ...) __attribute__((format(printf, 1, 2)));

void Delay(std::int16_t ticks);
std::uint16_t Random(std::uint16_t n);
std::uint16_t FreeMemory();  // largest free conventional block, KB

std::uint32_t ifftohl(std::uint32_t v);
std::uint16_t ifftohs(std::uint16_t v);
std::int16_t cistrcmp(const char *a, const char *b);

// The player's allocator: DOS paragraphs, never zeroed.
void *dmalloc(std::uint16_t size);
void *dlmalloc(std::uint32_t size);
int dfree(void *block);

// The player build being run: 431 or 432.
int PlayerBuild();
