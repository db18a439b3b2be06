// SPDX-License-Identifier: GPL-3.0-or-later
// Machine services the whole player stands on: the debug log, delays, random
// numbers, byte order, the DOS memory allocator, XMS and buffered files.
#pragma once

#include <cstdint>

#include "platform/machine/exit.h"
#include "platform/machine/machine.h"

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

// The state on the running machine as at program start.
void ResetServices();

// --- XMS -------------------------------------------------------------------
struct XMS_Stat {
    std::uint16_t version;   // two decimal digits per byte, major in the high byte
    std::uint16_t revision;  // driver revision
    std::uint16_t HMA_exists;
};

struct XMS_Available {
    std::uint16_t largest_block;      // KB
    std::uint16_t total_free_memory;  // KB
    std::uint16_t error_status;       // the driver's error byte
};

struct conventional_address {
    std::uint16_t coffset;
    std::uint16_t csegment;
};

// An offset into an extended-memory block, or segment:offset for handle 0.
union memory_address {
    std::uint32_t long_offset;
    conventional_address c_a;
};

struct XMS_Transfer {
    std::uint32_t transfer_size;  // bytes, even
    std::uint16_t source_handle;  // 0: conventional memory
    memory_address source_offset;
    std::uint16_t destination_handle;
    memory_address destination_offset;
};

int XMS_Exists();  // 1 when an XMS driver is present
void XMS_Status(XMS_Stat *stat);
void XMS_Avail(XMS_Available *avail);
// The three below return exactly 1 on success, else the driver's error code.
int XMS_Alloc(std::uint16_t kb, std::uint16_t *handle);
int XMS_Free(std::uint16_t handle);
int XMS_Move(XMS_Transfer *transfer);
// The real-mode address (handle 0 offset) of memory from dmalloc/dlmalloc.
memory_address RealAddress(const void *p);

// --- Files -----------------------------------------------------------------
// One open data file. Only fd is used; the other fields stay 0.
struct FileInfo {
    std::uint8_t *Buffer;
    std::int32_t Length;
    std::int32_t CDStart;
    std::int16_t fd;  // the DOS file handle
    std::int32_t pos;
    std::int32_t begin;
    std::int32_t end;
};

// Opens a file read-only, untranslated; null when it cannot be opened.
FileInfo *bopen(const char *name);
void bclose(FileInfo *fi);
// origin 0 start, 1 current, 2 end; the new position or -1.
std::int32_t bseek(FileInfo *fi, std::int32_t offset, int origin);
// Bytes read or -1.
int bread(FileInfo *fi, void *buffer, std::uint16_t count);

// The player's one way out for every fatal condition once graphics are up.
// Inside QvxMain it unwinds to QvxMain, which takes the subsystems down,
// restores the text screen, prints `message` (if any) and ends the program
// with code 0; a module driven on its own (no QvxMain running) is taken down
// the same way where it calls. The ends a player reaches or asks for (the
// disc's last shot, Ctrl+Esc) pass `fatal` false.
[[noreturn]] void CloseDown(const char *message, bool fatal = true);
// What CloseDown throws to QvxMain; a program exit of code 0 to anyone else.
struct PlayerExit : vpc::ProgramExit {
    const char *message = nullptr;
    bool shortTeardown = false;  // only the drivers, the tick and the events go down
    bool fatal = true;           // not an end the player reached or asked for
};
