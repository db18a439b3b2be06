// SPDX-License-Identifier: GPL-3.0-or-later
// Firing events and choosing and taking their avenues, with the return stack
// and the end-of-disk and end-of-game exits.
#pragma once

#include <cstdint>

#include "player/shot/shot.h"

void CheckEvent(EventList *events, int type, int x, int y);
AveList *PickAvenue(EventList *ev);
int ExecuteAvenue(AveList *ave);
// A scheduled event (a time-out or a stream's choice): its pick, or else its
// first avenue, active or not.
void FireScheduledEvent(EventList *ev);

// The messages of the end-of-disk and end-of-game avenues for disk number d.
const char *EndMessage(int d);
