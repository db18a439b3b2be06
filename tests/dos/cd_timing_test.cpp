// SPDX-License-Identifier: GPL-3.0-or-later
// Reads from a CD-ROM drive cost virtual time at the profile's speed, with a
// seek wherever a read does not go on from the drive's last one.
#include "platform/dos/cd_timing.h"

#include <string>

#include "dos_fixture.h"
#include "platform/dos/dos_crt.h"

namespace vpc::testing {
namespace {

constexpr Nanos kPerKB150 = kNanosPerSecond / 150;  // one KB at 150 KB/s, to the nanosecond

TEST(CdTiming, BytesAtTheRateAndASeekForEveryNewPosition) {
    CdHead head;
    struct Step {
        const char *what;
        std::uint64_t file;
        std::int64_t offset;
        std::size_t bytes;
        bool seek;
    };
    for (const Step &s :
         {Step{"the first read seeks", 1, 0, 8192, true}, Step{"reading on", 1, 8192, 8192, false},
          Step{"a jump back", 1, 0, 1024, true}, Step{"another file", 2, 1024, 1024, true},
          Step{"on in that file", 2, 2048, 4096, false},
          Step{"nothing read, at the head", 2, 6144, 0, false}}) {
        const Nanos want =
            (static_cast<Nanos>(s.bytes + (s.seek ? kCdSeekBytes : 0)) * kNanosPerSecond +
             150 * 1024 - 1) /
            (150 * 1024);
        EXPECT_EQ(cdReadCost(head, s.file, s.offset, s.bytes, 150), want) << s.what;
    }
    EXPECT_EQ(cdReadCost(head, 3, 0, 65536, 0), 0) << "speed 0: no cost";
    EXPECT_NEAR(static_cast<double>(cdReadCost(head, 3, 65536, 150 * 1024, 150)),
                static_cast<double>(kNanosPerSecond), 1.0);
    EXPECT_NEAR(static_cast<double>(cdReadCost(head, 3, 0, 1024, 150) - kPerKB150),
                static_cast<double>(kCdSeekBytes / 1024 * kPerKB150), 16.0);
}

class SlowDrive : public DosFixture {
  protected:
    MachineProfile profile() override {
        MachineProfile p;
        p.cdromKBps = 150;
        return p;
    }
};

TEST_F(SlowDrive, OnlyTheCdRomDriveCostsTimeThroughHandlesAndStreams) {
    const std::string block(30 * 1024, 'x');
    put("c/F.BIN", block);
    put("d/F.BIN", block);
    char buffer[30 * 1024];
    for (char letter : {'C', 'D'}) {
        const std::string name = std::string(1, letter) + ":\\F.BIN";
        const Nanos start = machine_->now();
        const int h = dosOpen(name.c_str(), 0);
        ASSERT_GE(h, 0);
        EXPECT_EQ(dosRead(h, buffer, 15 * 1024), 15 * 1024);
        EXPECT_EQ(dosRead(h, buffer, 15 * 1024), 15 * 1024);
        dosClose(h);
        std::FILE *f = dosFopen(name.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(dosFread(buffer, 1, sizeof buffer, f), sizeof buffer);
        dosFclose(f);
        const Nanos spent = machine_->now() - start;
        if (letter == 'C') {
            EXPECT_EQ(spent, 0);
        } else {
            // 30 KB twice and two seeks of 16 KB: 92 KB at 150 KB/s.
            EXPECT_NEAR(static_cast<double>(spent), 92.0 * kPerKB150, 2e6) << spent;
        }
    }
}

}  // namespace
}  // namespace vpc::testing
