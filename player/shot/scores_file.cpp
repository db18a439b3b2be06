// SPDX-License-Identifier: GPL-3.0-or-later
// Score files: the 19968-byte image of the store, 78 bytes per entry.
//
// A save goes through a replacing stream: the bytes go to a temporary file
// that takes the target's place only once every byte is written, so a failed
// save leaves the old score file as it was.
#include <fcntl.h>

#include "platform/dos/dos.h"
#include "platform/dos/dos_crt.h"
#include "player/shot/private/shot_state.h"
#include "player/shot/scores.h"

static_assert(sizeof TheShotState().ScoreStore == kScoreFileSize,
              "score entries are 13 + 65 bytes");

int SaveScores(const char *name) {
    std::FILE *f = vpc::dosFopenReplacing(name, "wb");
    if (!f) return 0;
    std::size_t done = vpc::dosFwrite(TheShotState().ScoreStore, 1, kScoreFileSize, f);
    int closed = vpc::dosFclose(f);
    return done == kScoreFileSize && closed == 0;
}

int LoadScores(const char *name) {
    int h = vpc::dosOpen(name, O_RDONLY);
    if (h < 0) return 0;
    int done = vpc::dosRead(h, TheShotState().ScoreStore, kScoreFileSize);
    vpc::dosClose(h);
    // Names and values keep their NUL whatever the file held.
    for (auto &e : TheShotState().ScoreStore) {
        e.identifier[kIdentLen - 1] = 0;
        e.value[kValueLen - 1] = 0;
    }
    return done == static_cast<int>(kScoreFileSize);
}

int FileExists(const char *name) {
    vpc::FindRecord rec;
    return vpc::dos().findFirst(name, 0, rec) == 0;
}
