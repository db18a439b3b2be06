// SPDX-License-Identifier: GPL-3.0-or-later
// Save files: one slot's saved game. A header (magic, version, length and a
// checksum of the rest), then what the menu shows of the slot (its name, the
// time, the disc and shot, a small picture of the screen), then the game's
// own record of its state. The picture lives in the same file, so a slot and
// its picture never disagree.
//
// Files written before the header existed hold the game's record alone; they
// read as version 1, with no picture, name or time. Version 2 files name no
// game; version 3 adds the game the save belongs to.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/machine/host.h"

namespace vpc {

inline constexpr std::uint16_t kSaveVersion = 3;
// The largest picture and game record a save file may hold.
inline constexpr int kSavePictureWidth = 160;
inline constexpr int kSavePictureHeight = 120;
inline constexpr std::size_t kMaxSaveState = 1 << 20;

// RGB, three bytes a pixel, row by row; empty when the save has none.
struct SavePicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    bool empty() const { return width == 0 || height == 0; }
};

struct SaveFile {
    std::uint16_t version = kSaveVersion;
    std::string name;       // UTF-8, as the player typed it
    std::int64_t time = 0;  // seconds since 1970 (UTC); 0 when unknown
    int disc = 0;           // 1, 2, 3; 0 when unknown
    std::string shot;       // e.g. "MODES2.SHT"
    std::string game;       // the game it belongs to ("QVXDEMO TORVA"); empty when unknown
    SavePicture picture;
    std::vector<std::uint8_t> state;  // the game's record, opaque here
};

std::vector<std::uint8_t> encodeSaveFile(const SaveFile &save);
// Nothing on failure, with `error` saying why in words for the player.
std::optional<SaveFile> decodeSaveFile(std::span<const std::uint8_t> bytes, std::string &error);

// The whole file is written to a temporary name beside it and renamed, so an
// old save stays whole until the new one is.
bool writeSaveFile(const std::filesystem::path &path, const SaveFile &save, std::string &error);
std::optional<SaveFile> readSaveFile(const std::filesystem::path &path, std::string &error);

// The screen at 4:3 as a small picture, whatever the mode's pixel shape.
SavePicture makeSavePicture(const FrameView &frame);

}  // namespace vpc
