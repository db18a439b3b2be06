// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/soundkit/midi/bnk.h"

#include <gtest/gtest.h>

#include "midi_fixture.h"

namespace {

TEST(Bnk, TextSourceBankAndDumpRoundTrip) {
    const char *src =
        "[LEAD]\nmod = ksl 1 mult 3 fb 5 ar 14 dr 2 sl 3 rr 6 tl 20 eg 1 ksr 1 am 1 vib 1 fm 0 "
        "wave 2\n"
        "car = mult 1 tl 0 wave 1\n[KICK]\nvoice = 31\nmode = 1\ncar = ar 15\n[EMPTY]\nunused\n";
    vpc::BnkBank bank;
    std::string err;
    ASSERT_TRUE(qvxtool::parseBnkText(src, bank, err)) << err;
    auto bytes = vpc::writeBnk(bank);
    EXPECT_EQ(bytes.size(), vpc::kBnkHeaderBytes + 3 * (vpc::kBnkNameBytes + vpc::kBnkDataBytes));
    EXPECT_EQ(vpc::bnkSizeFromHeader(bytes), bytes.size());
    vpc::BnkBank back;
    ASSERT_TRUE(vpc::parseBnk(bytes, back, err)) << err;
    EXPECT_EQ(back.instruments, bank.instruments);
    EXPECT_EQ(back.instruments[0].mod.fm, 0);
    EXPECT_EQ(back.instruments[0].modWave, 2);
    EXPECT_EQ(back.instruments[1].voice, 31);
    EXPECT_FALSE(back.instruments[2].used);
    vpc::BnkBank again;
    ASSERT_TRUE(qvxtool::parseBnkText(qvxtool::bnkToText(back), again, err)) << err;
    EXPECT_EQ(again.instruments, bank.instruments);
}

TEST(Bnk, SourceErrorsNameTheLine) {
    struct Case {
        const char *src, *message;
    };
    const Case cases[] = {
        {"mod = ar 1\n", "line 1: expected an instrument name"},
        {"[TOOLONGNAME]\n", "line 1: instrument names have 1 to 8"},
        {"[A]\nmod = ar 16\n", "line 2: ar must be 0..15"},
        {"[A]\n\ncar = xyz 1\n", "line 3: unknown operator field 'xyz'"},
        {"[A]\nmod = tl\n", "line 2: 'tl' has no value"},
        {"[A]\ncolour = 3\n", "line 2: unknown key"},
        {"# nothing\n", "the bank has no instruments"},
    };
    for (const auto &c : cases) {
        vpc::BnkBank bank;
        std::string err;
        EXPECT_FALSE(qvxtool::parseBnkText(c.src, bank, err)) << c.src;
        EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
    }
}

TEST(Bnk, InvalidBanksAreRefusedWithAClearMessage) {
    auto good = midi_test::bankFromText("[A]\ncar = tl 0\n[B]\ncar = tl 1\n");
    struct Case {
        const char *what;
        std::vector<std::uint8_t> data;
        const char *message;
    };
    auto tweak = [&](std::size_t at, std::uint8_t v) {
        auto b = good;
        b[at] = v;
        return b;
    };
    std::vector<Case> cases = {
        {"short", {good.begin(), good.begin() + 20}, "too short"},
        {"signature", tweak(2, 'X'), "not an AdLib instrument bank"},
        {"names past end", tweak(10, 50), "name list"},
        {"data offset past end", tweak(18, 0x10), "instrument data starts outside"},
        {"index past data", tweak(28 + 12, 9), "points past the end"},
        {"truncated data", {good.begin(), good.end() - 1}, "points past the end"},
    };
    for (const auto &c : cases) {
        vpc::BnkBank bank;
        std::string err;
        EXPECT_FALSE(vpc::parseBnk(c.data, bank, err)) << c.what;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
    }
}

TEST(Bnk, DefaultBanksHoldEveryProgramAndTheGeneralMidiDrums) {
    vpc::BnkBank melodic, drums;
    std::string err;
    ASSERT_TRUE(vpc::parseBnk(midi_test::defaultBank("melodic"), melodic, err)) << err;
    ASSERT_TRUE(vpc::parseBnk(midi_test::defaultBank("drum"), drums, err)) << err;
    ASSERT_EQ(melodic.instruments.size(), 128u);
    ASSERT_EQ(drums.instruments.size(), 128u);
    for (const auto &i : melodic.instruments) EXPECT_TRUE(i.used) << i.name;
    for (int n = 35; n <= 81; ++n) EXPECT_TRUE(drums.instruments[n].used) << n;
    EXPECT_FALSE(drums.instruments[0].used);
}

}  // namespace
