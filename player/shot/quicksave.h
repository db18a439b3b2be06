// Quick-save: the game's state at the start of the running shot (score store,
// return stack, the shot's name, the data path and the disc in the drive),
// kept in a slot file of the user's, and restored by running that shot again
// without its score script.
#pragma once

#include "player/shot/shot.h"

// The running shot has just become current: remember the state to save.
void QuickSnapshot(const Shot *shot);
// Writes the snapshot to a slot; false when there is none or it cannot be written.
bool QuickSaveSlot(int slot);
// Asks for a restore from a slot; it happens when the main loop next looks.
bool QuickLoadRequest(int slot);
// Carries out a pending restore. Called by the main loop between events.
void QuickLoadPoll();
// True while the shot being started is a restored one: its script is skipped.
bool QuickRestoring();
// Installs the host's quick-save hooks for this program.
void InstallQuickSave();
