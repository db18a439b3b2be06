// SPDX-License-Identifier: GPL-3.0-or-later
#include <unistd.h>

#include <cstring>

#include "dos_fixture.h"
#include "platform/dos/command.h"
#include "platform/dos/dos_crt.h"
#include "platform/dos/dos_names.h"
#include "platform/host/options.h"

namespace vpc::testing {
namespace {

using Files = DosFixture;

// Exercises DOS file calls by planting host files with put, acting on them through DOS paths, and
// then checking both the returned error code and what is left on the host. The probe used
// throughout opens a path, reads 64-byte pieces until a read fails or brings nothing, and closes
// the handle. An open that fails becomes the text "<missing>", so one string comparison covers
// both contents and absence. Calls reach whichever machine is current, so a test that makes a
// second machine current has to put the fixture's one back. Names without a letter go to C:, the
// current drive.
std::string readAll(const char *path) {
    std::uint16_t h = 0;
    if (dos().open(path, kOpenRead, h)) return "<missing>";
    std::string out;
    char buf[64];
    std::size_t n = 0;
    while (dos().read(h, buf, sizeof buf, n) == 0 && n > 0) out.append(buf, n);
    dos().close(h);
    return out;
}

// The host name is in mixed case while the paths are in upper or lower case, so a match has to
// ignore case. "D:TORVA1" without a slash starts from D:'s current directory, which is still the
// root here, and so finds the same file. The last path is a near miss that must not match.
TEST_F(Files, NamesResolveWithoutRegardToCaseAndEitherSlash) {
    put("d/torva1/Start.sht", "shot");
    struct Case {
        const char *path;
        const char *expect;
    } cases[] = {
        {"D:\\TORVA1\\START.SHT", "shot"},
        {"d:/torva1/start.sht", "shot"},
        {"D:TORVA1\\START.SHT", "shot"},
        {"D:\\TORVA1\\.\\START.SHT", "shot"},
        {"D:\\TORVA1\\..\\TORVA1/START.SHT", "shot"},
        {"D:\\TORVA1\\STARTX.SHT", "<missing>"},
    };
    for (const Case &c : cases) EXPECT_EQ(readAll(c.path), c.expect) << c.path;
}

TEST_F(Files, NamesThatWouldLeaveTheDriveAreRefused) {
    put("secret.txt", "outside");
    put("d/inner/x.txt", "x");
    // The link lies inside D:'s folder but its target does not, so checking the spelling of the
    // path alone would let LINK.TXT through.
    std::filesystem::create_symlink(root_ / "secret.txt", root_ / "d" / "link.txt");
    std::string abs = (root_ / "secret.txt").string();
    const char *refused[] = {"D:\\..\\SECRET.TXT",
                             "D:..\\SECRET.TXT",
                             "D:\\INNER\\..\\..\\SECRET.TXT",
                             "D:\\LINK.TXT",
                             "\\\\host\\share\\x",
                             "NUL",
                             "D:\\con",
                             "D:\\INNER\\aux.txt",
                             "COM1",
                             "lpt2.dat",
                             "D:\\A:B",
                             abs.c_str()};
    // Open and create are both tried on each name, since either one could reach a host file
    // outside the drive or a device name. Device names are refused in any case, with an extension
    // ("lpt2.dat") and below a directory ("INNER\aux.txt").
    for (const char *p : refused) {
        std::uint16_t h = 0;
        EXPECT_NE(dos().open(p, kOpenRead, h), 0) << p;
        EXPECT_NE(dos().create(p, 0, h), 0) << p;
    }
    EXPECT_EQ(get("secret.txt"), "outside");
    std::uint16_t h = 0;
    // Leaving the drive is reported as a plain missing file, while the same attempt through chdir
    // further down gives kPathNotFound.
    EXPECT_EQ(dos().open("D:\\..\\SECRET.TXT", kOpenRead, h), doserr::kFileNotFound);
    // The drive's root has no parent, even through the current directory.
    ASSERT_EQ(dos().chdir("D:\\INNER"), 0);
    // From INNER, one ".." reaches the root and the path comes back down to X.TXT. A second ".."
    // would climb above the root, so the next path is refused even though SECRET.TXT exists there
    // on the host.
    EXPECT_EQ(readAll("D:..\\INNER\\X.TXT"), "x");
    EXPECT_EQ(readAll("D:..\\..\\SECRET.TXT"), "<missing>");
    EXPECT_EQ(dos().chdir("D:..\\.."), doserr::kPathNotFound);
}

TEST_F(Files, CreateWriteSeekAndLength) {
    std::uint16_t h = 0;
    ASSERT_EQ(dos().create("C:\\save.dat", 0, h), 0);
    EXPECT_TRUE(hostExists("c/SAVE.DAT"));  // DOS keeps names in upper case
    std::size_t n = 0;
    ASSERT_EQ(dos().write(h, "0123456789", 10, n), 0);
    EXPECT_EQ(n, 10u);
    std::uint32_t pos = 0, len = 0;
    // The third argument is the origin: 0 counts from the start, 1 from the current position and 2
    // from the end. Going to 40000 only moves the position; the length is still 10 when it is
    // asked for below.
    EXPECT_EQ(dos().seek(h, 40000, 0, pos), 0);
    EXPECT_EQ(pos, 40000u);  // beyond 32767 and beyond the end is fine
    // With 10 bytes in the file, -3 from the end gives 7. Then -8 from the current position would
    // give -1, which is an error and must leave the position at 7.
    EXPECT_EQ(dos().seek(h, -3, 2, pos), 0);
    EXPECT_EQ(pos, 7u);
    EXPECT_EQ(dos().seek(h, -8, 1, pos), doserr::kSeekError);
    char buf[4] = {};
    // Four bytes are asked for but only three remain after position 7, so the call succeeds with a
    // short count. Getting "789" also shows that the failed seek moved nothing.
    ASSERT_EQ(dos().read(h, buf, 4, n), 0);
    EXPECT_EQ(std::string(buf, n), "789");
    EXPECT_EQ(dos().fileLength(h, len), 0);
    EXPECT_EQ(len, 10u);
    EXPECT_EQ(dos().close(h), 0);
    // A handle is dead once closed, so closing it again is an error and not a silent success.
    EXPECT_EQ(dos().close(h), doserr::kInvalidHandle);
    // A file opened for reading refuses writes.
    ASSERT_EQ(dos().open("C:SAVE.DAT", kOpenRead, h), 0);
    EXPECT_EQ(dos().write(h, "x", 1, n), doserr::kAccessDenied);
    dos().close(h);
}

// The same file is opened until the table is full, so the limit counts handles and not distinct
// files. Handles below kFirstFileHandle are not given to files, which is why the expected count is
// the difference of the two constants.
TEST_F(Files, HandleTableRunsOut) {
    put("c/a.txt", "a");
    std::vector<std::uint16_t> open;
    std::uint16_t h = 0, e = 0;
    while ((e = dos().open("A.TXT", kOpenRead, h)) == 0) open.push_back(h);
    EXPECT_EQ(e, doserr::kTooManyOpenFiles);
    EXPECT_EQ(open.size(), static_cast<std::size_t>(kMaxHandles - kFirstFileHandle));
    for (auto x : open) dos().close(x);
    EXPECT_EQ(dos().openHandles(), 0);
}

// The steps build on each other: GAME has to exist before it can be made current, and it can be
// removed only after its file is deleted and the current directory has moved away.
TEST_F(Files, DirectoriesRenameAndDelete) {
    EXPECT_EQ(dos().mkdir("C:\\GAME"), 0);
    EXPECT_EQ(dos().mkdir("C:\\GAME"), doserr::kAccessDenied);
    EXPECT_EQ(dos().mkdir("C:\\NONE\\SUB"), doserr::kPathNotFound);
    ASSERT_EQ(dos().chdir("c:\\game"), 0);
    std::string cwd;
    dos().currentDirectory('C', cwd);
    // The current directory is reported without drive letter or leading backslash, and in upper
    // case although chdir was given "c:\game".
    EXPECT_EQ(cwd, "GAME");
    std::uint16_t h = 0;
    ASSERT_EQ(dos().create("NEW.TXT", 0, h), 0);
    dos().close(h);
    EXPECT_TRUE(hostExists("c/GAME/NEW.TXT"));
    EXPECT_EQ(dos().rmdir("C:\\GAME"), doserr::kRemoveCurrentDir);
    EXPECT_EQ(dos().rename("NEW.TXT", "OLD.TXT"), 0);
    // D: is also read-only by default, yet the result is kNotSameDevice, so the difference in
    // drives takes precedence over the refused write.
    EXPECT_EQ(dos().rename("OLD.TXT", "D:\\OLD.TXT"), doserr::kNotSameDevice);
    EXPECT_EQ(dos().remove("OLD.TXT"), 0);
    EXPECT_EQ(dos().remove("OLD.TXT"), doserr::kFileNotFound);
    ASSERT_EQ(dos().chdir("\\"), 0);
    EXPECT_EQ(dos().rmdir("GAME"), 0);
    EXPECT_FALSE(hostExists("c/GAME"));
    EXPECT_EQ(dos().setCurrentDrive('Q'), doserr::kInvalidDrive);
    // The major version is in the low byte and the minor in the high byte: 6 is 0x06 and 22 is
    // 0x16, giving 0x1606.
    EXPECT_EQ(dos().version(), 0x1606);  // DOS 6.22: 5638
}

TEST_F(Files, FindListsEightThreeNamesAndTheVolumeLabel) {
    put("d/b.sht", "bb");
    put("d/A.SHT", "a");
    put("d/readme.txt", "r");
    put("d/a-very-long-name.sht", "long");
    std::filesystem::create_directories(root_ / "d" / "sub");
    FindRecord r;
    std::vector<std::string> names;
    // With attribute 0 only plain files are listed. The results come sorted and in upper case
    // whatever the host spelling, and a-very-long-name.sht is left out because it does not fit
    // eight plus three characters.
    for (std::uint16_t e = dos().findFirst("D:\\*.SHT", 0, r); e == 0; e = dos().findNext(r))
        names.push_back(r.name);
    EXPECT_EQ(names, (std::vector<std::string>{"A.SHT", "B.SHT"}));
    names.clear();
    // kAttrDirectory adds directories to the plain files rather than listing directories alone, so
    // SUB appears after the three files.
    for (std::uint16_t e = dos().findFirst("D:*.*", kAttrDirectory, r); e == 0;
         e = dos().findNext(r))
        names.push_back(r.name);
    EXPECT_EQ(names, (std::vector<std::string>{"A.SHT", "B.SHT", "README.TXT", "SUB"}));
    // A search for the volume label gives the label as its single record, so the following
    // findNext already reports the end.
    ASSERT_EQ(dos().findFirst("D:*.*", kAttrVolume, r), 0);
    EXPECT_STREQ(r.name, "TORVA1");
    EXPECT_EQ(r.attrib, kAttrVolume);
    EXPECT_EQ(dos().findNext(r), doserr::kNoMoreFiles);
    // README.TXT has six characters before the dot and "?" stands for at most one. A first search
    // that matches nothing gives the same kNoMoreFiles as one that has run out.
    EXPECT_EQ(dos().findFirst("D:\\?.TXT", 0, r), doserr::kNoMoreFiles);
    EXPECT_NE(dos().findFirst("Q:*.*", kAttrVolume, r), 0);  // a drive that is not there
    // Labels longer than eight characters show with a dot, as DOS shows them.
    dos().mount('E', {root_ / "d"}, "TORVANEXCD1");
    ASSERT_EQ(dos().findFirst("E:*.*", kAttrVolume, r), 0);
    // The label has 11 characters, so it is shown as the first eight, a dot and the remaining
    // three: TORVANEX.CD1.
    EXPECT_STREQ(r.name, "TORVANEX.CD1");
    dos().mount('F', {root_ / "d"}, "");
    // An empty label counts as no label at all, so the search finds nothing although the drive
    // itself is mounted.
    EXPECT_EQ(dos().findFirst("F:*.*", kAttrVolume, r), doserr::kNoMoreFiles);
}

// The less obvious rules are that "*.*" also matches a name without a dot, that "?" may match
// nothing at the end of a part (SHOT?.SHT takes SHOT.SHT), and that "*." takes only names without
// an extension.
TEST(DosNames, Patterns) {
    struct Case {
        const char *pattern, *name;
        bool match;
    } cases[] = {{"*.*", "ANY", true},
                 {"*.SHT", "a.sht", true},
                 {"*.SHT", "A.SH", false},
                 {"SHOT?.SHT", "SHOT.SHT", true},
                 {"SHOT?.SHT", "SHOT12.SHT", false},
                 {"A*.T*", "ABC.TXT", true},
                 {"*.", "README", true},
                 {"*.", "README.TXT", false}};
    for (const Case &c : cases)
        EXPECT_EQ(matchesPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

}  // namespace
}  // namespace vpc::testing

namespace vpc::testing {
namespace {

TEST_F(Files, DrivesFromTheHostOptions) {
    std::filesystem::create_directories(root_ / "A very long disc name");
    char arg0[] = "qvxplay";
    // This covers a lower-case drive letter and a trailing slash on the folder. The label still
    // comes out as "D", the folder's own name in upper case.
    std::string d1 = "--drive=e:" + (root_ / "d").string() + "/";
    std::string d2 = "--drive=F:" + (root_ / "A very long disc name").string();
    // A comma separates the folders of a disc set, and the text after "@" is the label for the
    // drive. In the next option nothing follows "@", which asks for an empty label instead of one
    // taken from the folder name.
    std::string d3 = "--drive=G:" + (root_ / "d").string() + "," + (root_ / "c").string() + "@DISC";
    std::string d4 = "--drive=H:" + (root_ / "d").string() + "@";
    char *argv[] = {arg0, d1.data(), d2.data(), d3.data(), d4.data()};
    ParsedCommandLine cl = parseHostOptions(5, argv);
    ASSERT_TRUE(cl.error.empty()) << cl.error;
    std::string err;
    ASSERT_TRUE(setUpDrives(*machine_, cl.options, err)) << err;
    EXPECT_EQ(dos().volumeLabel('E'), "D");
    EXPECT_EQ(dos().volumeLabel('F'), "A VERY LONG");  // cut to 11 characters
    EXPECT_EQ(dos().volumeLabel('G'), "DISC");
    EXPECT_EQ(dos().volumeLabel('H'), "");
    // The options name no C:, so setUpDrives gives it the process's current folder in place of the
    // fixture's c folder.
    EXPECT_EQ(dos().driveFolder('C'), std::filesystem::current_path());  // C: is the current folder
    EXPECT_EQ(dos().currentDrive(), 'C');
    EXPECT_FALSE(dos().mounted('Q'));
    // This writes to the second folder of G:'s set, not to the present C:. Discs are numbered from
    // 0, so changeDisc with 1 picks this folder and 2 is past the end of the set.
    put("c/SECOND.TXT", "2");
    EXPECT_TRUE(dos().changeDisc('G', 1));
    EXPECT_EQ(readAll("G:\\SECOND.TXT"), "2");
    EXPECT_FALSE(dos().changeDisc('G', 2));
}

}  // namespace
}  // namespace vpc::testing

namespace vpc::testing {
namespace {

// D: is the machine's CD-ROM drive: every change to it is refused as DOS
// refuses it on a CD-ROM, and nothing on the host changes.
TEST_F(Files, TheCdRomDriveIsReadOnly) {
    put("d/TITLE1.LBM", "picture");
    put("d/SUB/KEEP.TXT", "keep");
    std::uint16_t h = 0;
    // The calls run while the array is being filled, in the order written, so every change has
    // been attempted before the first result is checked.
    struct Case {
        const char *what;
        std::uint16_t error;
    } cases[] = {
        {"create", dos().create("D:\\TITLE1.LBM", 0, h)},
        {"create new", dos().createNew("D:\\NEW.TXT", h)},
        {"open to write", dos().open("D:\\TITLE1.LBM", kOpenWrite, h)},
        {"open to read and write", dos().open("D:\\TITLE1.LBM", kOpenReadWrite, h)},
        {"delete", dos().remove("D:\\TITLE1.LBM")},
        {"rename", dos().rename("D:\\TITLE1.LBM", "D:\\OTHER.LBM")},
        {"replace", dos().replace("D:\\SUB\\KEEP.TXT", "D:\\TITLE1.LBM")},
        {"make a directory", dos().mkdir("D:\\NEWDIR")},
        {"remove a directory", dos().rmdir("D:\\SUB")},
    };
    for (const Case &c : cases) EXPECT_EQ(c.error, doserr::kAccessDenied) << c.what;
    // The refused creates and opens must not leave a handle taken in the table.
    EXPECT_EQ(dos().openHandles(), 0);
    EXPECT_EQ(dosFopenReplacing("D:\\TITLE1.LBM", "wb"), nullptr);
    EXPECT_EQ(dosFopen("D:\\LOG.TXT", "a"), nullptr);
    EXPECT_EQ(get("d/TITLE1.LBM"), "picture");
    // Only TITLE1.LBM and SUB may remain. The count would reveal any stray NEW.TXT, NEWDIR,
    // OTHER.LBM or LOG.TXT that a refused call had still made.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_ / "d"), {}), 2);
    // Reading, looking and changing directory still work.
    EXPECT_EQ(readAll("D:\\TITLE1.LBM"), "picture");
    std::uint8_t attrib = 0;
    ASSERT_EQ(dos().attributes("D:\\TITLE1.LBM", attrib), 0);
    EXPECT_TRUE(attrib & kAttrReadOnly);
    EXPECT_EQ(dos().chdir("D:\\SUB"), 0);
    // The same drive made writable takes changes; C: made read-only refuses them.
    dos().setReadOnly('D', false);
    EXPECT_EQ(dos().remove("D:\\TITLE1.LBM"), 0);
    dos().setReadOnly('C', true);
    EXPECT_EQ(dos().create("C:\\A.TXT", 0, h), doserr::kAccessDenied);
    EXPECT_FALSE(hostExists("c/A.TXT"));
}

TEST_F(Files, ReadOnlyDefaultsAndTheDriveOption) {
    char arg0[] = "qvxplay";
    const std::string d = (root_ / "d").string(), c = (root_ / "c").string();
    std::vector<std::string> args = {
        "--drive=C:" + c,                    // a hard disk: writable
        "--drive=D:" + d + "@TORVA1",        // the CD-ROM drive: read-only
        "--drive=E:" + d + "," + c,          // a disc set: read-only
        "--drive=F:" + d + ":ro",            // made read-only
        "--drive=G:" + d + "," + c + ":rw",  // a disc set made writable
        "--drive=H:" + d + "@LABEL:ro",      // label, then the access
        "--drive=I:" + d + ":rw@LABEL",      // access, then the label
    };
    std::vector<char *> argv = {arg0};
    // The pointers refer to the strings' own buffers, so args must not grow or change once this
    // loop has run.
    for (auto &a : args) argv.push_back(a.data());
    ParsedCommandLine cl = parseHostOptions(static_cast<int>(argv.size()), argv.data());
    ASSERT_TRUE(cl.error.empty()) << cl.error;
    std::string err;
    ASSERT_TRUE(setUpDrives(*machine_, cl.options, err)) << err;
    const std::pair<char, bool> expect[] = {{'C', false}, {'D', true}, {'E', true}, {'F', true},
                                            {'G', false}, {'H', true}, {'I', false}};
    for (auto [letter, ro] : expect) EXPECT_EQ(dos().readOnly(letter), ro) << letter;
    EXPECT_EQ(dos().volumeLabel('H'), "LABEL");
    EXPECT_EQ(dos().volumeLabel('I'), "LABEL");
    // The ":ro" ending is taken off before the folder is stored.
    EXPECT_EQ(dos().driveFolder('F'), std::filesystem::path(d));
    // A profile with its CD-ROM drive at R: leaves D: writable.
    MachineProfile p;
    // The read-only default follows the CD-ROM letter of the profile, not the letter D itself, so
    // the same folder is writable at D: and read-only at R: here.
    p.cdromFirst = 'R';
    HeadlessHost host;
    Machine other(host, p);
    setCurrentMachine(&other);
    dos().mount('D', {root_ / "d"}, "");
    dos().mount('R', {root_ / "d"}, "");
    EXPECT_FALSE(dos().readOnly('D'));
    EXPECT_TRUE(dos().readOnly('R'));
    // The second machine is destroyed at the end of this test, so the fixture's machine is made
    // current again first and dos() is not left referring to a dead one.
    setCurrentMachine(machine_.get());
}

}  // namespace
}  // namespace vpc::testing

namespace vpc::testing {
namespace {

// Names are made as DOS makes them, so what a program creates it can find,
// list and delete by the name it used.
TEST_F(Files, NamesAreMadeAsDosMakesThem) {
    // Trailing dots and blanks are dropped, then each part is cut to size: LONGFILENAME.TEXT keeps
    // eight and three characters and becomes LONGFILE.TEX. A second dot inside the name, an empty
    // first part, "+" or ";" is refused instead of mended, and "NUL." is still the device once its
    // dot is gone.
    struct Case {
        const char *given;
        const char *host;  // the host file made, or nullptr when refused
    } cases[] = {
        {"FOO.", "FOO"},        {"BAR .", "BAR"},
        {"BLANK ", "BLANK"},    {"LONGFILENAME.TEXT", "LONGFILE.TEX"},
        {"short.t", "SHORT.T"}, {"A.B.C", nullptr},
        {".TXT", nullptr},      {"...", nullptr},
        {"A+B.TXT", nullptr},   {"A;B", nullptr},
        {"NUL.", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given);
        std::uint16_t h = 0;
        const std::uint16_t e = dos().create(std::string("C:\\") + c.given, 0, h);
        if (!c.host) {
            EXPECT_NE(e, 0);
            continue;
        }
        ASSERT_EQ(e, 0);
        std::size_t done = 0;
        dos().write(h, "x", 1, done);
        dos().close(h);
        EXPECT_TRUE(hostExists(std::string("c/") + c.host));
        // The name as given must lead back to the shortened file, while the search below uses the
        // name as it was stored.
        EXPECT_EQ(readAll((std::string("C:\\") + c.given).c_str()), "x");
        FindRecord r;
        ASSERT_EQ(dos().findFirst(std::string("C:\\") + c.host, 0, r), 0);
        EXPECT_STREQ(r.name, c.host);
        EXPECT_EQ(dos().remove(std::string("C:\\") + c.given), 0);
        EXPECT_FALSE(hostExists(std::string("c/") + c.host));
    }
    // An empty folder shows that the refused names left nothing behind and that each accepted file
    // was deleted.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_ / "c"), {}), 0);
    EXPECT_EQ(dos().mkdir("C:\\LONGDIRECTORY"), 0);
    EXPECT_TRUE(hostExists("c/LONGDIRE"));
    EXPECT_EQ(dos().chdir("C:\\LONGDIRECTORY."), 0);
    // The interpreter's commands follow the same rules.
    machine_->console().clearOutput();
    runCommand("ECHO a >FOO.");
    runCommand("ECHO b >LONGFILENAME.TEXT");
    runCommand("ECHO c >A.B.C");
    // The output was cleared beforehand and the first two commands send their text to files, so
    // the single message can only come from A.B.C.
    EXPECT_EQ(machine_->console().output(), "File creation error\r\n");
    EXPECT_EQ(get("c/LONGDIRE/FOO"), "a\r\n");
    EXPECT_EQ(get("c/LONGDIRE/LONGFILE.TEX"), "b\r\n");
    runCommand("TYPE FOO");
    // The earlier error message is still in the output, so the typed text is searched for and not
    // compared with the whole.
    EXPECT_NE(machine_->console().output().find("a\r\n"), std::string::npos);
    runCommand("DEL *.*");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_ / "c" / "LONGDIRE"), {}), 0);
    // A host file with a longer name is still found by that name.
    put("c/LongHostName.anim", "long");
    // The full long name is matched against the host folder without regard to case, rather than
    // being cut to LONGHOST.ANI first.
    EXPECT_EQ(readAll("C:\\LONGHOSTNAME.ANIM"), "long");
}

}  // namespace
}  // namespace vpc::testing
