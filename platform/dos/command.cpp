// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dos/command.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <optional>

#include "platform/dos/dos.h"
#include "platform/dos/dos_crt.h"
#include "platform/dos/dos_names.h"
#include "platform/machine/console.h"
#include "platform/machine/exit.h"
#include "platform/machine/host.h"
#include "platform/machine/machine.h"
#include "platform/machine/time.h"

namespace vpc {

namespace {

std::map<std::string, CommandProgram> &programs() {
    static std::map<std::string, CommandProgram> p;
    return p;
}

// DOS's command line holds 127 characters; a longer batch line is cut there.
constexpr std::size_t kCommandLineMax = 127;
// Each batch line costs the machine this much virtual time, so that a batch
// file that runs itself for ever is still bounded by --max-ticks and still
// sees the host's quit request.
constexpr Nanos kBatchLineCost = kNanosPerMilli;

// While a batch file runs, a batch file named on one of its lines takes its
// place: the name waits here and the running one ends after that line. One
// record per machine.
struct BatchChain : Device {
    explicit BatchChain(Machine &) {}
    int depth = 0;
    std::optional<std::string> next;
};

BatchChain &chain() {
    return pc().device<BatchChain>();
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char &c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Where the output of one command goes: the console, nowhere, or a file.
struct Output {
    bool null = false;
    std::FILE *file = nullptr;
    void write(std::string_view text) const {
        if (null) return;
        if (file) {
            dosFwrite(text.data(), 1, text.size(), file);
            return;
        }
        conWrite(text);
    }
};

bool isNullDevice(std::string_view target) {
    std::string t = upper(target);
    if (!t.empty() && t.back() == ':') t.pop_back();
    return t == "NUL";
}

// The name part of a DOS path (after the last backslash or the drive colon).
std::string_view baseName(std::string_view path) {
    auto at = path.find_last_of("\\:");
    return at == std::string_view::npos ? path : path.substr(at + 1);
}

std::string_view dirPart(std::string_view path) {
    auto at = path.find_last_of("\\:");
    return at == std::string_view::npos ? std::string_view() : path.substr(0, at + 1);
}

bool isDirectory(std::string_view path) {
    std::string p(path);
    while (p.size() > 3 && (p.back() == ' ' || p.back() == '\\')) p.pop_back();
    if (p.size() == 2 && p[1] == ':') return true;
    if (p.size() == 3 && p[1] == ':' && p[2] == '\\') return true;
    std::uint8_t attrib = 0;
    return dos().attributes(p, attrib) == 0 && (attrib & kAttrDirectory);
}

std::string trimTrailing(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Copies through a temporary file in the destination's folder that takes the
// destination's name only once every byte is there: a copy that fails (a full
// disk, a read fault) leaves the earlier file as it was.
bool copyOne(const std::string &from, const std::string &to) {
    std::uint8_t attrib = 0;
    if (dos().attributes(to, attrib) == 0 && (attrib & (kAttrReadOnly | kAttrDirectory)))
        return false;
    const std::string temp = temporaryNameFor(to);
    std::uint16_t in = 0, out = 0;
    if (dos().open(from, kOpenRead, in) != 0) return false;
    if (dos().createTemporary(temp, out) != 0) {
        dos().close(in);
        return false;
    }
    std::vector<std::uint8_t> buffer(32768);
    bool ok = true;
    for (;;) {
        // Asked to end: the copy stops here and the old file stays as it was.
        if (pc().quitRequested()) {
            ok = false;
            break;
        }
        std::size_t got = 0, put = 0;
        if (dos().read(in, buffer.data(), buffer.size(), got) != 0) {
            ok = false;
            break;
        }
        if (got == 0) break;
        if (dos().write(out, buffer.data(), got, put) != 0 || put != got) {
            ok = false;
            break;
        }
    }
    dos().close(in);
    ok = dos().close(out) == 0 && ok;
    ok = ok && dos().replace(temp, to) == 0;
    if (!ok) dos().remove(temp);  // nothing half-copied is left
    return ok;
}

// The files a pattern (wildcards allowed in the name) names, with their directory.
std::vector<std::string> matching(const std::string &pattern) {
    std::vector<std::string> out;
    FindRecord rec;
    const std::string dir(dirPart(pattern));
    for (std::uint16_t e = dos().findFirst(pattern, 0, rec); e == 0; e = dos().findNext(rec))
        out.push_back(dir + rec.name);
    return out;
}

int doCopy(const std::vector<std::string> &w, const Output &o) {
    std::vector<std::string> names;
    for (std::size_t i = 1; i < w.size(); ++i)
        if (w[i][0] != '/') names.push_back(w[i]);
    if (names.empty()) {
        o.write("Required parameter missing\r\n");
        return 1;
    }
    const std::string target = names.size() > 1 ? trimTrailing(names[1]) : std::string(".");
    const std::vector<std::string> sources = matching(names[0]);
    if (sources.empty()) {
        o.write("File not found - " + names[0] + "\r\n");
        o.write("        0 file(s) copied\r\n");
        return 1;
    }
    int copied = 0;
    const bool toDir = isDirectory(target) || target == ".";
    for (const std::string &src : sources) {
        if (pc().quitRequested()) break;
        std::string dst = target;
        if (toDir) {
            std::string t = target == "." ? std::string() : target;
            if (!t.empty() && t.back() != '\\' && t.back() != ':') t += '\\';
            dst = t + std::string(baseName(src));
        }
        if (upper(dst) == upper(src) || dos().sameFile(src, dst)) {
            o.write("File cannot be copied onto itself\r\n");
            continue;
        }
        if (copyOne(src, dst)) ++copied;
    }
    char line[48];
    std::snprintf(line, sizeof line, "%9d file(s) copied\r\n", copied);
    o.write(line);
    return copied > 0 ? 0 : 1;
}

int doDel(const std::vector<std::string> &w, const Output &o) {
    if (w.size() < 2) {
        o.write("Required parameter missing\r\n");
        return 1;
    }
    std::string pattern = trimTrailing(w[1]);
    if (isDirectory(pattern)) {
        if (pattern.back() != '\\' && pattern.back() != ':') pattern += '\\';
        pattern += "*.*";
    }
    const std::vector<std::string> files = matching(pattern);
    if (files.empty()) {
        o.write("File not found\r\n");
        return 1;
    }
    for (const std::string &f : files)
        if (dos().remove(f) != 0) o.write("Access denied\r\n");
    return 0;
}

int doCd(const std::vector<std::string> &w, const Output &o) {
    if (w.size() < 2) {
        std::string dir;
        const char d = dos().currentDrive();
        dos().currentDirectory(d, dir);
        o.write(std::string(1, d) + ":\\" + dir + "\r\n");
        return 0;
    }
    if (dos().chdir(trimTrailing(w[1])) != 0) {
        o.write("Invalid directory\r\n");
        return 1;
    }
    return 0;
}

int doDir(const std::vector<std::string> &w, const Output &o) {
    std::string pattern = w.size() > 1 ? trimTrailing(w[1]) : std::string();
    if (pattern.empty() || isDirectory(pattern)) {
        if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != ':') pattern += '\\';
        pattern += "*.*";
    }
    const char drive = pattern.size() > 1 && pattern[1] == ':'
                           ? static_cast<char>(std::toupper(static_cast<unsigned char>(pattern[0])))
                           : dos().currentDrive();
    const std::string label = dos().volumeLabel(drive);
    o.write(" Volume in drive " + std::string(1, drive) +
            (label.empty() ? " has no label\r\n" : " is " + label + "\r\n"));
    FindRecord rec;
    int files = 0;
    for (std::uint16_t e = dos().findFirst(pattern, kAttrDirectory, rec); e == 0;
         e = dos().findNext(rec)) {
        char line[64];
        if (rec.attrib & kAttrDirectory)
            std::snprintf(line, sizeof line, "%-12s    <DIR>\r\n", rec.name);
        else
            std::snprintf(line, sizeof line, "%-12s %10u\r\n", rec.name,
                          static_cast<unsigned>(rec.size));
        o.write(line);
        ++files;
    }
    if (files == 0) {
        o.write("File not found\r\n");
        return 1;
    }
    return 0;
}

int doType(const std::vector<std::string> &w, const Output &o) {
    if (w.size() < 2) return 1;
    std::uint16_t h = 0;
    if (dos().open(w[1], kOpenRead, h) != 0) {
        o.write("File not found - " + w[1] + "\r\n");
        return 1;
    }
    std::string text(4096, '\0');
    for (;;) {
        std::size_t got = 0;
        if (dos().read(h, text.data(), text.size(), got) != 0 || got == 0) break;
        o.write(std::string_view(text.data(), got));
    }
    dos().close(h);
    return 0;
}

int runProgramWords(const std::vector<std::string> &w, const Output &o) {
    std::string name = upper(baseName(w[0]));
    if (auto dot = name.find('.'); dot != std::string::npos) {
        const std::string ext = name.substr(dot + 1);
        name = name.substr(0, dot);
        if (ext == "BAT") {
            if (BatchChain &batch = chain(); batch.depth > 0) {
                batch.next = w[0];
                return 0;
            }
            return runBatchFile(w[0]);
        }
    }
    auto it = programs().find(name);
    if (it != programs().end()) return it->second(w);
    // A batch file of that name in the current directory.
    std::uint16_t h = 0;
    const std::string bat = std::string(w[0]) + ".BAT";
    if (dos().open(bat, kOpenRead, h) == 0) {
        dos().close(h);
        if (BatchChain &batch = chain(); batch.depth > 0) {
            batch.next = bat;
            return 0;
        }
        return runBatchFile(bat);
    }
    o.write("Bad command or file name\r\n");
    return 1;
}

}  // namespace

std::vector<std::string> commandWords(std::string_view line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.emplace_back(line.substr(start, i - start));
    }
    return out;
}

void registerCommandProgram(const std::string &name, CommandProgram program) {
    programs()[upper(name)] = std::move(program);
}

void unregisterCommandProgram(const std::string &name) {
    programs().erase(upper(name));
}

int runCommand(std::string_view line) {
    // Redirection: ">target" anywhere on the line (">nul:" is the null device).
    std::string text(line);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    Output out;
    if (auto gt = text.find('>'); gt != std::string::npos) {
        std::string rest = text.substr(gt + 1);
        text = text.substr(0, gt);
        const std::vector<std::string> target = commandWords(rest);
        if (!target.empty()) {
            if (isNullDevice(target[0])) {
                out.null = true;
            } else {
                out.file = dosFopenReplacing(target[0].c_str(), "wb");
                if (!out.file) {
                    conWrite("File creation error\r\n");
                    return 1;
                }
            }
        }
    }
    std::vector<std::string> w = commandWords(text);
    int code = 0;
    if (!w.empty()) {
        // "cd.." and "cd\" are one word in DOS.
        std::string first = upper(w[0]);
        for (const char *cmd : {"CD", "CHDIR"}) {
            const std::string c = cmd;
            if (first.size() > c.size() && first.compare(0, c.size(), c) == 0 &&
                (first[c.size()] == '.' || first[c.size()] == '\\')) {
                w.insert(w.begin() + 1, w[0].substr(c.size()));
                w[0] = c;
                first = c;
            }
        }
        if (first == "REM") {
        } else if (first == "ECHO") {
            std::string rest;
            for (std::size_t i = 1; i < w.size(); ++i) rest += (i > 1 ? " " : "") + w[i];
            if (upper(rest) != "OFF" && upper(rest) != "ON") out.write(rest + "\r\n");
        } else if (first.size() == 2 && first[1] == ':' &&
                   std::isalpha(static_cast<unsigned char>(first[0]))) {
            if (dos().setCurrentDrive(first[0]) != 0) {
                out.write("Invalid drive\r\n");
                code = 1;
            }
        } else if (first == "COPY") {
            code = doCopy(w, out);
        } else if (first == "DEL" || first == "ERASE") {
            code = doDel(w, out);
        } else if (first == "CD" || first == "CHDIR") {
            code = doCd(w, out);
        } else if (first == "MD" || first == "MKDIR") {
            code = w.size() > 1 && dos().mkdir(w[1]) == 0 ? 0 : 1;
            if (code) out.write("Unable to create directory\r\n");
        } else if (first == "RD" || first == "RMDIR") {
            code = w.size() > 1 && dos().rmdir(w[1]) == 0 ? 0 : 1;
            if (code) out.write("Invalid path, not directory,\r\nor directory not empty\r\n");
        } else if (first == "DIR") {
            code = doDir(w, out);
        } else if (first == "TYPE") {
            code = doType(w, out);
        } else {
            try {
                code = runProgramWords(w, out);
            } catch (const ProgramExit &e) {
                code = e.code;
                if (pc().quitRequested()) {
                    if (out.file) dosFclose(out.file);
                    throw;
                }
            }
        }
    }
    if (out.file && dosFclose(out.file) != 0) conWrite("File creation error\r\n");
    return code;
}

namespace {

constexpr int kCtrlZ = 0x1A;

// Reads the batch line that starts `offset` bytes into the file, as
// COMMAND.COM does: the file is opened for each line, so it holds no handle
// while the line runs. The line is read whole and cut at the command line's
// length; the rest is dropped, never run. -1 when the file cannot be read,
// 0 at its end, 1 with a line (offset moved past it).
int readBatchLine(const std::string &path, long &offset, std::string &line) {
    line.clear();
    std::FILE *f = dosFopen(path.c_str(), "rb");
    if (!f) return -1;
    struct Close {
        std::FILE *f;
        ~Close() { dosFclose(f); }
    } close{f};
    if (offset > 0 && dosFseek(f, offset, SEEK_SET) != 0) return 0;
    long skipped = 0;
    for (int c; (c = dosFgetc(f)) != EOF && c != kCtrlZ;) {
        ++offset;
        if (c == '\n') return 1;
        if (line.size() < kCommandLineMax) {
            line += static_cast<char>(c);
        } else if (++skipped % 65536 == 0) {
            // A very long line takes its time to skip, and can be ended.
            pc().advance(kBatchLineCost);
            if (pc().quitRequested()) return 0;
        }
    }
    return line.empty() && skipped == 0 ? 0 : 1;
}

// The batch file's full path, drive and folders from the root, as
// COMMAND.COM keeps it: a line that changes the drive or the directory does
// not lose the file. Kept as given when its drive is not mapped.
std::string fullBatchPath(const std::string &name) {
    char drive = dos().currentDrive();
    std::string rest = name;
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
        drive = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        rest = name.substr(2);
    }
    if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/'))
        return std::string(1, drive) + ":" + rest;
    std::string dir;
    if (dos().currentDirectory(drive, dir) != 0) return name;
    return std::string(1, drive) + ":\\" + dir + (dir.empty() ? "" : "\\") + rest;
}

}  // namespace

int runBatchFile(std::string_view name) {
    std::string path(name);
    bool echo = true;
    int code = 0;
    BatchChain &batch = chain();
    ++batch.depth;
    struct Leave {
        BatchChain &batch;
        ~Leave() {
            --batch.depth;
            batch.next.reset();
        }
    } leave{batch};
    if (baseName(path).find('.') == std::string_view::npos) path += ".BAT";
    path = fullBatchPath(path);
    long offset = 0;
    std::string line;
    if (readBatchLine(path, offset, line) < 0) return -1;
    offset = 0;
    for (;;) {
        pc().advance(kBatchLineCost);
        pc().host().pump(pc());
        if (pc().quitRequested()) return code;
        const int got = readBatchLine(path, offset, line);
        if (got < 0) {
            conWrite("Batch file missing\r\n");
            return 1;
        }
        if (got == 0) return code;
        while (!line.empty() && line.back() == '\r') line.pop_back();
        bool quiet = false;
        std::size_t lead = line.find_first_not_of(" \t");
        if (lead == std::string::npos) continue;
        line = line.substr(lead);
        if (line[0] == '@') {
            quiet = true;
            line = line.substr(1);
        }
        const std::string u = upper(line);
        if (u == "ECHO OFF") {
            echo = false;
            continue;
        }
        if (echo && !quiet) {
            std::string dir;
            const char d = dos().currentDrive();
            dos().currentDirectory(d, dir);
            conWrite("\r\n" + std::string(1, d) + ":\\" + dir + ">" + line + "\r\n");
        }
        code = runCommand(line);
        if (pc().quitRequested()) return code;
        if (batch.next) {
            // Control goes to the other batch file for good: no later line
            // of this one runs.
            path = *batch.next;
            batch.next.reset();
            if (baseName(path).find('.') == std::string_view::npos) path += ".BAT";
            path = fullBatchPath(path);
            offset = 0;
        }
    }
}

}  // namespace vpc
