// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a shot file from disk and opening it.
#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/dos_crt.h"
#include "player/services/localise.h"
#include "player/services/services.h"
#include "player/shot/private/shot_state.h"
#include "player/shot/shot_reader.h"

std::uint8_t *LoadShot(const char *name) {
    int fd = vpc::dosOpen(LocaliseFN(name), O_RDONLY);
    if (fd < 0) {
        sdblog("open failed ErrNo = %d\n\r", vpc::dosLastError());
        return nullptr;
    }
    long length = vpc::dosFileLength(fd);
    // Positions in the file are 16-bit: a longer file cannot be read.
    if (length > kMaxShotFile || length < 0) {
        sdblog("shot file too long (%ld bytes)\n\r", length);
        vpc::dosClose(fd);
        return nullptr;
    }
    auto *buffer =
        static_cast<std::uint8_t *>(dmalloc(static_cast<std::uint16_t>(length ? length : 1)));
    if (!buffer) {
        vpc::dosClose(fd);
        CloseDown("Out of memory.");
    }
    int got = length ? vpc::dosRead(fd, buffer, static_cast<unsigned>(length)) : 0;
    vpc::dosClose(fd);
    if (got != length) {
        sdblog("read failed\n\r");
        dfree(buffer);
        return nullptr;
    }
    TheShotState().loadedSize = static_cast<std::int32_t>(length);
    SetShotData(buffer, TheShotState().loadedSize);
    return buffer;
}

Shot *OpenShot(const char *name) {
    std::uint8_t *buffer = LoadShot(name);
    if (!buffer) {
        sdblog("LoadShot failed\n\r");
        return nullptr;
    }
    Shot *shot = ReadShotImage(name, buffer, static_cast<std::size_t>(TheShotState().loadedSize));
    dfree(buffer);
    return shot;
}
