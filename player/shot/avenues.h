// Firing events and choosing and taking their avenues, with the return stack
// and the end-of-disk and end-of-game exits.
#pragma once

#include <cstdint>

#include "player/shot/shot.h"

constexpr int kStackDepth = 50;

extern char Stack[kStackDepth][kNameLen];
extern std::int16_t StackPtr;
extern const char *theShot;

// The random source of the avenue draw (Random of the services unless a test sets another).
extern std::uint16_t (*AvenueRandom)(std::uint16_t n);

void CheckEvent(EventList *events, int type, int x, int y);
AveList *PickAvenue(EventList *ev);
int ExecuteAvenue(AveList *ave);
// A scheduled event (a time-out or a stream's choice): its pick, or else its
// first avenue, active or not.
void FireScheduledEvent(EventList *ev);

// The messages of the end-of-disk and end-of-game avenues for disk number d.
const char *EndMessage(int d);
