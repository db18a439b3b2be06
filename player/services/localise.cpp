// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/services/localise.h"

#include <fcntl.h>

#include <cstring>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/dos_crt.h"
#include "player/services/private/localise_state.h"
#include "player/services/services.h"
#include "player/startup/startup.h"

namespace {

// Turns a file name into the DOS name to open, in a fixed order: the name map first, the data
// drive and directory for unmapped names, then an alias for what stands before the first colon,
// and last slashes to backslashes. Aliases come from AddPathAlias and the map from AllocMapFile;
// both live in the shared record TheLocalisation(). The map's entries point into the loaded text,
// so that text must outlive them. copyCut keeps at most size - 1 characters and adds the NUL, so
// size must be at least 1.
void copyCut(char *dst, std::size_t size, const char *src, std::size_t n) {
    if (n > size - 1) n = size - 1;
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

}  // namespace

std::string LocaliseWith(const char *name, const char *dataPath) {
    if (!name || !*name) return {};
    std::string source = name, file;
    if (const char *mapped = MapFN(name)) {
        source = mapped;
    } else if (DataDriveLetter() != 0) {
        // No separator is added after dataPath, so it has to bring its own: drive D, path "DATA\"
        // and name "a/b" give "D:\DATA\a\b".
        file = std::string(1, DataDriveLetter()) + ":\\" + dataPath;
    }
    std::string rest = source;
    // The part up to the colon is dropped whether or not an alias matches. The replacement goes
    // after the drive and directory, so it acts as a subdirectory when those are present.
    if (const std::size_t colon = rest.find(':'); colon != std::string::npos) {
        if (const char *to = LookupPathAlias(rest.c_str())) file += to;
        rest = rest.substr(colon + 1);
    }
    file += rest;
    for (char &c : file)
        if (c == '/') c = '\\';
    return file;
}

char *LocaliseFN(const char *name) {
    // Built apart first: the caller may pass newFN itself (a name localised before).
    const std::string file = LocaliseWith(name, DataPath());
    copyCut(TheLocalisation().newFN, sizeof TheLocalisation().newFN, file.c_str(), file.size());
    return TheLocalisation().newFN;
}

void AddPathAlias(const char *argument) {
    // The first '=' splits the argument, so a replacement may itself contain one: "X=A=B" maps X
    // to "A=B".
    const char *eq = std::strchr(argument, '=');
    if (!eq || TheLocalisation().NextAlias >= kMaxAliases) return;
    copyCut(TheLocalisation().FromAlias[TheLocalisation().NextAlias], kAliasSize, argument,
            static_cast<std::size_t>(eq - argument));
    copyCut(TheLocalisation().ToAlias[TheLocalisation().NextAlias], kAliasSize, eq + 1,
            std::strlen(eq + 1));
    ++TheLocalisation().NextAlias;
}

const char *LookupPathAlias(const char *name) {
    const char *colon = std::strchr(name, ':');
    if (!colon) return nullptr;
    char alias[kLocalNameSize];
    copyCut(alias, sizeof alias, name, static_cast<std::size_t>(colon - name));
    // Searched in order of definition, so the earlier of two aliases with the same name wins.
    for (int i = 0; i < TheLocalisation().NextAlias; ++i)
        if (cistrcmp(alias, TheLocalisation().FromAlias[i]) == 0)
            return TheLocalisation().ToAlias[i];
    return nullptr;
}

const char *MapFN(const char *name) {
    for (int i = 0; i < kMapEntries && TheLocalisation().MapFromName[i]; ++i)
        if (cistrcmp(name, TheLocalisation().MapFromName[i]) == 0)
            return TheLocalisation().MapToName[i];
    return nullptr;
}

const char *CheckCDROM(char drive) {
    char pattern[] = "X:*.*";
    pattern[0] = drive;
    if (vpc::dos().findFirst(pattern, vpc::kAttrVolume, TheLocalisation().finfo) != 0)
        return nullptr;
    // The attribute must be exactly the volume bit. The label returned lies in finfo, so the next
    // check overwrites it.
    if (TheLocalisation().finfo.attrib != vpc::kAttrVolume) return nullptr;
    return TheLocalisation().finfo.name;
}

// Splits the text without copying: for "A=B\r\n" the '=', '\r' and '\n' become NULs, the two
// pointers go to "A" and "B", and i moves on by 5. An empty line has no '=' and ends the parse
// with -2.
int ParseMapFile(char *text, std::size_t length) {
    int entries = 0;
    std::size_t i = 0;
    while (i < length) {
        if (entries >= kMapEntries - 1) return -3;
        char *line = text + i;
        char *end = static_cast<char *>(std::memchr(line, '\n', length - i));
        if (!end) return -2;
        char *eq =
            static_cast<char *>(std::memchr(line, '=', static_cast<std::size_t>(end - line)));
        if (!eq) return -2;
        *eq = 0;
        *end = 0;
        if (end > eq + 1 && end[-1] == '\r') end[-1] = 0;  // DOS line ends
        TheLocalisation().MapFromName[entries] = line;
        TheLocalisation().MapToName[entries] = eq + 1;
        // The null entry moves along with the count, so MapFN finds a terminated table even when a
        // later line fails.
        TheLocalisation().MapFromName[++entries] = nullptr;
        i = static_cast<std::size_t>(end - text) + 1;
    }
    return 0;
}

int AllocMapFile(const char *fileName) {
    int fd = vpc::dosOpen(fileName, O_RDONLY);
    if (fd < 0) return 0;
    long size = vpc::dosFileLength(fd);
    // A file of exactly 65520 bytes passes this test, but size + 1 is then more than dmalloc
    // grants, so it ends in -1 as well.
    if (size < 0 || size > 0xFFF0) {
        vpc::dosClose(fd);
        return size < 0 ? 0 : -1;
    }
    char *buf = static_cast<char *>(dmalloc(static_cast<std::uint16_t>(size + 1)));
    if (!buf) {
        vpc::dosClose(fd);
        return -1;
    }
    int got = vpc::dosRead(fd, buf, static_cast<unsigned>(size));
    vpc::dosClose(fd);
    if (got < 0) {
        dfree(buf);
        return 0;
    }
    buf[got] = 0;
    // The old text is freed only once the new one has been read, so a failure before this point
    // leaves the earlier map in force. From here on the old entries would dangle, hence the null
    // first entry below.
    if (TheLocalisation().MapFile) dfree(TheLocalisation().MapFile);
    TheLocalisation().MapFile = buf;
    TheLocalisation().MapFromName[0] = nullptr;
    int rc = ParseMapFile(buf, static_cast<std::size_t>(got));
    if (rc != 0) {
        // A broken map is not used at all.
        TheLocalisation().MapFromName[0] = nullptr;
        dfree(buf);
        TheLocalisation().MapFile = nullptr;
    }
    return rc;
}

void ResetLocalisation() {
    TheLocalisation() = LocaliseState{};
}
