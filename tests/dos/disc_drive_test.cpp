// SPDX-License-Identifier: GPL-3.0-or-later
// The DOS layer over a CD-ROM drive, the same for a folder, an ISO 9660
// image and a .bin/.cue pair: opening, reading, seeking, finding files, the
// volume label, missing files, writes, and images that are cut short or lie.
#include <sys/stat.h>

#include <cstring>
#include <functional>

#include "disc_drive_fixture.h"
#include "platform/host/options.h"

namespace vpc::testing {
namespace {

std::string readFile(const std::string &path, std::uint16_t *error = nullptr) {
    std::uint16_t h = 0;
    std::uint16_t e = dos().open(path, kOpenRead, h);
    if (error) *error = e;
    if (e) return {};
    std::string out;
    char buf[3000];  // not a multiple of a sector
    std::size_t n = 0;
    while ((e = dos().read(h, buf, sizeof buf, n)) == 0 && n > 0) out.append(buf, n);
    if (error) *error = e;
    dos().close(h);
    return out;
}

std::vector<std::string> names(const std::string &pattern, std::uint8_t attrib) {
    std::vector<std::string> r;
    FindRecord f;
    for (std::uint16_t e = dos().findFirst(pattern, attrib, f); e == 0; e = dos().findNext(f))
        r.push_back(f.name + std::string(f.attrib & kAttrDirectory ? "/" : "") +
                    (f.attrib & kAttrDirectory ? "" : " " + std::to_string(f.size)));
    return r;
}

TEST_P(DiscDrive, OpensAndReadsFilesWithTheirContents) {
    EXPECT_EQ(readFile("D:\\README.TXT"), "hello disc\r\n");
    EXPECT_EQ(readFile("d:/torva1/start.sht"), pattern(10000, 1));  // any case, either slash
    EXPECT_EQ(readFile("D:\\TORVA1\\SUB\\DEEP.DAT"), "deep");
    ASSERT_EQ(dos().chdir("D:\\TORVA1\\SUB"), 0);
    EXPECT_EQ(readFile("D:DEEP.DAT"), "deep");
    EXPECT_EQ(readFile("D:..\\BIG.DAT"), pattern(20000, 2));
    std::string cwd;
    dos().currentDirectory('D', cwd);
    EXPECT_EQ(cwd, "TORVA1\\SUB");
    EXPECT_TRUE(criticals_.empty());
}

TEST_P(DiscDrive, SeeksFromEachOrigin) {
    const std::string big = pattern(20000, 2);
    std::uint16_t h = 0;
    ASSERT_EQ(dos().open("D:\\TORVA1\\BIG.DAT", kOpenRead, h), 0);
    std::uint32_t length = 0, pos = 0;
    ASSERT_EQ(dos().fileLength(h, length), 0);
    EXPECT_EQ(length, 20000u);
    char buf[100];
    std::size_t n = 0;
    struct Case {
        std::int32_t offset;
        int origin;
        std::uint32_t at;
    };
    for (Case c : {Case{4095, 0, 4095}, Case{-95, 1, 4100}, Case{-10, 2, 19990}}) {
        ASSERT_EQ(dos().seek(h, c.offset, c.origin, pos), 0);
        EXPECT_EQ(pos, c.at);
        ASSERT_EQ(dos().read(h, buf, sizeof buf, n), 0);
        ASSERT_EQ(n, std::min<std::size_t>(100, 20000 - c.at));
        EXPECT_EQ(std::string(buf, n), big.substr(c.at, n));
    }
    // Past the end reads nothing; before the start is refused.
    ASSERT_EQ(dos().seek(h, 50000, 0, pos), 0);
    EXPECT_EQ(dos().read(h, buf, sizeof buf, n), 0);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(dos().seek(h, -1, 0, pos), doserr::kSeekError);
    EXPECT_EQ(dos().close(h), 0);
    EXPECT_EQ(dos().openHandles(), 0);
}

TEST_P(DiscDrive, FindsFilesAndTheLabel) {
    EXPECT_EQ(names("D:\\*.*", kAttrDirectory),
              (std::vector<std::string>{"README.TXT 12", "TORVA1/"}));
    EXPECT_EQ(names("D:\\TORVA1\\*.*", kAttrDirectory),
              (std::vector<std::string>{"BIG.DAT 20000", "START.SHT 10000", "SUB/"}));
    EXPECT_EQ(names("D:\\TORVA1\\*.SHT", 0), (std::vector<std::string>{"START.SHT 10000"}));
    EXPECT_EQ(names("D:\\TORVA1\\*.*", 0),  // no directories unless asked
              (std::vector<std::string>{"BIG.DAT 20000", "START.SHT 10000"}));
    FindRecord f;
    ASSERT_EQ(dos().findFirst("D:\\TORVA1\\*.*", kAttrVolume, f), 0);
    EXPECT_EQ(f.attrib, kAttrVolume);
    EXPECT_STREQ(f.name, "TESTDISC");
    EXPECT_EQ(dos().volumeLabel('D'), "TESTDISC");
    EXPECT_EQ(dos().findFirst("D:\\TORVA1\\*.XYZ", 0, f), doserr::kNoMoreFiles);
}

TEST_P(DiscDrive, MissingFilesAndFoldersAreDosErrors) {
    struct Case {
        const char *path;
        std::uint16_t error;
    } cases[] = {
        {"D:\\NOFILE.TXT", doserr::kFileNotFound},
        {"D:\\TORVA1\\NOFILE.TXT", doserr::kFileNotFound},
        {"D:\\NODIR\\START.SHT", doserr::kPathNotFound},
        {"D:\\README.TXT\\X", doserr::kPathNotFound},   // a file is no folder
        {"D:\\..\\README.TXT", doserr::kFileNotFound},  // above the root
        {"D:\\TORVA1", doserr::kAccessDenied},          // a folder is no file
    };
    for (const Case &c : cases) {
        std::uint16_t h = 0;
        EXPECT_EQ(dos().open(c.path, kOpenRead, h), c.error) << c.path;
    }
    FindRecord f;
    EXPECT_EQ(dos().findFirst("D:\\NODIR\\*.*", 0, f), doserr::kPathNotFound);
    EXPECT_EQ(dos().chdir("D:\\NODIR"), doserr::kPathNotFound);
    EXPECT_TRUE(criticals_.empty());
}

TEST_P(DiscDrive, AReadPastTheEndOfTheDiscIsAReadFault) {
    // An image cut short inside BIG.DAT; the folder's disc fails the same
    // read through an injected fault.
    if (GetParam() != DiscKind::Folder) {
        mountDisc([](std::string &image) {
            IsoRecord root = isoRoot(image);
            auto dir = isoRecord(image, root.extent, root.size, "TORVA1");
            ASSERT_TRUE(dir);
            auto big = isoRecord(image, dir->extent, dir->size, "BIG.DAT;1");
            ASSERT_TRUE(big);
            image.resize(std::size_t(big->extent) * 2048 + 4096);
        });
    }
    std::uint16_t h = 0;
    ASSERT_EQ(dos().open("D:\\TORVA1\\BIG.DAT", kOpenRead, h), 0);
    char buf[4096];
    std::size_t n = 0;
    ASSERT_EQ(dos().read(h, buf, sizeof buf, n), 0);
    EXPECT_EQ(std::string(buf, n), pattern(20000, 2).substr(0, 4096));
    if (GetParam() == DiscKind::Folder) dos().injectReadFaults('D', 1);
    EXPECT_EQ(dos().read(h, buf, sizeof buf, n), doserr::kReadFault);
    EXPECT_EQ(criticals_, (std::vector<std::uint16_t>{criterr::kReadFault}));
    dos().close(h);
}

TEST_P(DiscDrive, TakesNoWrites) {
    // A CD-ROM drive refuses writes; an image does even when the drive is
    // made writable.
    if (GetParam() != DiscKind::Folder) dos().setReadOnly('D', false);
    EXPECT_TRUE(dos().readOnly('D'));
    std::uint16_t h = 0;
    EXPECT_EQ(dos().open("D:\\README.TXT", kOpenReadWrite, h), doserr::kAccessDenied);
    EXPECT_EQ(dos().open("D:\\README.TXT", kOpenWrite, h), doserr::kAccessDenied);
    EXPECT_EQ(dos().create("D:\\NEW.TXT", 0, h), doserr::kAccessDenied);
    EXPECT_EQ(dos().createNew("D:\\NEW.TXT", h), doserr::kAccessDenied);
    EXPECT_EQ(dos().remove("D:\\README.TXT"), doserr::kAccessDenied);
    EXPECT_EQ(dos().rename("D:\\README.TXT", "D:\\X.TXT"), doserr::kAccessDenied);
    EXPECT_EQ(dos().mkdir("D:\\NEWDIR"), doserr::kAccessDenied);
    EXPECT_EQ(dos().rmdir("D:\\TORVA1\\SUB"), doserr::kAccessDenied);
    ASSERT_EQ(dos().open("D:\\README.TXT", kOpenRead, h), 0);
    std::size_t n = 0;
    EXPECT_EQ(dos().write(h, "x", 1, n), doserr::kAccessDenied);
    std::uint8_t attrib = 0;
    ASSERT_EQ(dos().attributes("D:\\README.TXT", attrib), 0);
    EXPECT_TRUE(attrib & kAttrReadOnly);
    EXPECT_EQ(readFile("D:\\README.TXT"), "hello disc\r\n");
}

INSTANTIATE_TEST_SUITE_P(Kinds, DiscDrive,
                         ::testing::Values(DiscKind::Folder, DiscKind::Iso, DiscKind::BinCue,
                                           DiscKind::BinCueMode2),
                         kindName);

// Behaviour only an image has: ISO 9660 names, lying records, bad cue sheets.
using DiscImageDrive = DiscDrive;

TEST_P(DiscImageDrive, ShowsTheIso9660NamesNotJolietOrRockRidge) {
    put("TORVA1/LongFileName.txt", "long");
    put("TORVA1/lower.txt", "low");
    mountDisc({}, "-R -J");
    EXPECT_EQ(names("D:\\TORVA1\\*.TXT", 0),
              (std::vector<std::string>{"LONGFILE.TXT 4", "LOWER.TXT 3"}));
    EXPECT_EQ(readFile("D:\\TORVA1\\LONGFILE.TXT"), "long");
    EXPECT_EQ(readFile("D:\\TORVA1\\SUB\\DEEP.DAT"), "deep");
}

TEST_P(DiscImageDrive, LyingDirectoryRecordsAreDosErrorsNotCrashes) {
    struct Case {
        const char *what;
        std::function<void(std::string &, const IsoRecord &sub, const IsoRecord &big,
                           const IsoRecord &torva)>
            edit;
        std::string path;         // opened after the edit
        std::uint16_t openError;  // its open's error
        std::uint16_t readError;  // its first read's error, when it opens
        std::uint16_t findError;  // finding in D:\TORVA1\SUB
    } cases[] = {
        {"a folder past the end",
         [](std::string &img, const IsoRecord &sub, auto &, auto &) {
             setRecord(img, sub, 0x00FFFFF0, 2048);
         },
         "D:\\TORVA1\\SUB\\DEEP.DAT", doserr::kPathNotFound, 0, doserr::kPathNotFound},
        {"a folder larger than the disc",
         [](std::string &img, const IsoRecord &sub, auto &, auto &) {
             setRecord(img, sub, sub.extent, 0xFFFFF000u);
         },
         "D:\\TORVA1\\SUB\\DEEP.DAT", doserr::kPathNotFound, 0, doserr::kPathNotFound},
        {"a file past the end",
         [](std::string &img, auto &, const IsoRecord &big, auto &) {
             setRecord(img, big, 0x7FFFFFF0, 20000);
         },
         "D:\\TORVA1\\BIG.DAT", 0, doserr::kReadFault, 0},
        {"a file longer than the disc",
         [](std::string &img, auto &, const IsoRecord &big, auto &) {
             setRecord(img, big, big.extent, 0xFFFFFF00u);
         },
         "D:\\TORVA1\\BIG.DAT", 0, 0, 0},
        {"a record whose name runs past its end",
         [](std::string &img, auto &, const IsoRecord &big, auto &) {
             img[big.offset + 32] = '\xff';
         },
         "D:\\TORVA1\\BIG.DAT", doserr::kPathNotFound, 0, doserr::kPathNotFound},
        {"a folder that is its own parent",
         [](std::string &img, const IsoRecord &sub, auto &, const IsoRecord &torva) {
             setRecord(img, sub, torva.extent, torva.size);
         },
         "D:\\TORVA1\\SUB\\SUB\\SUB\\SUB\\START.SHT", 0, 0, 0},
        {"a folder that is its own parent, followed too deep",
         [](std::string &img, const IsoRecord &sub, auto &, const IsoRecord &torva) {
             setRecord(img, sub, torva.extent, torva.size);
         },
         "D:\\TORVA1" +
             [] {
                 std::string s;
                 for (int i = 0; i < 40; ++i) s += "\\SUB";
                 return s;
             }() +
             "\\START.SHT",
         doserr::kPathNotFound, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        criticals_.clear();
        mountDisc([&](std::string &image) {
            IsoRecord root = isoRoot(image);
            auto torva = isoRecord(image, root.extent, root.size, "TORVA1");
            ASSERT_TRUE(torva);
            auto sub = isoRecord(image, torva->extent, torva->size, "SUB");
            auto big = isoRecord(image, torva->extent, torva->size, "BIG.DAT;1");
            ASSERT_TRUE(sub && big);
            c.edit(image, *sub, *big, *torva);
        });
        std::uint16_t h = 0;
        ASSERT_EQ(dos().open(c.path, kOpenRead, h), c.openError);
        if (c.openError == 0) {
            char buf[4096];
            std::size_t n = 0;
            EXPECT_EQ(dos().read(h, buf, sizeof buf, n), c.readError);
            // A file claiming more than the disc holds reads until the disc ends.
            while (c.readError == 0 && dos().read(h, buf, sizeof buf, n) == 0 && n > 0) {
            }
            dos().close(h);
        }
        FindRecord f;
        std::uint16_t e = dos().findFirst("D:\\TORVA1\\SUB\\*.*", kAttrDirectory, f);
        EXPECT_EQ(e == doserr::kNoMoreFiles ? 0 : e, c.findError);
        // The rest of the disc still reads.
        EXPECT_EQ(readFile("D:\\README.TXT"), "hello disc\r\n");
    }
}

TEST_P(DiscImageDrive, AFolderIsReadWhereItsOwnRecordPoints) {
    // A decoy folder, sorted first, whose Rock Ridge name is that of the
    // game's folder, holding a record whose name runs past its sector.
    put("AAAAAA/DECOY.TXT", "decoy");
    mountDisc(
        [](std::string &image) {
            IsoRecord root = isoRoot(image);
            auto decoy = isoRecord(image, root.extent, root.size, "AAAAAA");
            ASSERT_TRUE(decoy);
            // The NM entry: "NM", its length, version 1, no flags, the name.
            const std::size_t nm = image.find(std::string("NM\x0b\x01\x00"
                                                          "AAAAAA",
                                                          11),
                                              decoy->offset);
            ASSERT_LT(nm, decoy->offset + 255);
            image.replace(nm + 5, 6, "TORVA1");
            auto file = isoRecord(image, decoy->extent, decoy->size, "DECOY.TXT;1");
            ASSERT_TRUE(file);
            image[file->offset + 32] = '\xff';
        },
        "-R");
    EXPECT_EQ(names("D:\\TORVA1\\*.*", kAttrDirectory),
              (std::vector<std::string>{"BIG.DAT 20000", "START.SHT 10000", "SUB/"}));
    EXPECT_TRUE(readFile("D:\\TORVA1\\START.SHT") == pattern(10000, 1));
    EXPECT_EQ(readFile("D:\\TORVA1\\SUB\\DEEP.DAT"), "deep");
    FindRecord f;
    EXPECT_EQ(dos().findFirst("D:\\AAAAAA\\*.*", kAttrDirectory, f), doserr::kPathNotFound);
}

TEST_P(DiscImageDrive, NamesNoDosPathCanSpellAreNotListed) {
    for (const char *name : {"SLASH.TXT", "BACKS.TXT", "STARS.TXT", "PLAIN.TXT"})
        put(std::string("TORVA1/SUB/") + name, "x");
    mountDisc([](std::string &image) {
        IsoRecord root = isoRoot(image);
        auto torva = isoRecord(image, root.extent, root.size, "TORVA1");
        ASSERT_TRUE(torva);
        auto sub = isoRecord(image, torva->extent, torva->size, "SUB");
        ASSERT_TRUE(sub);
        for (auto [from, to] : {std::pair{"SLASH.TXT;1", "SL/SH.TXT;1"},
                                {"BACKS.TXT;1", "BA\\KS.TXT;1"},
                                {"STARS.TXT;1", "ST*RS.TXT;1"}}) {
            auto r = isoRecord(image, sub->extent, sub->size, from);
            ASSERT_TRUE(r) << from;
            image.replace(r->offset + 33, std::strlen(to), to);
        }
    });
    EXPECT_EQ(names("D:\\TORVA1\\SUB\\*.*", 0),
              (std::vector<std::string>{"DEEP.DAT 4", "PLAIN.TXT 1"}));
}

INSTANTIATE_TEST_SUITE_P(Images, DiscImageDrive,
                         ::testing::Values(DiscKind::Iso, DiscKind::BinCue, DiscKind::BinCueMode2),
                         kindName);

class DiscSets : public DiscDrive {};

TEST_P(DiscSets, MixImagesAndFoldersAndChangeDiscs) {
    auto two = root_ / "two";
    std::filesystem::create_directories(two / "TORVA2");
    writeAll(two / "TORVA2" / "START.SHT", "disc two");
    auto three = root_ / "three";
    std::filesystem::create_directories(three / "TORVA3");
    writeAll(three / "TORVA3" / "START.SHT", "disc three");
    ASSERT_TRUE(makeIso(three, "DISC3", root_ / "three.iso"));
    dos().mount('D', {iso(), two, root_ / "three.iso"}, "SET");
    EXPECT_EQ(dos().discCount('D'), 3u);
    EXPECT_EQ(dos().volumeLabel('D'), kLabel);  // an image's own label
    EXPECT_EQ(readFile("D:\\README.TXT"), "hello disc\r\n");
    std::uint16_t h = 0;
    ASSERT_EQ(dos().open("D:\\TORVA1\\START.SHT", kOpenRead, h), 0);  // stays open over a swap

    ASSERT_TRUE(dos().changeDisc('D', 1));
    EXPECT_EQ(dos().volumeLabel('D'), "SET");  // a folder's: the label given
    EXPECT_EQ(readFile("D:\\TORVA2\\START.SHT"), "disc two");
    std::uint16_t err = 0;
    readFile("D:\\TORVA1\\START.SHT", &err);
    EXPECT_EQ(err, doserr::kPathNotFound);

    ASSERT_TRUE(dos().changeDisc('D', 2));
    EXPECT_EQ(dos().volumeLabel('D'), "DISC3");
    EXPECT_EQ(readFile("D:\\TORVA3\\START.SHT"), "disc three");
    char buf[16];
    std::size_t n = 0;
    ASSERT_EQ(dos().read(h, buf, sizeof buf, n), 0);
    EXPECT_EQ(std::string(buf, n), pattern(10000, 1).substr(0, 16));
    dos().close(h);
    // Without a label given, a set's folders are named after the first folder.
    HostOptions options;
    options.drives.push_back({'E', {iso().string(), two.string()}, std::nullopt, std::nullopt});
    std::string error;
    ASSERT_TRUE(setUpDrives(*machine_, options, error)) << error;
    EXPECT_EQ(dos().volumeLabel('E'), kLabel);
    ASSERT_TRUE(dos().changeDisc('E', 1));
    EXPECT_EQ(dos().volumeLabel('E'), "TWO");
}

TEST_P(DiscSets, ABlankImageLabelTakesTheLabelGiven) {
    ASSERT_TRUE(makeIso(disc_, "", root_ / "blank.iso"));
    struct Case {
        std::optional<std::string> given;
        const char *label;
    } cases[] = {{"QVXDEMO", "QVXDEMO"}, {std::nullopt, ""}};
    for (const Case &c : cases) {
        HostOptions options;
        options.drives.push_back({'E', {(root_ / "blank.iso").string()}, c.given, std::nullopt});
        std::string error;
        ASSERT_TRUE(setUpDrives(*machine_, options, error)) << error;
        EXPECT_EQ(dos().volumeLabel('E'), c.label);
    }
    // An image's own label stays whatever is given.
    HostOptions options;
    options.drives.push_back({'E', {iso().string()}, "OTHER", std::nullopt});
    std::string error;
    ASSERT_TRUE(setUpDrives(*machine_, options, error)) << error;
    EXPECT_EQ(dos().volumeLabel('E'), kLabel);
}

TEST_P(DiscSets, AnUnreadableImageIsADriveNotReady) {
    struct Case {
        const char *what;
        std::function<std::filesystem::path(const std::filesystem::path &root)> make;
        const char *error;  // the end of the reason given
    } cases[] = {
        {"a cue naming a missing file",
         [](const std::filesystem::path &r) {
             writeAll(r / "lost.cue",
                      "FILE \"lost.bin\" BINARY\n  TRACK 01 MODE1/2352\n"
                      "    INDEX 01 00:00:00\n");
             return r / "lost.cue";
         },
         "lost.cue: the cue sheet names 'lost.bin', which is missing"},
        {"a cue naming a file outside its folder",
         [](const std::filesystem::path &r) {
             writeAll(r / "away.cue", "FILE \"../disc.bin\" BINARY\n  TRACK 01 MODE1/2352\n");
             return r / "away.cue";
         },
         "away.cue: the cue sheet names '../disc.bin' outside its folder"},
        {"a cue without a track",
         [](const std::filesystem::path &r) {
             writeAll(r / "notrack.cue", "FILE \"disc.bin\" BINARY\n");
             writeAll(r / "disc.bin", std::string(2352, '\0'));
             return r / "notrack.cue";
         },
         "notrack.cue: the cue sheet names no track"},
        {"a cue whose tracks go backwards",
         [](const std::filesystem::path &r) {
             writeAll(r / "back.cue",
                      "FILE \"back.bin\" BINARY\n  TRACK 99 MODE1/2352\n    INDEX 01 00:00:00\n"
                      "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
             writeAll(r / "back.bin", std::string(2352 * 20, '\0'));
             return r / "back.cue";
         },
         "back.cue: the cue sheet's tracks do not count up from 01 (TRACK 99 on line 2)"},
        {"a cue naming a fifo",
         [](const std::filesystem::path &r) {
             ::mkfifo((r / "pipe.bin").c_str(), 0600);
             writeAll(r / "pipe.cue", "FILE \"pipe.bin\" BINARY\n  TRACK 01 MODE1/2352\n");
             return r / "pipe.cue";
         },
         "pipe.cue: the cue sheet names 'pipe.bin', which is not a regular file"},
        {"a cue naming a link that leaves its folder",
         [](const std::filesystem::path &r) {
             std::filesystem::create_directories(r / "in");
             writeAll(r / "secret.bin", std::string(2352 * 20, '\0'));
             std::filesystem::create_symlink(r / "secret.bin", r / "in" / "link.bin");
             writeAll(r / "in" / "link.cue", "FILE link.bin BINARY\n  TRACK 01 MODE1/2352\n");
             return r / "in" / "link.cue";
         },
         "link.cue: the cue sheet names 'link.bin', which leads outside its folder"},
        {"a cue whose first track is sound",
         [](const std::filesystem::path &r) {
             writeAll(r / "song.cue",
                      "FILE \"song.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
             writeAll(r / "song.bin", std::string(2352 * 20, '\0'));
             return r / "song.cue";
         },
         "song.cue: its first track is not a data track (AUDIO)"},
        {"a file that is no image",
         [](const std::filesystem::path &r) {
             writeAll(r / "junk.iso", std::string(40000, 'x'));
             return r / "junk.iso";
         },
         "junk.iso: not an ISO 9660 disc image"},
        {"a missing image", [](const std::filesystem::path &r) { return r / "gone.iso"; },
         "gone.iso: no such disc image"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        criticals_.clear();
        dos().mount('E', {c.make(root_)}, "BAD");
        const std::string why = dos().discError('E', 0);
        EXPECT_TRUE(why.ends_with(c.error)) << why;
        std::uint16_t h = 0;
        EXPECT_EQ(dos().open("E:\\X.TXT", kOpenRead, h), doserr::kDriveNotReady);
        EXPECT_EQ(criticals_, (std::vector<std::uint16_t>{criterr::kDriveNotReady}));
    }
}

TEST_P(DiscSets, CueSheetsAreReadAsWritten) {
    namespace fs = std::filesystem;
    makeBinCue(iso(), root_ / "ok.bin", root_ / "made.cue");
    writeAll(root_ / "sound.bin", std::string(2352 * 4, '\0'));
    fs::create_symlink("ok.bin", root_ / "near.bin");
    ::mkfifo((root_ / "x.bin").c_str(), 0600);  // never opened: the sheet names ok.bin
    struct Case {
        const char *what, *sheet;
    } cases[] = {
        {"a data file of another name",
         "FILE \"ok.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"},
        {"a second FILE after a tab",
         "FILE \"ok.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
         "\tFILE \"sound.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n"},
        {"lower case, no quotes, a link inside the folder",
         "rem made by hand\r\nfile near.bin binary\r\ntrack 01 mode1/2352\r\nindex 01 "
         "00:00:00\r\n"},
        {"2048-byte sectors", "FILE \"disc.iso\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n"},
        {"a sound track after the data in the same file",
         "FILE \"ok.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
         "  TRACK 02 AUDIO\n    PREGAP 00:02:00\n    INDEX 01 00:02:00\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeAll(root_ / "x.cue", c.sheet);
        dos().mount('E', {root_ / "x.cue"}, "CUE");
        EXPECT_EQ(dos().discError('E', 0), "");
        EXPECT_EQ(dos().volumeLabel('E'), kLabel);
        EXPECT_EQ(readFile("E:\\README.TXT"), "hello disc\r\n");
        EXPECT_TRUE(readFile("E:\\TORVA1\\BIG.DAT") == pattern(20000, 2));
    }
}

INSTANTIATE_TEST_SUITE_P(Images, DiscSets, ::testing::Values(DiscKind::Iso), kindName);

}  // namespace
}  // namespace vpc::testing
