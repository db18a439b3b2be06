// SPDX-License-Identifier: GPL-3.0-or-later
// The score store: up to 256 named text variables that carry the game's
// state between shots, and the compiled score scripts that read and write them.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kScoreEntries = 256;
constexpr int kIdentLen = 13;  // 12 characters and the NUL
constexpr int kValueLen = 65;  // 64 characters and the NUL
constexpr std::size_t kScoreFileSize = kScoreEntries * (kIdentLen + kValueLen);  // 19968

struct StoreEntry {
    char identifier[kIdentLen];  // empty: a free entry
    char value[kValueLen];
};

// Script opcodes.
enum : std::uint8_t {
    kOpAssign = 1,
    kOpArith = 2,
    kOpIf = 3,
    kOpIfArith = 4,
    kOpEndIf = 5,
    kOpGoTo = 6,
    kOpConcat = 7,
    kOpLoad = 8,
    kOpSave = 9,
    kOpDrawGames = 10,
    kOpExists = 11,
    kOpEnd = 0xFF,
};
// Arithmetic and relational operators.
enum : std::uint8_t {
    kAOpAdd = 0x21,
    kAOpSub = 0x22,
    kAOpMul = 0x23,
    kAOpDiv = 0x24,
    kROpEq = 0x11,
    kROpNe = 0x12,
    kROpGt = 0x13,
    kROpLt = 0x14,
};

void InitScores();
// Runs a script of `length` bytes. Returns the name of the shot to go to
// (in a buffer of its own, valid until the next call) or null.
const char *EvaluateScore(const std::uint8_t *script, std::size_t length);
void Store(const char *name, const char *value);
const char *DeRef(const char *operand);
void LogScores();
void AssignNXLScore(std::int16_t n, std::int16_t value);
std::int16_t GetNXLScore(std::int16_t n);  // 0 when undefined
std::int16_t GetDiskNumber();
int SaveScores(const char *name);
int LoadScores(const char *name);
int FileExists(const char *name);
void TorvaRnd();

// The pieces of the interpreter.
std::int16_t ScoreNumber(const char *text);
int isnumstr(const char *text);
const char *EvalAOp(const char *a, std::uint8_t op, const char *b);
int EvalROp(const char *a, std::uint8_t op, const char *b);
const char *StrCat(const char *a, const char *b);
