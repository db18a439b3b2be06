// SPDX-License-Identifier: GPL-3.0-or-later
// The shot file reader: the tree, record layouts, and files that end early.
#include <cstring>

#include "shot_fixture.h"

namespace shottest {
namespace {

using ReaderTest = ShotFixture;

const char *kFullShot = R"(
backdrop { file "HALL.ANM" type animation fade black frames 12 loops 3 rate 18 flags 0 }
input { mode cursor-frame box-width 3 erase-colour 4 draw-colour 15 }
text { file "T.TXT" font "F.FNT" x 10 y -20 }
sample { file "HUM.8SV" command stop type load loops 2 }
cd { track 7 index 1 volume 200 }
song { file "HALL.MID" action start loops 5 }
script { $A = 1 }
event hotspot {
    polygon (10,10) (50,10) (50,40) (10,40)
    avenue goto "DOOR.SHT" { chance 1 push frames 1 9 }
    avenue goto "WALL.SHT" {
        chance 3
        sample { file "CREAK.8SV" command wait type load loops 1 }
        cd { track 2 }
        song { file "S.MID" action stop loops 1 }
        script { goto "X.SHT" }
    }
}
event timeout { secs 2 tenths 5 avenue end-of-disk { chance 1 computer-audio { file "BYE.8SV" type 4 loops 4 } } }
event digit 3 { }
)";

TEST_F(ReaderTest, ReadsEveryRecordOfAFullShot) {
    Shot *s = read(compile(kFullShot));
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->Name, "TEST.SHT");
    EXPECT_STREQ(reinterpret_cast<char *>(s->Gr.gr_BackDrop), "HALL.ANM");
    EXPECT_EQ(s->Gr.gr_BackDropType, 1);
    EXPECT_EQ(s->Gr.gr_EntryFade, 1);
    EXPECT_EQ(s->Gr.gr_AnimFrames, 12);
    EXPECT_EQ(s->Gr.gr_AnimLoops, 3);
    EXPECT_EQ(s->Gr.gr_Rate, 18);
    EXPECT_EQ(s->In.ic_InputType, 6);
    EXPECT_EQ(s->In.ic_BoxWidth, 3);
    EXPECT_EQ(s->In.ic_CursorCol, 4);
    EXPECT_EQ(s->In.ic_CursorAlt, 15);
    EXPECT_EQ(s->Tx.atx_YPos, -20);
    EXPECT_STREQ(s->Samp.sa_FileName, "HUM.8SV");
    EXPECT_EQ(s->Samp.sa_AudioComm, 2);
    EXPECT_EQ(s->Samp.sa_Loops, 2);
    EXPECT_EQ(s->CD.cda_track, 7);
    EXPECT_EQ(s->CD.cda_volume, 200);
    EXPECT_EQ(s->FM.fm_Action, 1);
    EXPECT_EQ(s->FM.fm_Loops, 5);
    ASSERT_NE(s->Score, nullptr);
    EXPECT_EQ(s->Score[s->ScoreLen - 1], 0xFF);

    EventList *e1 = s->Events;
    ASSERT_NE(e1, nullptr);
    EXPECT_EQ(e1->LastEv, nullptr);
    EXPECT_EQ(e1->Ev.ev_EventType, 0);
    EXPECT_EQ(e1->Ev.ev_PointPairs, 4);
    EXPECT_EQ(e1->Ev.ev_MaxX, 50);
    EXPECT_EQ(e1->Ev.ev_MaxY, 40);
    ASSERT_NE(e1->Points, nullptr);
    EXPECT_EQ(e1->Points[2].x, 50);
    EXPECT_EQ(e1->Points[2].y, 40);
    AveList *a1 = e1->Avenues;
    ASSERT_NE(a1, nullptr);
    EXPECT_EQ(e1->CurrAvenue, a1);
    EXPECT_STREQ(a1->Av.eav_FileName, "DOOR.SHT");
    EXPECT_EQ(a1->Av.eav_AvenueOptions, 1);
    ASSERT_EQ(a1->ActFLen, 2);
    EXPECT_EQ(a1->ActiveFrames[0], 0x80);
    EXPECT_EQ(a1->ActiveFrames[1], 0x80);
    AveList *a2 = a1->NextAv;
    ASSERT_NE(a2, nullptr);
    EXPECT_EQ(a2->LastAv, a1);
    EXPECT_EQ(a2->Av.eav_Chance, 3);
    ASSERT_NE(a2->Samp, nullptr);
    EXPECT_EQ(a2->Samp->sa_AudioComm, 1);
    ASSERT_NE(a2->CD, nullptr);
    EXPECT_EQ(a2->CD->cda_track, 2);
    ASSERT_NE(a2->FM, nullptr);
    EXPECT_EQ(a2->FM->fm_Action, 2);
    ASSERT_NE(a2->Score, nullptr);

    EventList *e2 = e1->NextEv;
    ASSERT_NE(e2, nullptr);
    EXPECT_EQ(e2->LastEv, e1);
    EXPECT_EQ(e2->Ev.ev_EventType, 14);
    EXPECT_EQ(e2->Ev.ev_Secs, 2);
    EXPECT_EQ(e2->Ev.ev_Tenths, 5);
    EXPECT_EQ(e2->Points, nullptr);  // no polygon: never hit
    ASSERT_NE(e2->Avenues->Samp, nullptr);
    EXPECT_STREQ(e2->Avenues->Samp->sa_FileName, "BYE.8SV");
    EXPECT_EQ(e2->Avenues->Samp->sa_AudioType, 2);  // from the CAUD type 4
    EXPECT_EQ(e2->Avenues->Samp->sa_Loops, 4);
    EventList *e3 = e2->NextEv;
    ASSERT_NE(e3, nullptr);
    EXPECT_EQ(e3->Ev.ev_EventType, 5);
    EXPECT_EQ(e3->Avenues, nullptr);
    EXPECT_EQ(e3->NextEv, nullptr);
    FreeShot(s);
}

TEST_F(ReaderTest, ReadsOnlyUnknForms_AndASecondUnknAppendsItsEvents) {
    Shot *s = read(compile(R"(
language "ENGL" {
    backdrop { file "ENGLISH.LBM" }
    input { mode keypad }
    event cancel { }
}
language "UNKN" {
    backdrop { file "FIRST.LBM" }
    input { mode pointer }
    event digit 1 { }
}
language "UNKN" {
    backdrop { file "SECOND.LBM" }
    input { mode pointer }
    event digit 2 { }
}
)"));
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(reinterpret_cast<char *>(s->Gr.gr_BackDrop),
                 "SECOND.LBM");  // the later record wins
    ASSERT_NE(s->Events, nullptr);
    EXPECT_EQ(s->Events->Ev.ev_EventType, 3);
    ASSERT_NE(s->Events->NextEv, nullptr);
    EXPECT_EQ(s->Events->NextEv->Ev.ev_EventType, 4);
    EXPECT_EQ(s->Events->NextEv->NextEv, nullptr);
    FreeShot(s);
}

TEST_F(ReaderTest, AShortRecordChunkStillYieldsTheWholeRecord_AndPadBytesAreSkipped) {
    // GFX2 with Length 4 ("AB" and two zeros): the record takes 110 bytes from
    // there on, the next chunk is found from Length. "ODD " has an odd length
    // and a pad byte before INPT.
    Shot *s = read(compile(R"(
language "UNKN" {
    chunk "GFX2" (65 66 0 0)
    chunk "ODD " (1 2 3)
    input { mode cursor box-width 9 }
    chunk "FILL" (0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
                  0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0)
}
)"));
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(reinterpret_cast<char *>(s->Gr.gr_BackDrop), "AB");
    EXPECT_EQ(s->In.ic_InputType, 2);
    EXPECT_EQ(s->In.ic_BoxWidth, 9);
    FreeShot(s);
}

TEST_F(ReaderTest, RefusesShotsWithoutBackdropOrInput_AndAcceptsAnEmptyForeignForm) {
    Shot *s = read(compile(R"(language "UNKN" { input { mode pointer } })"));
    EXPECT_EQ(s, nullptr);
    EXPECT_NE(log().find("ReadQVX4FORM failed\n\r"), std::string::npos);

    std::vector<std::uint8_t> foreign = {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'I', 'L', 'B', 'M'};
    s = read(foreign);
    ASSERT_NE(s, nullptr);  // accepted with nothing in it but its name
    EXPECT_STREQ(s->Name, "TEST.SHT");
    EXPECT_EQ(s->Events, nullptr);
    EXPECT_EQ(s->Gr.gr_BackDrop[0], 0);
    FreeShot(s);
}

TEST_F(ReaderTest, SpooledAnimationsPlayOnce) {
    Shot *s = read(compile(
        R"(backdrop { file "A.ANM" type animation loops 7 flags 1 } input { mode pointer })"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Gr.gr_AnimLoops, 1);
    EXPECT_NE(log().find("Spooled ANIM\n\r"), std::string::npos);
    FreeShot(s);
}

TEST_F(ReaderTest, TruncatedFilesOfEveryLengthStopCleanlyAndFreeEverything) {
    std::vector<std::uint8_t> bytes = compile(kFullShot);
    std::uint32_t freeBefore = vpc::pc().memory().largestFree();
    for (std::size_t n = 0; n <= bytes.size(); ++n) {
        Shot *s = read(bytes, n);
        if (n == bytes.size()) {
            EXPECT_NE(s, nullptr);
        }
        FreeShot(s);
        ASSERT_EQ(vpc::pc().memory().largestFree(), freeBefore) << "after " << n << " bytes";
    }
}

TEST_F(ReaderTest, HeadersThatPointBackwardsOrPastTheEndStop) {
    // A LANG list whose length has the sign bit of its low half set, and a
    // polygon that claims more points than the file holds.
    std::vector<std::uint8_t> bytes = compile(R"(
backdrop { file "A.LBM" } input { mode pointer }
event hotspot { point-pairs 30000 polygon (1,1) (5,1) (5,5) }
)");
    Shot *s = read(bytes);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Events->Points, nullptr);
    FreeShot(s);
    bytes[18] = 0x80;  // CAT LANG length low half: 0x80xx
    s = read(bytes);
    ASSERT_NE(s, nullptr);  // the reading stops at once: a shot with nothing in it
    EXPECT_EQ(s->Events, nullptr);
    EXPECT_EQ(s->Gr.gr_BackDrop[0], 0);
    FreeShot(s);
}

TEST_F(ReaderTest, ALaterBlockReplacesTheEarlierAndNothingIsLeftBehind) {
    std::uint32_t freeBefore = vpc::pc().memory().largestFree();
    Shot *s = read(compile(R"(
backdrop { file "A.LBM" } input { mode pointer }
script { $A = 1 }
script { $A = 2 $B = 3 }
event hotspot {
    polygon (0,0) (4,0) (4,4)
    chunk "BPNT" (0 9 0 9 0 8 0 8 0 7 0 7)
    avenue goto "X.SHT" {
        chance 1
        frames 1
        chunk "AFRM" (0 255)
        sample { file "ONE.8SV" } sample { file "TWO.8SV" }
        cd { track 1 } cd { track 2 }
        song { file "ONE.MID" } song { file "TWO.MID" }
        script { goto "ONE" } script { goto "TWO" }
    }
}
)"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ScoreLen, 15);  // the second script
    EXPECT_EQ(s->Events->Points[0].x, 9);
    AveList *a = s->Events->Avenues;
    EXPECT_EQ(a->ActFLen, 2);
    EXPECT_EQ(a->ActiveFrames[1], 255);
    EXPECT_STREQ(a->Samp->sa_FileName, "TWO.8SV");
    EXPECT_EQ(a->CD->cda_track, 2);
    EXPECT_STREQ(a->FM->fm_FileName, "TWO.MID");
    EXPECT_STREQ(EvaluateScore(a->Score, a->ScoreLen), "TWO");
    FreeShot(s);
    EXPECT_EQ(vpc::pc().memory().largestFree(), freeBefore);
}

TEST(ConvertCA2Samp, MapsTheAudioTypes) {
    struct Case {
        int caType, comm, type;
    } cases[] = {{0, 0, 0}, {1, 2, 0}, {2, 2, 1}, {3, 0, 0}, {4, 2, 2}, {5, 0, 0}, {100, 0, 0}};
    for (const auto &c : cases) {
        ComputerAudio ca{};
        std::strcpy(ca.ca_AudioName, "X.8SV");
        ca.ca_AudioType = static_cast<std::int8_t>(c.caType);
        ca.ca_SampleLoops = 3;
        ca.ca_DelaySecs = 9;
        Sample sa;
        std::memset(&sa, 0x55, sizeof sa);
        ConvertCA2Samp(&ca, &sa);
        EXPECT_EQ(sa.sa_AudioComm, c.comm) << c.caType;
        EXPECT_EQ(sa.sa_AudioType, c.type) << c.caType;
        EXPECT_EQ(sa.sa_Loops, 3);
        EXPECT_STREQ(sa.sa_FileName, "X.8SV");
        EXPECT_EQ(sa.sa_Delay.Raw, 0u);
    }
}

}  // namespace
}  // namespace shottest
