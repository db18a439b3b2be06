// SPDX-License-Identifier: GPL-3.0-or-later
// Full installation, the directory editors, copying and de-installation.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "installer/inst_state.h"
#include "installer/install_main.h"
#include "installer/operations.h"
#include "installer/readme.h"
#include "installer/screen.h"
#include "platform/dos/command.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_crt.h"
#include "platform/machine/machine.h"

namespace inst {

namespace {

constexpr int kMaxDirChars = 31;
constexpr const char *kDefaultDir = "C:\\GAMES\\TORVA ";
constexpr const char *kInvalidDir = "Invalid Directory! -- Please retry..";
constexpr const char *kDriveLetterLine = "Please specify drive letter, e.g. 'C:\\'";

const char *const kGameFiles[] = {"HMIDRV.DRV",   "HMIDET.DRV", "HMIMDRV.DRV", "DRUM.BNK",
                                  "MELODIC.BNK",  "TWANG.HMI",  "INSTALL.EXE", "INSTALL.DCB",
                                  "INSTFONT.RAW", "README.TXT", "QVXPLAY.EXE", "VOKSTEL.RAW"};
const char *const kGravisFiles[] = {"LOADPATS.EXE", "TORPATCH.INI"};

// The line editor of the directory prompts on row `y`: edits S.InstallDir,
// whose last character is the cursor cell. 1 on Enter, -1 on Esc.
int EditDirectory(int y) {
    int pos = static_cast<int>(std::strlen(S.InstallDir)) - 1;
    if (pos < 0) {
        std::strcpy(S.InstallDir, " ");
        pos = 0;
    }
    return EditLine(S.InstallDir, pos, 0, kMaxDirChars, true, y, 12);
}

bool WellFormed(const char *dir) {
    return std::strlen(dir) >= 4 && dir[1] == ':' && dir[2] == '\\';
}

// The opening both directory prompts share: the box with its green lines
// from y=106 down, the text on row `editY` and its editor; the band shown
// first is (bandY, bandRows). A text that is not a drive, colon and
// backslash and at least one more character beeps and is edited again.
// 1 with a well-formed text, -1 on Esc.
int EnterDirectory(std::initializer_list<const char *> lines, int editY, int bandY, int bandRows) {
    for (;;) {
        RestoreBackground();
        ShadeBox(24, 100, 272, 80);
        int y = 106;
        for (const char *line : lines) {
            DrawTextCentred(y, kGreen, line);
            y += 12;
        }
        DrawTextCentred(editY, kWhite, S.InstallDir);
        CopyRows(Image::Back, Image::Screen, bandY, bandRows);
        if (EditDirectory(editY) < 0) return -1;
        if (WellFormed(S.InstallDir)) return 1;
        Bell();
    }
}

void InvalidDirectory() {
    DrawTextCentred(168, kRed, kInvalidDir);
    CopyRows(Image::Back, Image::Screen, 168, 32);
    Bell();
    Delay(1400);
}

// A directory element as both prompts take it: at most nine characters as
// typed (the editor leaves its cursor's space after the last), trailing
// spaces dropped as DOS drops them. Empty when the element is refused.
std::string ElementName(const std::string &e) {
    if (e.size() > 9) return {};
    std::string name = e;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

std::vector<std::string> Elements(const char *dir) {
    std::vector<std::string> out;
    std::string cur;
    for (const char *p = dir + 3; *p; ++p) {
        if (*p == '\\') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    out.push_back(cur);
    return out;
}

}  // namespace

std::string InstallPath() {
    std::string p = S.InstallDir;
    while (!p.empty() && p.back() == ' ') p.pop_back();
    return p;
}

namespace {

// The current drive and directory back to where the installer started.
void BackToStart() {
    vpc::dos().setCurrentDrive(S.StartDir[0]);
    vpc::dos().chdir(S.StartDir);
}

bool WriteBatchFile(int disk) {
    char path[64], line[64];
    std::snprintf(path, sizeof path, "%s\\DISK%d.BAT", InstallPath().c_str(), disk);
    std::FILE *f = vpc::dosFopenReplacing(path, "wt");
    if (!f) return false;
    std::snprintf(line, sizeof line, "DIR %c: >nul:\n", 'A' + S.CDDriveIndex);
    vpc::dosFputs(line, f);
    if (S.GravisCard == 1) vpc::dosFputs("LOADPATS -iTORPATCH.INI\n ", f);
    std::snprintf(line, sizeof line, "QVXPLAY -P TORVA%d/ ", disk);
    vpc::dosFputs(line, f);
    return vpc::dosFclose(f) == 0;
}

// Runs a command line of the built-in interpreter; true when it worked.
bool Command(const std::string &line) {
    return vpc::runCommand(line) == 0;
}

void MessageBox(const char *title, int titleY) {
    RestoreBackground();
    ShadeBox(24, 100, 272, 80);
    DrawTextCentred(titleY, kGreen, title);
}

}  // namespace

int AskInstallDir() {
    std::strcpy(S.InstallDir, kDefaultDir);
    for (;;) {
        if (EnterDirectory({"Install to which Directory?", kDriveLetterLine}, 140, 40, 158) < 0)
            return -1;
        bool valid = vpc::dos().setCurrentDrive(S.InstallDir[0]) == 0;
        if (valid) {
            const char root[4] = {S.InstallDir[0], ':', '\\', 0};
            vpc::dos().chdir(root);
            if (S.InstallLog) vpc::dosFclose(S.InstallLog);
            const std::string logName =
                std::string(root) + "torva.log";  // whole path: closed elsewhere
            S.InstallLog = vpc::dosFopenReplacing(logName.c_str(), "wt");
            if (S.InstallLog) vpc::dosFprintf(S.InstallLog, "%d\t%s\n", 0, root);
            for (const std::string &e : Elements(S.InstallDir)) {
                const std::string name = ElementName(e);
                if (name.empty()) {
                    valid = false;
                    break;
                }
                int flag = 0;
                if (vpc::dos().chdir(name) != 0) {
                    if (vpc::dos().mkdir(name) != 0 || vpc::dos().chdir(name) != 0) {
                        valid = false;
                        break;
                    }
                    flag = 1;
                }
                if (S.InstallLog) vpc::dosFprintf(S.InstallLog, "%d\t%s\n", flag, e.c_str());
            }
        }
        if (!valid) {
            if (S.InstallLog) {
                vpc::dosFclose(S.InstallLog);
                S.InstallLog = nullptr;
            }
            BackToStart();
            InvalidDirectory();
            continue;
        }
        BackToStart();
        S.InstallFiles = 1;
        return 1;
    }
}

int AskGameDir() {
    std::strcpy(S.InstallDir, kDefaultDir);
    for (;;) {
        if (EnterDirectory(
                {"Which directory is TORVANEX in?", kDriveLetterLine, "Press ESC to ignore."}, 148,
                60, 138) < 0)
            return -1;
        bool valid = vpc::dos().setCurrentDrive(S.InstallDir[0]) == 0;
        if (valid) {
            const char root[4] = {S.InstallDir[0], ':', '\\', 0};
            vpc::dos().chdir(root);
            for (const std::string &e : Elements(S.InstallDir)) {
                const std::string name = ElementName(e);
                if (name.empty() || vpc::dos().chdir(name) != 0) {
                    valid = false;
                    break;
                }
            }
        }
        if (valid) return 1;
        BackToStart();
        InvalidDirectory();
    }
}

void FullInstall() {
    MenuLeave = true;
    ViewReadme();
    if (AskInstallDir() < 0) {
        ShowWarning("TORVANEX Installation is incomplete!");
        S.NextMenu = 0;
        WaitPrompt(1);
        return;
    }
    if (WaitPrompt(0)) return;
    ShowSystemConfig();
    if (WaitPrompt(0)) return;
    ShowSystemConfig2();
    if (WaitPrompt(0)) return;
    if (S.CpuType < 4) {
        ShowSystemWarning("A 486DX or better is required.");
        if (WaitPrompt(2)) return;
    }
    if ((S.DosVersion & 0x0F) < 5) {
        ShowSystemWarning("DOS version 5.00 or better is required.");
        if (WaitPrompt(2)) return;
    }
}

void InstallDrive() {
    MenuLeave = true;
    S.CDDriveIndex = static_cast<std::int16_t>(S.CDFirstDrive + SelectedPosition());
    if (TestCDSpeed() == 0) {
        if (WaitPrompt(0)) return;
        if (S.CDSpeed < 283) {
            ShowSystemWarning("Double speed CD-ROM drive required.");
            if (WaitPrompt(2)) return;
        }
        ShowVideoConfig();
        if (WaitPrompt(0)) return;
        TestVideoSpeed();
        if (WaitPrompt(0)) return;
        if (S.MpegPresent) {
            S.MpegSetting = 0;
            if (WaitPrompt(0)) return;
        }
        ConfigureJoystick();
        MenuLeave = true;
        S.InstallFiles = 1;
    }
}

// A quit request while files are copied ends the installer before the next
// file: nothing more is written, and without its batch files and settings
// the installation does not count as one.
void EndIfAsked() {
    if (vpc::pc().quitRequested()) vpc::pc().idle();  // runs the orderly exit
}

bool CopyGameFiles() {
    MessageBox("-- Installing 'TORVANEX' --", 106);
    CopyRows(Image::Back, Image::Screen, 60, 138);
    const std::size_t startLen = std::strlen(S.StartDir);
    const bool inside = startLen > 0 && std::strncmp(S.StartDir, S.InstallDir, startLen) == 0;
    bool failed = false;
    if (!inside) {
        std::vector<const char *> files(std::begin(kGameFiles), std::end(kGameFiles));
        if (S.GravisCard == 1)
            files.insert(files.end(), std::begin(kGravisFiles), std::end(kGravisFiles));
        for (const char *file : files) {
            EndIfAsked();
            MessageBox("-- Installing 'TORVANEX' --", 106);
            char line[80];
            std::snprintf(line, sizeof line, "Copying %s", file);
            DrawTextCentred(130, kWhite, line);
            std::snprintf(line, sizeof line, " to %s", S.InstallDir);
            DrawTextCentred(144, kWhite, line);
            CopyRows(Image::Back, Image::Screen, 60, 138);
            failed =
                !Command(std::string("copy ") + file + " " + S.InstallDir + " >nul:") || failed;
        }
        EndIfAsked();
        for (int disk = 1; disk <= 3; ++disk) failed = !WriteBatchFile(disk) || failed;
        if (S.InstallLog) {
            failed = vpc::dosFclose(S.InstallLog) != 0 || failed;
            S.InstallLog = nullptr;
        }
        const std::string root(S.InstallDir, 3);
        failed = !Command("copy " + root + "torva.log " + S.InstallDir + " >nul:") || failed;
        Command("del " + root + "torva.log >nul:");
    }
    if (failed) {
        // Not complete: the warning stands instead of the completion box.
        ShowWarning("Could not write all the files!");
        WaitPrompt(2);
        return false;
    }
    RestoreBackground();
    ShadeBox(24, 100, 272, 80);
    DrawTextCentred(110, kWhite, "T o r v a n e x");
    DrawTextCentred(136, kWhite, "Installation Complete!!!");
    CopyRows(Image::Back, Image::Screen, 60, 138);
    WaitPrompt(2);
    return true;
}

void DeInstall() {
    MenuLeave = true;
    FlushKeys();
    std::FILE *log = vpc::dosFopen("TORVA.LOG", "rt");
    if (!log) {
        RestoreBackground();
        ShadeBox(24, 100, 272, 80);
        DrawTextCentred(110, kRed, "TORVA.LOG file not found !!!");
        DrawTextCentred(134, kWhite, "You must be in the same directory");
        DrawTextCentred(148, kWhite, "in which you installed TORVANEX");
        DrawTextCentred(162, kWhite, "to De-install it.");
        CopyRows(Image::Back, Image::Screen, 60, 138);
        Bell();
        S.NextMenu = 0;
        WaitPrompt(2);
        return;
    }
    std::vector<std::string> elements;
    int flag = 0;
    char word[80];
    while (vpc::dosFscanf(log, "%d %79s", &flag, word) == 2) elements.emplace_back(word);
    vpc::dosFclose(log);
    std::string path;
    for (std::size_t i = 0; i < elements.size(); ++i)
        path += i == 0 ? elements[i] : elements[i] + "\\";
    if (path.size() > 3 && path.back() == '\\') path.pop_back();

    Bell();
    RestoreBackground();
    ShadeBox(24, 100, 272, 80);
    DrawTextCentred(106, kRed, "WARNING!");
    DrawTextCentred(120, kWhite, "ALL files in directory");
    DrawTextCentred(134, kGreen, path.c_str());
    DrawTextCentred(148, kWhite, "will be obliterated !");
    DrawTextCentred(162, kWhite, "Do you want to continue (Y/N) ?");
    CopyRows(Image::Back, Image::Screen, 60, 138);
    FlushKeys();
    while (!KeyWaiting()) Pass();
    int k = ReadKey();
    if (k == 0) ReadKey();
    if (k != 'Y' && k != 'y') {
        S.NextMenu = 0;
        Bell();
        return;
    }
    if (!path.empty() && vpc::dos().setCurrentDrive(path[0]) == 0 && vpc::dos().chdir(path) == 0) {
        std::vector<std::string> files;
        vpc::FindRecord rec;
        for (std::uint16_t e = vpc::dos().findFirst("*.*", 0, rec); e == 0;
             e = vpc::dos().findNext(rec))
            files.emplace_back(rec.name);
        for (const std::string &f : files) Command("del " + f + " >nul:");
        for (std::size_t i = elements.size(); i-- > 1;) {
            Command("cd ..");
            std::string name = elements[i];
            while (!name.empty() && name.back() == ' ') name.pop_back();
            if (vpc::dos().rmdir(name) != 0) break;
        }
    }
    RestoreBackground();
    ShadeBox(24, 100, 272, 80);
    DrawTextCentred(122, kWhite, "TORVANEX has been");
    DrawTextCentred(144, kWhite, "successfully DeInstalled !!!");
    CopyRows(Image::Back, Image::Screen, 60, 138);
    Command("cd \\");
    AlarmBeep();
    WaitPrompt(2);
    S.QuitFlag = 1;
    S.ExitMessage = 2;
    S.NoSave = 1;
}

void ViewReadmeItem() {
    ViewReadme();
}

}  // namespace inst
