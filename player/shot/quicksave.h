// SPDX-License-Identifier: GPL-3.0-or-later
// Quick-save: the game's state at the start of the running shot (score store,
// return stack, the shot's name, the data path and the disc in the drive),
// kept by the host in a slot file of the user's, and restored by running that
// shot again without its score script.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/host/quick_save.h"
#include "player/shot/shot.h"

// The running shot has just become current: remember the state to save.
void QuickSnapshot(const Shot *shot);
// The snapshot as the record a save file holds; nothing before the first shot.
std::optional<std::vector<std::uint8_t>> QuickCapture();
// The shot and disc of a record; nothing when it is not a whole record.
std::optional<vpc::SaveSummary> QuickDescribe(std::span<const std::uint8_t> record);
// The running game as its saves name it: the data drive's volume label and
// the data path, without their disc numbers ("QVXDEMO TORVA").
std::string QuickGame();
// Why a record cannot be restored now: its disc is not in the set, its data
// path leads out of the drive, its shot is not on its disc. Empty when it can.
std::string QuickCheck(std::span<const std::uint8_t> record);
// Asks for a restore of a record (refused unless QuickCheck passes); it
// happens when the main loop next looks, and only if the check still passes.
bool QuickRestoreRequest(std::span<const std::uint8_t> record);
// Carries out a pending restore. Called by the main loop between events.
void QuickLoadPoll();
// True while the shot being started is a restored one: its script is skipped.
bool QuickRestoring();
// Installs the host's quick-save hooks for this program.
void InstallQuickSave();
