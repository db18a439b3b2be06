// SPDX-License-Identifier: GPL-3.0-or-later
// The shot file reader: an IFF-style FORM "QVX4" walked by a chunk cursor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "player/shot/shot.h"

// Longest shot file the 16-bit cursor can address; longer files are refused.
constexpr std::int32_t kMaxShotFile = 32767;

// Cursor status.
constexpr std::int16_t kCursorNoFile = 0;
constexpr std::int16_t kCursorOnChunk = 1;
constexpr std::int16_t kCursorEnd = -1;

Shot *OpenShot(const char *name);
// Reads the file into a new buffer and sets up the cursor over it; null on failure.
std::uint8_t *LoadShot(const char *name);

// Reads a shot from a file image already in memory (tools, tests, fuzzing).
// The image is not copied and must outlive the call.
Shot *ReadShotImage(const char *name, const std::uint8_t *data, std::size_t size);

// The chunk cursor over the loaded file.
void SetShotData(const std::uint8_t *data, std::int32_t size);
std::int16_t GetChunk(int level, char id[4], std::uint32_t *length, char type[4]);
std::int16_t GetData(void *dest, std::int32_t n);
std::int16_t NextChunk(int level);

int ReadQVX4FORM(Shot *shot);
int ReadQVX4Language(int level, Shot *shot);
int ReadQVX4Event(int level, EventList *node);
int ReadQVX4Avenue(int level, AveList *node);
void ConvertCA2Samp(const ComputerAudio *ca, Sample *sa);
