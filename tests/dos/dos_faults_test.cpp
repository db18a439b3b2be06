// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>

#include <cstring>

#include "dos_fixture.h"
#include "platform/dos/dos_crt.h"
#include "platform/host/runner.h"
#include "platform/machine/exit.h"
#include "platform/machine/memory_arena.h"

namespace vpc::testing {
namespace {

using Faults = DosFixture;

TEST_F(Faults, ReadFaultsAreRetriedAsTheHandlerSays) {
    put("d/data.bin", "payload");
    int calls = 0;
    std::uint16_t seenErr = 0xFFFF, seenAx = 0;
    dos().setCriticalHandler(
        [&](std::uint16_t err, std::uint16_t ax, std::uint16_t, std::uint16_t) {
            ++calls;
            seenErr = err;
            seenAx = ax;
            return CriticalAction::Retry;
        });
    std::uint16_t h = 0;
    ASSERT_EQ(dos().open("D:DATA.BIN", kOpenRead, h), 0);
    dos().injectReadFaults('D', 3);
    char buf[16];
    std::size_t n = 0;
    ASSERT_EQ(dos().read(h, buf, sizeof buf, n), 0);
    EXPECT_EQ(std::string(buf, n), "payload");
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(seenErr, criterr::kReadFault);
    EXPECT_EQ(seenAx & 0x80FF, 3);  // a disk error on drive 3 (D:)

    // "Fail" hands the error back to the caller.
    dos().setCriticalHandler([](auto...) { return CriticalAction::Fail; });
    dos().injectReadFaults('D', 1);
    std::uint32_t pos = 0;
    dos().seek(h, 0, 0, pos);
    EXPECT_EQ(dos().read(h, buf, sizeof buf, n), doserr::kReadFault);
    EXPECT_EQ(dos().read(h, buf, sizeof buf, n), 0);
    EXPECT_EQ(n, 7u);
}

TEST_F(Faults, AMissingFolderOrAnEmptiedDriveIsNotReady) {
    std::vector<std::uint16_t> codes;
    dos().setCriticalHandler([&](std::uint16_t err, std::uint16_t, std::uint16_t, std::uint16_t) {
        codes.push_back(err);
        return codes.size() < 3 ? CriticalAction::Retry : CriticalAction::Fail;
    });
    dos().mount('E', {root_ / "no-such-folder"}, "GONE");
    FindRecord r;
    EXPECT_EQ(dos().findFirst("E:*.*", kAttrVolume, r), doserr::kDriveNotReady);
    EXPECT_EQ(codes, (std::vector<std::uint16_t>{2, 2, 2}));

    put("d/x.txt", "x");
    std::uint16_t h = 0;
    ASSERT_EQ(dos().open("D:X.TXT", kOpenRead, h), 0);
    dos().setDriveReady('D', false);
    codes.clear();
    char c;
    std::size_t n = 0;
    EXPECT_EQ(dos().read(h, &c, 1, n), doserr::kDriveNotReady);
    dos().setDriveReady('D', true);
    EXPECT_EQ(dos().read(h, &c, 1, n), 0);
    EXPECT_EQ(c, 'x');
}

TEST_F(Faults, AbortEndsTheProgramEvenInsideAStreamRead) {
    put("d/cfg.txt", "one line\r\n");
    int code = runOnMachine(*machine_, {"prog"}, [](int, char **) {
        dos().setCriticalHandler([](auto...) {
            conWrite("handler ran\n");
            return CriticalAction::Abort;
        });
        std::FILE *f = dosFopen("D:CFG.TXT", "r");
        if (!f) return 5;
        dos().injectReadFaults('D', 1);
        char line[32];
        dosFgets(line, sizeof line, f);
        conWrite("not reached\n");
        return 6;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(machine_->console().output(), "handler ran\n");
}

TEST_F(Faults, AFullDiskGivesShortWritesAndAReplacingStreamKeepsTheOldFile) {
    put("c/torva.cfg", "old contents");
    dos().setFreeSpace('C', 5);
    std::FILE *f = dosFopenReplacing("TORVA.CFG", "w");
    ASSERT_NE(f, nullptr);
    dosFprintf(f, "%s", "a much longer new text than five bytes");
    EXPECT_EQ(dosFclose(f), EOF);
    EXPECT_EQ(get("c/torva.cfg"), "old contents");
    EXPECT_FALSE(hostExists("c/TORVA.CF$"));

    dos().setFreeSpace('C', std::nullopt);
    f = dosFopenReplacing("TORVA.CFG", "w");
    ASSERT_NE(f, nullptr);
    dosFprintf(f, "\nline\nend");
    EXPECT_EQ(dosFclose(f), 0);
    EXPECT_EQ(get("c/torva.cfg"), "\r\nline\r\nend");  // text mode: LF becomes CR LF
}

TEST_F(Faults, AReplacingStreamNeverWritesThroughWhatIsAtItsTemporaryName) {
    // A link at the temporary name to another file of the drive, and a
    // temporary left by a run that was killed.
    put("c/victim.txt", "keep me");
    std::filesystem::create_symlink(root_ / "c/victim.txt", root_ / "c/DISK1.BA$");
    put("c/TORVA.CF$", "half a file from before");
    for (const char *name : {"DISK1.BAT", "TORVA.CFG"}) {
        SCOPED_TRACE(name);
        std::FILE *f = dosFopenReplacing(name, "wb");
        ASSERT_NE(f, nullptr);
        dosFputs("new", f);
        EXPECT_EQ(dosFclose(f), 0);
    }
    EXPECT_EQ(get("c/victim.txt"), "keep me");
    EXPECT_EQ(get("c/DISK1.BAT"), "new");
    EXPECT_EQ(get("c/TORVA.CFG"), "new");
    EXPECT_FALSE(hostExists("c/DISK1.BA$"));
    EXPECT_FALSE(hostExists("c/TORVA.CF$"));
}

TEST_F(Faults, TextModeReadsCrLfAsLfAndStopsAtCtrlZ) {
    // Long enough that a CR LF pair falls across the stream's buffer refills.
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "ab\r\n";
    text += "tail\x1Aignored";
    put("c/t.txt", text);
    std::FILE *f = dosFopen("T.TXT", "rt");
    ASSERT_NE(f, nullptr);
    std::string got;
    char buf[100];
    std::size_t n;
    while ((n = dosFread(buf, 1, sizeof buf, f)) > 0) got.append(buf, n);
    dosFclose(f);
    std::string want;
    for (int i = 0; i < 3000; ++i) want += "ab\n";
    want += "tail";
    EXPECT_EQ(got, want);

    f = dosFopen("T.TXT", "rb");
    ASSERT_NE(f, nullptr);
    n = dosFread(buf, 1, 4, f);
    EXPECT_EQ(std::string(buf, n), "ab\r\n");
    dosFclose(f);
    EXPECT_EQ(dosFopen("MISSING.TXT", "r"), nullptr);
    EXPECT_EQ(dosLastError(), doserr::kFileNotFound);
}

TEST_F(Faults, HandleLevelCallsAppendAndCreate) {
    int fd = dosOpen("LOG.TXT", O_WRONLY | O_APPEND | O_CREAT);
    ASSERT_GE(fd, 0);
    dosWrite(fd, "one\n\r", 5);
    dosClose(fd);
    fd = dosOpen("LOG.TXT", O_WRONLY | O_APPEND | O_CREAT);
    dosWrite(fd, "two\n\r", 5);
    EXPECT_EQ(dosFileLength(fd), 10);
    dosClose(fd);
    EXPECT_EQ(get("c/LOG.TXT"), "one\n\rtwo\n\r");
    EXPECT_EQ(dosOpen("LOG.TXT", O_WRONLY | O_CREAT | O_EXCL), -1);
    EXPECT_EQ(dosLastError(), doserr::kFileExists);
}

}  // namespace
}  // namespace vpc::testing

namespace vpc::testing {
namespace {

TEST_F(Faults, AStreamLeftOpenOutlivesItsMachine) {
    // A program that ends in the middle of writing leaves its stream open;
    // left to the C library it would be flushed at process exit, after the
    // machine is gone.
    std::FILE *f = dosFopen("LEFT.TXT", "w");
    ASSERT_NE(f, nullptr);
    dosFprintf(f, "buffered");
    setCurrentMachine(nullptr);
    machine_.reset();  // closes it without reaching the machine that is gone
    EXPECT_EQ(get("c/LEFT.TXT"), "");
}

}  // namespace
}  // namespace vpc::testing

namespace vpc::testing {
namespace {

// A read into emulated memory is checked against the block it lands in, and a
// write from it against the end of memory: no count reaches past them.
TEST_F(Faults, ReadsIntoMemoryStayInsideTheirBlock) {
    put("c/big.bin", std::string(4096, 'x'));
    MemoryArena &mem = machine_->memory();
    EXPECT_EQ(mem.allocate(0).error, doserr::kNotEnoughMemory);  // no block of nothing
    const auto a = mem.allocate(2);                              // 32 bytes
    const auto b = mem.allocate(2);
    ASSERT_EQ(a.error, 0);
    ASSERT_EQ(b.error, 0);
    std::memset(mem.at(b.segment), 0x55, 32);
    EXPECT_EQ(mem.room(mem.at(a.segment)), 32u);
    EXPECT_EQ(mem.room(mem.at(a.segment) + 30), 2u);
    int local = 0;
    EXPECT_FALSE(mem.room(&local).has_value());
    std::uint16_t h = 0;
    ASSERT_EQ(dos().open("C:\\BIG.BIN", kOpenRead, h), 0);
    std::size_t done = 0;
    EXPECT_EQ(dos().read(h, mem.at(a.segment), 33, done), doserr::kArenaDamaged);
    EXPECT_EQ(dos().read(h, mem.at(a.segment) + 16, 0xFFFFFFFFu, done), doserr::kArenaDamaged);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(mem.at(b.segment)[0], 0x55);  // the next block is untouched
    EXPECT_EQ(dos().read(h, mem.at(a.segment), 32, done), 0);
    EXPECT_EQ(done, 32u);
    dos().close(h);
    // A write whose bytes would come from past the end of memory is refused.
    ASSERT_EQ(dos().create("C:\\OUT.BIN", 0, h), 0);
    EXPECT_EQ(dos().write(h, mem.linear(0xFFFF0), 0x20000, done), doserr::kArenaDamaged);
    EXPECT_EQ(done, 0u);
    dos().close(h);
}

}  // namespace
}  // namespace vpc::testing
