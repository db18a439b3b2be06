// SPDX-License-Identifier: GPL-3.0-or-later
// Avenue choice, the return stack, the exits, hot spots and the cursor compass.
#include "player/shot/avenues.h"

#include <cstring>

#include "platform/machine/exit.h"
#include "player/graphics/private/graphics_state.h"
#include "player/graphics/view.h"
#include "player/services/services.h"
#include "player/shot/hotspots.h"
#include "player/shot/private/shot_state.h"
#include "shot_fixture.h"

namespace shottest {
namespace {

using AvenueTest = RunningShotFixture;

TEST_F(AvenueTest, TheDrawIsWeightedByChance) {
    run(R"(event hotspot {
        avenue goto "ONE.SHT" { chance 1 }
        avenue goto "ZERO.SHT" { chance 0 }
        avenue goto "THREE.SHT" { chance 3 } })");
    EventList *e = event(0);
    struct Case {
        int t, avenue;
    } cases[] = {{1, 0}, {2, 2}, {3, 2}, {4, 2}};
    for (const auto &c : cases) {
        draw_ = c.t;
        EXPECT_EQ(PickAvenue(e), avenue(e, c.avenue)) << c.t;
        EXPECT_EQ(lastTotal_, 4);
    }
    run("event hotspot { avenue goto \"ZERO.SHT\" { chance 0 } }");
    EXPECT_EQ(PickAvenue(event(0)), nullptr);
    EXPECT_EQ(PickAvenue(nullptr), nullptr);
}

TEST_F(AvenueTest, ActiveFramesLimitTheChoice) {
    // Avenue 0 on frames 1 and 9 (two bytes), avenue 1 on frame 8 (one byte),
    // avenue 2 always.
    run(R"(event hotspot {
        avenue goto "A.SHT" { chance 1 frames 1 9 }
        avenue goto "B.SHT" { chance 1 frames 8 }
        avenue goto "C.SHT" { chance 1 } })");
    EventList *e = event(0);
    struct Case {
        int frame, total;  // with the draw at 1: the first active avenue
        int first;
    } cases[] = {
        {1, 2, 0},   // bit 7 of byte 0
        {8, 2, 1},   // bit 0 of byte 0
        {9, 3, 0},   // bit 7 of byte 1; frame 9 lies beyond B's one byte: active
        {10, 2, 1},  // byte 1 bit 6: A off, B beyond its bitmap
        {17, 3, 0},  // beyond both bitmaps
        {0, 1, 2},   // frame 0 has no bit: only the avenue without a bitmap
    };
    for (const auto &c : cases) {
        view_.currFrNum = static_cast<std::int16_t>(c.frame);
        lastTotal_ = 0;
        EXPECT_EQ(PickAvenue(e), avenue(e, c.first)) << "frame " << c.frame;
        EXPECT_EQ(lastTotal_, c.total) << "frame " << c.frame;
    }
    EXPECT_NE(log().find("Stopped on frame 17\n\ravenum 1 a goer\n\ravenum 2 a goer\n\r"),
              std::string::npos);
}

TEST_F(AvenueTest, ATimeOutWhoseAvenuesAreInactiveStillTakesItsFirst) {
    run(R"(event timeout { avenue goto "LATE.SHT" { chance 5 frames 3 } avenue goto "NEVER.SHT" { chance 0 } })");
    CheckEvent(TheShotState().CurrentShot->Events, kEvTimeOut, 0,
               0);  // as an input: nothing active, nothing happens
    EXPECT_TRUE(shotsAsked().empty());
    FireScheduledEvent(event(0));
    EXPECT_EQ(shotsAsked(), std::vector<std::string>{"LATE.SHT"});
    FireScheduledEvent(nullptr);
    EXPECT_EQ(shotsAsked().size(), 1u);
}

TEST_F(AvenueTest, InputsFireTheFirstEventOfTheirType) {
    run(R"(event digit 4 { avenue goto "FOUR.SHT" { chance 1 } }
           event digit 4 { avenue goto "SECOND.SHT" { chance 1 } }
           event hotspot { polygon (10,10) (20,10) (20,20) (10,20) avenue goto "SPOT.SHT" { chance 1 } })");
    CheckEvent(TheShotState().CurrentShot->Events, kEvDigit0 + 4, 0, 0);
    CheckEvent(TheShotState().CurrentShot->Events, kEvDigit0 + 5, 0, 0);  // no event of that type
    CheckEvent(TheShotState().CurrentShot->Events, kEvHotSpot, 5, 5);     // outside every hot spot
    CheckEvent(TheShotState().CurrentShot->Events, kEvHotSpot, 15, 15);
    EXPECT_EQ(shotsAsked(), (std::vector<std::string>{"FOUR.SHT", "SPOT.SHT"}));
}

TEST_F(AvenueTest, TheReturnStackHoldsFiftyCalls) {
    run(R"(event digit 1 { avenue goto "CALLED.SHT" { chance 1 push } }
           event digit 2 { avenue return { chance 1 } }
           event digit 3 { avenue return { chance 1 push } })");
    // The called shot does not exist, so this shot stays current throughout.
    for (int i = 0; i < 50; ++i)
        CheckEvent(TheShotState().CurrentShot->Events, kEvDigit0 + 1, 0, 0);
    EXPECT_EQ(TheShotState().StackPtr, 50);
    EXPECT_EQ(shotsAsked().size(), 50u);
    CheckEvent(TheShotState().CurrentShot->Events, kEvDigit0 + 1, 0,
               0);  // the 51st call does nothing at all
    EXPECT_EQ(TheShotState().StackPtr, 50);
    EXPECT_EQ(shotsAsked().size(), 50u);
    CheckEvent(TheShotState().CurrentShot->Events, kEvDigit0 + 2, 0, 0);  // return
    EXPECT_EQ(TheShotState().StackPtr, 49);
    EXPECT_EQ(shotsAsked().back(), "HERE.SHT");
    TheShotState().StackPtr = 0;
    CheckEvent(TheShotState().CurrentShot->Events, kEvDigit0 + 2, 0, 0);  // an empty stack: nothing
    EXPECT_EQ(shotsAsked().size(), 51u);
    CheckEvent(TheShotState().CurrentShot->Events, kEvDigit0 + 3, 0, 0);  // push and pop: restart
    EXPECT_EQ(shotsAsked().back(), "HERE.SHT");
    EXPECT_EQ(TheShotState().StackPtr, 0);
}

TEST_F(AvenueTest, AScriptChoiceReplacesTheAvenueAndItsPush) {
    run(R"(event digit 1 { avenue goto "PLAIN.SHT" { chance 1 push script { $N = 5 goto "SCRIPTED.SHT" } } }
           event digit 2 { avenue goto "PLAIN.SHT" { chance 1 script { $N = 6 } } })");
    CheckEvent(TheShotState().CurrentShot->Events, kEvDigit0 + 1, 0, 0);
    CheckEvent(TheShotState().CurrentShot->Events, kEvDigit0 + 2, 0, 0);
    EXPECT_EQ(shotsAsked(), (std::vector<std::string>{"SCRIPTED.SHT", "PLAIN.SHT"}));
    EXPECT_EQ(TheShotState().StackPtr, 0);
    EXPECT_EQ(std::string(DeRef("$N")), "6");
}

TEST_F(AvenueTest, EndAvenuesPrintTheDiskMessages) {
    struct Case {
        const char *cd;
        const char *avenue;
        const char *message;
    } cases[] = {
        {"2", "end-of-disk",
         "Disk One Complete.\nInsert Disk Two and type 'DISK2' <Return> to play.\n"},
        {"3", "end-of-game",
         "Disk Two Complete.\nInsert Disk Three and type 'DISK3' <Return> to play.\n"},
        {"1", "end-of-disk",
         "TORVAMIND PROGRAM TERMINATED.\nXRT SYSTEM SHUTDOWN IMMINENT.\nLOGGING OUT ALL "
         "USERS...\nEND.\n"},
        {nullptr, "end-of-game",
         "TORVAMIND PROGRAM TERMINATED.\nXRT SYSTEM SHUTDOWN IMMINENT.\nLOGGING OUT ALL "
         "USERS...\nEND.\n"},
    };
    for (const auto &c : cases) {
        InitScores();
        if (c.cd) Store("CD", c.cd);
        run(std::string("event cancel { avenue ") + c.avenue + " { chance 1 } }");
        vpc::pc().console().clearOutput();
        try {
            CheckEvent(TheShotState().CurrentShot->Events, kEvCancel, 0, 0);
            ADD_FAILURE() << "the program did not end";
        } catch (const vpc::ProgramExit &e) {
            EXPECT_EQ(e.code, 0);
        }
        const std::string &out = vpc::pc().console().output();
        ASSERT_GE(out.size(), std::strlen(c.message));
        EXPECT_EQ(out.substr(out.size() - std::strlen(c.message)), c.message);
    }
}

TEST(HotSpots, EdgeRuleOfThePolygonTest) {
    const Point diamond[] = {{5, 0}, {10, 5}, {5, 10}, {0, 5}};
    const Point square[] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
    const Point one[] = {{3, 3}};
    struct Case {
        const Point *poly;
        int n, x, y, inside;
    } cases[] = {
        {diamond, 4, 5, 5, 0},  // both edges at the vertex (0, 5) count: even
        {diamond, 4, 5, 4, 1},  {diamond, 4, 5, 6, 1},
        {diamond, 4, 11, 5, 0}, {square, 4, 15, 15, 1},
        {square, 4, 15, 10, 0},  // on the top edge: it counts, with both verticals' ends
        {square, 4, 15, 9, 0},  {square, 4, 9, 15, 0},
        {square, 4, 20, 15, 0},                     // on the right edge: both verticals count
        {square, 4, 10, 15, 1}, {one, 1, 3, 3, 0},  // a single point is never inside
        {nullptr, 0, 3, 3, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PtInPoly(c.x, c.y, c.n, c.poly), c.inside) << c.x << "," << c.y;
    EXPECT_EQ(Intersect(4, 10, 10, 10, 20, 10), 0);  // horizontal, left of the edge
    EXPECT_EQ(Intersect(12, 10, 10, 10, 20, 10), 1);
    EXPECT_EQ(Intersect(1, 1, 3, 3, 3, 3), 0);  // a point, not an edge
}

TEST_F(AvenueTest, CheckOverButtonTakesTheFirstHitOfAnyType) {
    run(R"(event cancel { }
           event digit 1 { polygon (0,0) (30,0) (30,30) (0,30) }
           event hotspot { polygon (0,0) (50,0) (50,50) (0,50) }
           event hotspot { polygon (0,0) (50,0) (50,50) (0,50) bounds 0 0 10 10 })");
    EXPECT_EQ(CheckOverButton(5, 5), event(1));
    EXPECT_EQ(CheckOverButton(40, 40), event(2));
    EXPECT_EQ(CheckOverButton(60, 5), nullptr);
}

TEST_F(AvenueTest, TheCompassFindsNeighboursInEightDirections) {
    // Centres: P (10,10); R (40,20): r1 = 3 -> right; DR (30,25): r1 = 1 -> down-right;
    // D (15,40): r2 = 6 -> down.
    auto box = [](int cx, int cy) {
        return "polygon (" + std::to_string(cx - 2) + "," + std::to_string(cy - 2) + ") (" +
               std::to_string(cx + 2) + "," + std::to_string(cy + 2) + ") (" +
               std::to_string(cx - 2) + "," + std::to_string(cy + 2) + ")";
    };
    run("event hotspot { " + box(10, 10) + " } event hotspot { " + box(40, 20) +
        " } event hotspot { " + box(30, 25) + " } event hotspot { " + box(15, 40) +
        " } event cancel { }");
    EventList *p = CalcButtonPaths(TheShotState().CurrentShot->Events);
    EXPECT_EQ(p, event(0));
    EXPECT_EQ(p->JoyCompass[kDirRight], event(1));
    EXPECT_EQ(p->JoyCompass[kDirDownRight], event(2));
    EXPECT_EQ(p->JoyCompass[kDirDown], event(3));
    EXPECT_EQ(p->JoyCompass[kDirUp], nullptr);
    EXPECT_EQ(p->CentreX, 10);

    // Only up-right and down-right neighbours: entry 1 fills "right" first.
    run("event hotspot { " + box(50, 50) + " } event hotspot { " + box(70, 30) +
        " } event hotspot { " + box(70, 70) + " }");
    p = CalcButtonPaths(TheShotState().CurrentShot->Events);
    EXPECT_EQ(p, event(0));
    EXPECT_EQ(p->JoyCompass[kDirRight], event(1));
    EXPECT_EQ(p->JoyCompass[kDirUp], event(1));
    EXPECT_EQ(p->JoyCompass[kDirDown], event(2));

    // Two centres at the same distance from the top-left corner: the earlier wins.
    run("event cancel { } event hotspot { " + box(30, 40) + " } event hotspot { " + box(40, 30) +
        " }");
    EXPECT_EQ(CalcButtonPaths(TheShotState().CurrentShot->Events), event(1));
    run("event cancel { }");
    EXPECT_EQ(CalcButtonPaths(TheShotState().CurrentShot->Events), nullptr);
}

TEST_F(AvenueTest, CursorMovesAlongTheCompassAndFires) {
    run(R"(event hotspot { polygon (0,0) (10,0) (10,10) (0,10) avenue goto "LEFT.SHT" { chance 1 } }
           event hotspot { polygon (40,0) (50,0) (50,10) (40,10) avenue goto "RIGHT.SHT" { chance 1 } })");
    TheShotState().CurrentShot->In.ic_InputType = 6;
    TheShotState().CurrentShot->CurrEvent = CalcButtonPaths(TheShotState().CurrentShot->Events);
    DoCursorMovement(kDirUp);  // no neighbour there
    EXPECT_EQ(TheShotState().CurrentShot->CurrEvent, event(0));
    DoCursorMovement(kDirRight);
    EXPECT_EQ(TheShotState().CurrentShot->CurrEvent, event(1));
    ExecuteCursor();
    EXPECT_EQ(shotsAsked(), std::vector<std::string>{"RIGHT.SHT"});
}

TEST_F(AvenueTest, KeypadSelectFiresTheFirstHotSpot) {
    run(R"(event cancel { avenue goto "NO.SHT" { chance 1 } }
           event hotspot { avenue goto "FIRST.SHT" { chance 1 } }
           event hotspot { avenue goto "SECOND.SHT" { chance 1 } })");
    ExecuteKeypadA();
    EXPECT_EQ(shotsAsked(), std::vector<std::string>{"FIRST.SHT"});
}

}  // namespace
}  // namespace shottest

namespace shottest {
namespace {

// The cursor box's bars as the mode's fill routine receives them.
struct Rect {
    int x, y, w, h, colour, page;
    bool operator==(const Rect &) const = default;
};
std::vector<Rect> filled;

class CursorBoxTest : public RunningShotFixture {
  protected:
    void SetUp() override {
        RunningShotFixture::SetUp();
        saved_ = TheGraphics().HWViews[kMode].action.frect;
        TheGraphics().HWViews[kMode].action.frect = [](int x, int y, int w, int h, int c, int buf) {
            filled.push_back({x, y, w, h, c, buf});
            return 0;
        };
        view_.ViewMode = kMode;
        filled.clear();
    }
    void TearDown() override {
        TheGraphics().HWViews[kMode].action.frect = saved_;
        RunningShotFixture::TearDown();
    }
    static constexpr int kMode = kMaxHWViews - 1;
    int (*saved_)(int, int, int, int, int, int) = nullptr;
};

TEST_F(CursorBoxTest, FramesAndBracketsInBothPages) {
    run("event hotspot { polygon (10,20) (50,20) (50,40) (10,40) }");
    Input &in = TheShotState().CurrentShot->In;
    in.ic_BoxWidth = 3;
    in.ic_CursorCol = 4;
    in.ic_CursorAlt = 15;
    in.ic_InputType = 6;
    DrawCursor(&view_, event(0), 1);
    std::vector<Rect> frame;
    for (Rect r : {Rect{10, 20, 41, 4, 15, 0}, Rect{10, 37, 41, 4, 15, 0},
                   Rect{10, 20, 4, 21, 15, 0}, Rect{47, 20, 4, 21, 15, 0}}) {
        frame.push_back(r);
        r.page = 1;
        frame.push_back(r);
    }
    EXPECT_EQ(filled, frame);

    filled.clear();
    in.ic_InputType = 7;  // brackets: a quarter of each side
    DrawCursor(&view_, event(0), 0);
    ASSERT_EQ(filled.size(), 16u);
    EXPECT_EQ(filled[0],
              (Rect{10, 20, 11, 4, 4, 0}));  // (lx, ly)-(lx + qx, ly + h), erased in colour 4
    EXPECT_EQ(filled[8], (Rect{10, 20, 4, 6, 4, 0}));   // (lx, ly)-(lx + w, ly + qy)
    EXPECT_EQ(filled[14], (Rect{47, 35, 4, 6, 4, 0}));  // (rx - w, ry - qy)-(rx, ry)

    filled.clear();
    in.ic_InputType = 6;
    in.ic_BoxWidth = 100;  // wider than the hot spot: every bar fills it
    DrawCursor(&view_, event(0), 1);
    for (const Rect &r : filled) EXPECT_EQ(r, (Rect{10, 20, 41, 21, 15, r.page}));

    filled.clear();
    in.ic_CursorAlt = 4;  // the same colour for drawing and erasing: no box
    DrawCursor(&view_, event(0), 1);
    in.ic_CursorAlt = 15;
    in.ic_InputType = 2;  // a cursor mode without a box
    DrawCursor(&view_, event(0), 1);
    DrawCursor(&view_, nullptr, 1);
    EXPECT_TRUE(filled.empty());
}

}  // namespace
}  // namespace shottest
