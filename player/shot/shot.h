// SPDX-License-Identifier: GPL-3.0-or-later
// Shot records: one scene with its backdrop, sound, input mode, events and
// avenues, and the operations that allocate, chain and free them.
//
// The media records hold the fields of the shot file's records in file order
// (shot_layout.h gives the file's layout, shot_records.h decodes it).
// Everything comes from dmalloc and goes back through dfree.
#pragma once

#include <cstdint>

#include "player/graphics/view.h"

constexpr int kNameLen = 32;      // shot and avenue file names
constexpr int kLongNameLen = 65;  // backdrop, sample and song file names

struct Gfx2 {
    unsigned char gr_BackDrop[kLongNameLen];
    std::uint8_t gr_PadByte1;
    std::uint32_t gr_Length;
    std::uint8_t gr_BackDropType;  // 2 stream, 1 animation, other: still picture
    std::uint8_t gr_PadByte2;
    std::uint16_t gr_Width;
    std::uint16_t gr_Height;
    std::uint8_t gr_Depth;
    std::uint8_t gr_Flags;  // bit 0: spooled animation
    std::uint32_t gr_ViewModes;
    std::uint8_t gr_EntryFade;  // 1 fades through black, else a cut
    std::uint8_t gr_PadByte3;
    std::uint16_t gr_AnimFrames;
    std::uint16_t gr_AnimLoops;  // 0 = endless
    std::uint16_t gr_Rate;       // a frame every 72 / rate ticks; 0 = per-frame delays
    std::uint16_t gr_SecsBetweenFrames;
    std::uint8_t gr_PadByte4;
    std::uint8_t gr_Streams;
    std::uint32_t gr_GBuffSize;
    std::uint32_t gr_AudioRate;
    std::uint32_t gr_Reserved[2];
};

struct Input {
    std::int8_t ic_InputType;  // 1, 5 pointer; bit 1 set cursor; else keypad
    std::int8_t ic_PadByte1;
    std::int16_t ic_BoxWidth;
    std::int16_t ic_FlashRate;
    std::int16_t ic_BoxColour;
    std::int16_t ic_CursorCol;  // erases the cursor box
    std::int16_t ic_CursorAlt;  // draws the cursor box
    std::int32_t ic_dummy2[3];
};

struct SMPTEBytes {
    std::int8_t Hours, Mins, Secs, Frames;
};
union SMPTEUnion {
    std::uint32_t Raw;
    SMPTEBytes Smpte;
};

struct Sample {
    char sa_FileName[kLongNameLen];
    std::int8_t sa_AudioComm;  // 0 leave, 1 wait then replace, 2 stop then replace
    std::int8_t sa_AudioType;  // 1 or 2: load sa_FileName
    std::int8_t sa_PadByte1;
    std::int16_t sa_Loops;
    SMPTEUnion sa_Delay;
    std::uint32_t sa_Reserved[4];
};

// File-only form of an avenue's sample, converted by ConvertCA2Samp.
struct ComputerAudio {
    char ca_AudioName[kNameLen];
    std::int8_t ca_AudioType;
    std::int8_t ca_dummy1;
    std::int16_t ca_DelaySecs;
    std::int16_t ca_DelayTenths;
    std::int16_t ca_SampleLoops;
    std::int32_t ca_dummy2[2];
};

struct CDAudio {
    std::int16_t cda_track;
    std::int16_t cda_index;
    std::uint8_t cda_startmsf, cda_startmin, cda_startsec, cda_startfra;
    std::uint8_t cda_endmsf, cda_endmin, cda_endsec, cda_endfra;
    std::int16_t cda_volume;
    std::int8_t cda_type;
    std::int8_t cda_dummy1;
    std::int32_t cda_dummy2[3];
};

struct FMAudio {
    char fm_FileName[kLongNameLen];
    std::int8_t fm_Action;  // 0 leave, 1 stop and start this song, other: stop
    std::int8_t fm_Reserved;
    std::uint8_t fm_Unused;  // the byte before fm_Loops
    std::int16_t fm_Loops;
    std::int32_t fm_Reserved2[8];
};

struct AscText {
    char atx_FileName[kNameLen];
    char atx_FontName[kNameLen];
    std::int8_t atx_TextType;
    std::uint8_t atx_Style;
    std::uint16_t atx_Size;
    std::int16_t atx_XPos, atx_YPos, atx_Colour, atx_LineDelta;
    std::int32_t atx_dummy[3];
};

// Event types.
constexpr int kEvHotSpot = 0;
constexpr int kEvCancel = 1;
constexpr int kEvDigit0 = 2;  // digit n fires kEvDigit0 + n
constexpr int kEvTimeOut = 14;
constexpr int kEvUp = 15, kEvDown = 16, kEvLeft = 17, kEvRight = 18;

struct Event {
    std::int8_t ev_EventType;
    std::int8_t ev_dummy1;
    std::int16_t ev_PointPairs;
    std::int16_t ev_MinX, ev_MinY, ev_MaxX, ev_MaxY;  // bounds included
    std::int16_t ev_Secs;
    std::int16_t ev_Tenths;
    std::int16_t ev_NumActiveFrames;
    std::int16_t ev_NumAvenues;
    std::int32_t ev_dummy[6];
};

struct Point {
    std::int16_t x, y;
};

// Avenue types.
constexpr int kAvGoTo = 1;
constexpr int kAvNothing = 2;
constexpr int kAvReturn = 3;
constexpr int kAvEndOfDisk = 4;
constexpr int kAvEndOfGame = 5;
constexpr int kAvOptPush = 0x01;

struct EventAvenue {
    char eav_FileName[kNameLen];
    std::int8_t eav_AvenueType;
    std::int8_t eav_AvenueOptions;  // bit 0: push the current shot first
    std::int16_t eav_Chance;
    std::int32_t eav_dummy[3];
};

struct AveList {
    AveList *NextAv;
    AveList *LastAv;
    EventAvenue Av;
    Sample *Samp;
    CDAudio *CD;
    FMAudio *FM;
    std::uint8_t *Score;
    std::uint16_t ScoreLen;      // bytes at Score
    std::uint8_t *ActiveFrames;  // null: active on every frame
    std::int16_t ActFLen;
};

struct EventList {
    EventList *NextEv;
    EventList *LastEv;
    Event Ev;
    AveList *Avenues;
    AveList *CurrAvenue;  // the first avenue: a time-out's fallback
    EventList *JoyCompass[8];
    Point *Points;
    std::int16_t PointCount;  // vertices held at Points (a later EVNT may change ev_PointPairs)
    std::int16_t CentreX, CentreY;
};

struct Shot {
    char Name[kNameLen];
    std::int16_t Flags;
    Gfx2 Gr;
    Input In;
    Sample Samp;
    CDAudio CD;
    FMAudio FM;
    AscText Tx;
    char *Text;
    std::uint8_t *Score;
    std::uint16_t ScoreLen;  // bytes at Score
    EventList *Events;
    ViewPtr thisView;
    EventList *CurrEvent;  // cursor mode: the hot spot under the box
};

Shot *AllocShot();
void FreeShot(Shot *shot);
EventList *AllocEventL(const Event *ev);
void AddToEventList(EventList *head, EventList *node);
void FreeEventL(EventList *node);
void FreeAllEvents(EventList *first);
AveList *AllocAveL(const EventAvenue *av);
void AddToAveList(AveList *head, AveList *node);
void FreeAveL(AveList *node);
void FreeAllAvenues(AveList *first);

// The current shot's backdrop animation and text on a view (shot_display.cpp):
// graphics is handed the shot's frame rate, loops and text.
int StartAnimation(ViewPtr AView);
int Animate(ViewPtr AView);
int DoText(ViewPtr AView);

// The engine's state record, whose fields (CurrentShot, ScoreStore, ...) code uses by name.

// The module's state on the running machine as a freshly loaded program has it.
void ShotReset();

// The shot running, null before the first and between shots.
Shot *CurrentShot();
void SetCurrentShot(Shot *shot);
