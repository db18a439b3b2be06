// SPDX-License-Identifier: GPL-3.0-or-later
// Allocating, chaining and freeing shots, events and avenues.
#include <cstring>

#include "player/services/services.h"
#include "player/shot/shot.h"

static void *zalloc(std::uint16_t size) {
    void *p = dmalloc(size);
    if (p) std::memset(p, 0, size);
    return p;
}

Shot *AllocShot() {
    return static_cast<Shot *>(zalloc(sizeof(Shot)));
}

void FreeShot(Shot *shot) {
    if (!shot) return;
    if (shot->Text) dfree(shot->Text);
    if (shot->Score) dfree(shot->Score);
    FreeAllEvents(shot->Events);
    dfree(shot);
}

EventList *AllocEventL(const Event *ev) {
    auto *node = static_cast<EventList *>(zalloc(sizeof(EventList)));
    if (node && ev) node->Ev = *ev;
    return node;
}

void AddToEventList(EventList *head, EventList *node) {
    while (head->NextEv) head = head->NextEv;
    head->NextEv = node;
    node->LastEv = head;
    node->NextEv = nullptr;
}

void FreeEventL(EventList *node) {
    if (!node) return;
    FreeAllAvenues(node->Avenues);
    if (node->Points) dfree(node->Points);
    dfree(node);
}

void FreeAllEvents(EventList *first) {
    while (first) {
        EventList *next = first->NextEv;
        FreeEventL(first);
        first = next;
    }
}

AveList *AllocAveL(const EventAvenue *av) {
    auto *node = static_cast<AveList *>(zalloc(sizeof(AveList)));
    if (node && av) node->Av = *av;
    return node;
}

void AddToAveList(AveList *head, AveList *node) {
    while (head->NextAv) head = head->NextAv;
    head->NextAv = node;
    node->LastAv = head;
    node->NextAv = nullptr;
}

void FreeAveL(AveList *node) {
    if (!node) return;
    if (node->Samp) dfree(node->Samp);
    if (node->CD) dfree(node->CD);
    if (node->FM) dfree(node->FM);
    if (node->ActiveFrames) dfree(node->ActiveFrames);
    if (node->Score) dfree(node->Score);
    dfree(node);
}

void FreeAllAvenues(AveList *first) {
    while (first) {
        AveList *next = first->NextAv;
        FreeAveL(first);
        first = next;
    }
}
