// SPDX-License-Identifier: GPL-3.0-or-later
// qvxtool new: the smallest movie that shows everything a movie is made of.
#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/machine/atomic_file.h"
#include "tools/build/movie_build.h"
#include "tools/iff/png_read.h"

namespace fs = std::filesystem;

namespace tools {

namespace {

const char kManifest[] = R"(# The discs of this movie: `qvxtool build . OUT_DIR` builds them.
# [disc N] gives a disc's data folder below OUT_DIR and the source folders
# whose *.txt files are shots (NAME.txt becomes NAME.SHT). Every other
# [FILE] section is one file of the disc, made from `from` by the kind its
# name ends in: .LBM from a PNG, .ANM from PNG frames, .8SV from a WAV, .MID
# from a note list, .NXL from a stream source; `options` go to its encoder.

[disc 1]
folder = disc1/TORVA1
shots = shots

[TITLE.LBM]
from = pictures/title.png

[HELLO.8SV]
from = sounds/hello.wav
options = --name=hello --for=shot

[TUNE.MID]
from = songs/tune.txt
)";

const char kStart[] = R"(# The first shot: the title picture, its song, and a hot spot to click.
backdrop { file "TITLE.LBM" type picture fade black }
input { mode pointer }
song { file "TUNE.MID" action start loops 0 }
script {
    $VISITS = $VISITS + 1
}
event hotspot {                                  # the button in the middle
    polygon (110,80) (209,80) (209,119) (110,119)
    avenue goto "ROOM.SHT" {
        chance 1
        sample { file "HELLO.8SV" command stop type load loops 1 }
    }
}
)";

const char kRoom[] = R"(# The second shot: Esc, or waiting, ends the movie; clicking the button
# goes back to the title.
backdrop { file "TITLE.LBM" type picture }
input { mode pointer }
song { action stop }
event hotspot {
    polygon (110,80) (209,80) (209,119) (110,119)
    avenue goto "START.SHT" { chance 1 }
}
event cancel { avenue end-of-game { chance 1 } }
event timeout { secs 3 avenue end-of-game { chance 1 } }
)";

const char kTune[] =
    R"(# A tune of four notes on the piano, over and over (the note list of qvxtool(1), midi make).
format 1
division 96
tempo 0 500000
track
program 0 0 0
note 0 0 60 100 90
note 96 0 64 100 90
note 192 0 67 100 90
note 288 0 72 100 180
end 480
)";

bool WriteText(const fs::path &p, const char *text, std::string &err) {
    if (int e = vpc::writeFileAtomically(p, std::string_view(text))) {
        err = p.string() + ": cannot write (" + std::strerror(e) + ")";
        return false;
    }
    return true;
}

// Half a second of a bell-like tone that dies away.
bool WriteChime(const fs::path &p, std::string &err) {
    SF_INFO info{};
    info.samplerate = 16000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    vpc::AtomicFile out(p);
    if (int e = out.open()) {
        err = p.string() + ": cannot write (" + std::strerror(e) + ")";
        return false;
    }
    SNDFILE *f = sf_open_fd(out.fd(), SFM_WRITE, &info, SF_FALSE);
    if (!f) {
        err = p.string() + ": " + sf_strerror(nullptr);
        return false;
    }
    std::vector<short> pcm(8000);
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        double t = static_cast<double>(i) / info.samplerate;
        double v = std::sin(2 * M_PI * 880 * t) + 0.4 * std::sin(2 * M_PI * 1320 * t);
        pcm[i] = static_cast<short>(std::lround(12000 * v * std::exp(-6 * t)));
    }
    const bool written = sf_write_short(f, pcm.data(), static_cast<sf_count_t>(pcm.size())) ==
                         static_cast<sf_count_t>(pcm.size());
    sf_close(f);
    if (int e = written ? out.commit() : EIO) {
        err = p.string() + ": cannot write (" + std::strerror(e) + ")";
        return false;
    }
    return true;
}

// 320 x 200: a dark blue screen with a lighter button where the hot spot is.
bool WriteTitle(const fs::path &p, std::string &err) {
    RgbImage img = MakeRgbImage(320, 200, [](int x, int y) -> std::uint32_t {
        bool button = x >= 110 && x <= 209 && y >= 80 && y <= 119;
        bool edge = button && (x == 110 || x == 209 || y == 80 || y == 119);
        if (edge) return 0xFFFFFF;
        if (button) return 0x3060C0;
        return y < 20 || y >= 180 ? 0x101030 : 0x182050;
    });
    return WritePngRgb(p.string(), img, err);
}

// Why `dir` cannot take a new movie: it is not a folder, or it holds
// something (the template would replace the user's files). Empty when it is
// missing or empty.
std::string FolderInTheWay(const fs::path &dir) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(dir, ec);
    if (!fs::exists(st)) return {};
    if (!fs::is_directory(fs::status(dir, ec))) return dir.string() + ": not a folder";
    // The files in the way, with their folders; a folder only when empty.
    std::vector<std::string> names;
    std::size_t count = 0;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        if (it->is_directory(e2) && !fs::is_empty(it->path(), e2)) continue;
        if (names.size() < 5) names.push_back(it->path().lexically_relative(dir).string());
        ++count;
    }
    if (ec) return dir.string() + ": cannot read the folder (" + ec.message() + ")";
    if (count == 0) return {};
    std::sort(names.begin(), names.end());
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) list += (i ? ", " : "") + names[i];
    if (count > names.size()) list += " and " + std::to_string(count - names.size()) + " more";
    return dir.string() + ": the folder is not empty (it holds " + list +
           "); a new movie needs a new or empty folder";
}

}  // namespace

std::string WriteTemplateMovie(const fs::path &dir) {
    std::error_code ec;
    if (dir.empty()) return "a new movie needs the name of its folder";
    if (std::string e = FolderInTheWay(dir); !e.empty()) return e;
    for (const char *sub : {"shots", "pictures", "sounds", "songs"}) {
        fs::create_directories(dir / sub, ec);
        if (ec) return (dir / sub).string() + ": cannot make the folder (" + ec.message() + ")";
    }
    std::string err;
    if (!WriteText(dir / "shots/START.txt", kStart, err) ||
        !WriteText(dir / "shots/ROOM.txt", kRoom, err) ||
        !WriteText(dir / "songs/tune.txt", kTune, err) ||
        !WriteTitle(dir / "pictures/title.png", err) ||
        !WriteChime(dir / "sounds/hello.wav", err) ||
        // The manifest last: a movie.ini means a complete template.
        !WriteText(dir / "movie.ini", kManifest, err))
        return err;
    return {};
}

int NewCommand(int argc, char **argv) {
    const char *usage =
        "usage: qvxtool new DIR\n"
        "Starts a movie in DIR from a template: two shots, a picture, a hot spot, a sample and a\n"
        "song. Then: qvxtool build DIR OUT_DIR\n";
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs(usage, stderr);
        return 2;
    }
    if (std::string e = WriteTemplateMovie(argv[1]); !e.empty()) {
        std::fprintf(stderr, "qvxtool new: %s\n", e.c_str());
        return 1;
    }
    std::printf("qvxtool new: a movie in %s; build it with: qvxtool build %s OUT_DIR\n", argv[1],
                argv[1]);
    return 0;
}

}  // namespace tools
