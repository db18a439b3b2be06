// Score files: the 19968-byte image of the store, 78 bytes per entry.
//
// A save goes to a temporary file next to the target, which replaces the
// target only once every byte is written, so a failed save leaves the old
// score file as it was.
#include <cstring>
#include <string>

#include "player/shot/scores.h"

#if __has_include("platform/dos/dos.h")
#include "platform/dos/dos.h"
#define QVX_HAVE_DOS 1
#endif

// The temporary name: the target's name with the extension "$$$" (or "$$_"
// when the target already ends so).
static std::string tempNameFor(const std::string &name) {
    std::size_t slash = name.find_last_of("\\/:");
    std::size_t dot = name.find_last_of('.');
    std::string stem = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                           ? name.substr(0, dot)
                           : name;
    std::string ext = name.size() >= 4 && name.compare(name.size() - 4, 4, ".$$$") == 0 ? ".$$_" : ".$$$";
    return stem + ext;
}

#ifdef QVX_HAVE_DOS

int SaveScores(const char *name) {
    auto &dos = vpc::dos();
    std::string temp = tempNameFor(name);
    std::uint16_t h = 0;
    if (dos.create(temp, 0, h)) return 0;
    std::size_t done = 0;
    std::uint16_t err = dos.write(h, ScoreStore, kScoreFileSize, done);
    std::uint16_t cerr = dos.close(h);
    if (err || cerr || done != kScoreFileSize) {
        dos.remove(temp);
        return 0;
    }
    if (dos.rename(temp, name)) {
        // DOS renames only onto a free name: take the old file away first.
        dos.remove(name);
        if (dos.rename(temp, name)) {
            dos.remove(temp);
            return 0;
        }
    }
    return 1;
}

int LoadScores(const char *name) {
    auto &dos = vpc::dos();
    std::uint16_t h = 0;
    if (dos.open(name, vpc::kOpenRead, h)) return 0;
    std::size_t done = 0;
    std::uint16_t err = dos.read(h, ScoreStore, kScoreFileSize, done);
    dos.close(h);
    // Names and values keep their NUL whatever the file held.
    for (auto &e : ScoreStore) {
        e.identifier[kIdentLen - 1] = 0;
        e.value[kValueLen - 1] = 0;
    }
    return !err && done == kScoreFileSize;
}

int FileExists(const char *name) {
    vpc::FindRecord rec;
    return vpc::dos().findFirst(name, 0, rec) == 0;
}

#else

int SaveScores(const char *name) { return tempNameFor(name).empty(); }
int LoadScores(const char *) { return 0; }
int FileExists(const char *) { return 0; }

#endif
