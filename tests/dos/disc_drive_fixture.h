// SPDX-License-Identifier: GPL-3.0-or-later
// One disc three ways: a folder, an ISO 9660 image made from it with
// xorriso, and a raw .bin/.cue pair (2352-byte mode 1 sectors) made from
// that image. Tests that must hold for every kind of CD-ROM drive run over
// all three.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/host/headless/headless_host.h"
#include "platform/machine/machine.h"
#include "support/scratch.h"

namespace vpc::testing {

enum class DiscKind { Folder, Iso, BinCue, BinCueMode2 };

inline std::string kindName(const ::testing::TestParamInfo<DiscKind> &i) {
    switch (i.param) {
        case DiscKind::Folder:
            return "Folder";
        case DiscKind::Iso:
            return "Iso";
        case DiscKind::BinCue:
            return "BinCue";
        case DiscKind::BinCueMode2:
            return "BinCueMode2";
    }
    return "Unknown";
}

// Bytes that differ from sector to sector, so a read from the wrong place shows.
inline std::string pattern(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + seed + i / 2048) & 0xFF);
    return s;
}

inline bool haveXorriso() {
    return std::system("command -v xorriso >/dev/null 2>&1") == 0;
}

// Makes an ISO 9660 image of `dir` with volume label `label` (and more
// mkisofs options, such as -R -J for Rock Ridge and Joliet names).
inline bool makeIso(const std::filesystem::path &dir, const std::string &label,
                    const std::filesystem::path &iso, const std::string &options = "") {
    std::string cmd = "xorriso -as mkisofs -quiet " + options + " -V '" + label + "' -o '" +
                      iso.string() + "' '" + dir.string() + "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Writes `iso` as a raw image with a cue sheet naming it: mode 1 (sync,
// header, data, zeroed EDC/ECC) or mode 2 form 1 (sync, header, subheader,
// data, zeroed EDC/ECC).
inline void makeBinCue(const std::filesystem::path &iso, const std::filesystem::path &bin,
                       const std::filesystem::path &cue, bool mode2 = false) {
    std::ifstream in(iso, std::ios::binary);
    std::ofstream out(bin, std::ios::binary);
    std::vector<char> data(2048);
    for (std::uint32_t lba = 150; in.read(data.data(), 2048); ++lba) {
        unsigned char head[16] = {0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                  0xFF, 0xFF, 0xFF, 0,    0,    0,    0,    1};
        auto bcd = [](unsigned v) {
            return static_cast<unsigned char>(((v / 10) << 4) | (v % 10));
        };
        head[12] = bcd(lba / 75 / 60);
        head[13] = bcd(lba / 75 % 60);
        head[14] = bcd(lba % 75);
        head[15] = mode2 ? 2 : 1;
        out.write(reinterpret_cast<const char *>(head), 16);
        if (mode2) out.write("\0\0\x08\0\0\0\x08\0", 8);  // form 1 data, twice
        out.write(data.data(), 2048);
        const std::size_t tail = mode2 ? 280 : 288;
        out.write(std::string(tail, '\0').data(), static_cast<std::streamsize>(tail));
    }
    std::ofstream(cue) << "FILE \"" << bin.filename().string() << "\" BINARY\n"
                       << "  TRACK 01 " << (mode2 ? "MODE2" : "MODE1")
                       << "/2352\n    INDEX 01 00:00:00\n";
}

// A directory record of an ISO 9660 image, found by name, to make it lie.
struct IsoRecord {
    std::size_t offset = 0;  // of the record in the image file
    std::uint32_t extent = 0;
    std::uint32_t size = 0;
};

inline std::uint32_t le32(const std::string &b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

// The record named `name` (as recorded, "BIG.DAT;1") in the directory whose
// extent and size are given.
inline std::optional<IsoRecord> isoRecord(const std::string &image, std::uint32_t dirExtent,
                                          std::uint32_t dirSize, const std::string &name) {
    std::size_t at = std::size_t(dirExtent) * 2048, end = at + dirSize;
    while (at < end && at < image.size()) {
        auto len = static_cast<unsigned char>(image[at]);
        if (len == 0) {
            at = (at / 2048 + 1) * 2048;  // records never cross a sector
            continue;
        }
        auto nameLen = static_cast<unsigned char>(image[at + 32]);
        if (image.compare(at + 33, nameLen, name) == 0 && nameLen == name.size())
            return IsoRecord{at, le32(image, at + 2), le32(image, at + 10)};
        at += len;
    }
    return std::nullopt;
}

inline IsoRecord isoRoot(const std::string &image) {
    const std::size_t pvd = 16 * 2048 + 156;
    return {pvd, le32(image, pvd + 2), le32(image, pvd + 10)};
}

// Sets a record's extent and size, both byte orders.
inline void setRecord(std::string &image, const IsoRecord &r, std::uint32_t extent,
                      std::uint32_t size) {
    for (int i = 0; i < 4; ++i) {
        image[r.offset + 2 + i] = static_cast<char>(extent >> (8 * i));
        image[r.offset + 9 - i] = static_cast<char>(extent >> (8 * i));
        image[r.offset + 10 + i] = static_cast<char>(size >> (8 * i));
        image[r.offset + 17 - i] = static_cast<char>(size >> (8 * i));
    }
}

inline std::string readAll(const std::filesystem::path &p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeAll(const std::filesystem::path &p, const std::string &bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

class DiscDrive : public ::testing::TestWithParam<DiscKind> {
  protected:
    static constexpr const char *kLabel = "TESTDISC";

    void SetUp() override {
        if (GetParam() != DiscKind::Folder && !haveXorriso())
            GTEST_SKIP() << "xorriso is not installed: no disc images to test";
        root_ = testsupport::FreshTestFolder("qvx-disc");
        disc_ = root_ / "disc";
        put("README.TXT", "hello disc\r\n");
        put("TORVA1/START.SHT", pattern(10000, 1));
        put("TORVA1/BIG.DAT", pattern(20000, 2));
        put("TORVA1/SUB/DEEP.DAT", "deep");
        std::filesystem::create_directories(root_ / "c");
        machine_ = std::make_unique<Machine>(host_, MachineProfile{});
        setCurrentMachine(machine_.get());
        dos().mount('C', {root_ / "c"}, "HARDDISK");
        dos().setCriticalHandler(
            [this](std::uint16_t err, std::uint16_t, std::uint16_t, std::uint16_t) {
                criticals_.push_back(err);
                return CriticalAction::Fail;
            });
        mountDisc();
    }
    void TearDown() override {
        setCurrentMachine(nullptr);
        machine_.reset();
        if (!root_.empty()) std::filesystem::remove_all(root_);
    }

    void put(const std::string &rel, const std::string &bytes) {
        auto p = disc_ / rel;
        std::filesystem::create_directories(p.parent_path());
        writeAll(p, bytes);
    }

    // The image file of an image kind (the .iso, which the .bin is made from).
    std::filesystem::path iso() const { return root_ / "disc.iso"; }
    // (Re)mounts drive D: from the disc folder, building the image if need be;
    // `edit` changes the image's bytes first.
    void mountDisc(const std::function<void(std::string &)> &edit = {},
                   const std::string &options = "") {
        std::filesystem::path what = disc_;
        if (GetParam() != DiscKind::Folder) {
            ASSERT_TRUE(makeIso(disc_, kLabel, iso(), options));
            if (edit) {
                std::string bytes = readAll(iso());
                edit(bytes);
                writeAll(iso(), bytes);
            }
            what = iso();
            if (GetParam() == DiscKind::BinCue || GetParam() == DiscKind::BinCueMode2) {
                makeBinCue(iso(), root_ / "disc.bin", root_ / "disc.cue",
                           GetParam() == DiscKind::BinCueMode2);
                what = root_ / "disc.cue";
            }
        }
        dos().mount('D', {what}, kLabel);
    }

    std::filesystem::path root_, disc_;
    HeadlessHost host_;
    std::unique_ptr<Machine> machine_;
    std::vector<std::uint16_t> criticals_;
};

}  // namespace vpc::testing
