// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/startup/main.h"

#include <cctype>
#include <cstring>

#include "common/gameport.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_crt.h"
#include "platform/machine/exit.h"
#include "platform/machine/machine.h"
#include "player/events/events.h"
#include "player/graphics/graphics.h"
#include "player/graphics/vga_modes.h"
#include "player/graphics/view.h"
#include "player/services/localise.h"
#include "player/services/services.h"
#include "player/shot/avenues.h"
#include "player/shot/quicksave.h"
#include "player/shot/scores.h"
#include "player/shot/shot.h"
#include "player/shot/shot_runner.h"
#include "player/sound/midi.h"
#include "player/sound/sound.h"
#include "player/startup/event_loop.h"
#include "player/startup/private/startup_state.h"
#include "player/startup/startup.h"
#include "player/stream/stream.h"

using vpc::conPrintf;

const char *const errmsg[kErrorMessages] = {
    "Write Protect",
    "Unknown Unit",
    "Drive Not Ready",
    "Unknown Command",
    "Data Error (CRC)",
    "Bad Request",
    "Seek Error",
    "Unknown Media Type",
    "Sector Not Found",
    "POP",
    "Write Fault",
    "Read Fault",
    "General Failiure",
    "RES",
    "RES",
    "Invalid Disk Change",
};

namespace {

constexpr std::uint16_t kReadFaultCode = 11;
constexpr int kReadFaultRetries = 10;              // the tenth fault in a shot ends the program
constexpr unsigned kXmsRequiredKB = 1000;          // build 4.32
constexpr unsigned kConventionalRequiredKB = 300;  // build 4.32
constexpr int kReelMagicId = 0x524D;               // "RM"
constexpr std::int16_t kReportPauseTicks = 72;
constexpr std::int16_t kJoystickSettleTicks = 20;
constexpr const char *kOptionsWithValue = "SCdPmrsY";

const char *const kUsage[] = {
    "Quivex Playback Engine.\n",
    "QVXPLAY [-S file] [-C drive] [-d drive] [-P path]",
    "        [-a] [-m file] [-s n]",
    "\t-S file     \tOverride Start Shot ('START.SHT')",
    "\t-C drive    \tSelect CD-ROM Drive Letter",
    "\t-d drive    \tSelect Data Drive Letter",
    "\t-P path     \tSelect Data Path",
    "\t-m file     \tMap Files",
    "\t-x          \tDisable XMS Size Check",
    "\t-j          \tEnable Joypad/Gamepad Support",
    "\t-s          \tEnable DigitalAudio AutoDetect",
    "\t-c          \tSoundBlaster etc compatible",
};

// Copies a command-line value into a fixed field, cut to fit.
void setField(char *dst, std::size_t size, const char *src) {
    std::size_t n = std::strlen(src);
    if (n > size - 1) n = size - 1;
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

void TakeDown();

// The take-down, in one place: for a short one MIDI, sound, the tick and the
// events go down; for a full one the screen and the stream too, then the
// message shows. The program then ends.
[[noreturn]] void EndProgram(const PlayerExit &e) {
    TheStartup().QvxMainRunning = false;
    if (e.shortTeardown) {
        MIDI_UnInit();
        SND_UnInit();
        TIM_UnInit();
        KillEvents();
    } else {
        TakeDown();
        if (e.message) conPrintf("%s\n", e.message);
    }
    if (e.fatal) vpc::markFatalEnd();
    vpc::exitProgram(0);
}

[[noreturn]] void Exit(PlayerExit e) {
    if (TheStartup().QvxMainRunning) throw e;
    EndProgram(e);
}

// Before graphics are up: the drivers, the tick and the events go down.
[[noreturn]] void ShortTeardown() {
    PlayerExit e;
    e.shortTeardown = true;
    Exit(e);
}

void TakeDown() {
    MIDI_UnInit();
    SND_UnInit();
    TIM_UnInit();
    KillEvents();
    DisabStickyPal();
    VGATextMode();
    XL_UnInit();
    if (CurrentView() && CurrentView()->XMSHandle != 0) XMS_Free(CurrentView()->XMSHandle);
}

void ApplyCommandLine(int argc, char **argv) {
    StartupState &S = TheStartup();
    Config &config = S.config;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (arg[0] != '-') {
            AddPathAlias(arg);
            continue;
        }
        char letter = arg[1];
        if (letter == 0) continue;  // a lone '-'
        const char *value = nullptr;
        if (std::strchr(kOptionsWithValue, letter)) {
            if (arg[2]) {
                value = arg + 2;
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                continue;  // the last argument has no value: the option does nothing
            }
        }
        switch (letter) {
            case 'S':
                setField(S.StartShot, sizeof S.StartShot, value);
                break;
            case 'C':
            case 'd':
                if (value[0])
                    config.CDDrive =
                        static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
                break;
            case 'P':
                setField(S.DataPath, sizeof S.DataPath, value);
                break;
            case 'm':
                setField(S.MapFiles, sizeof S.MapFiles, value);
                break;
            case 's':
                config.DigiEnable = 1;
                config.DigiDetect = 1;
                break;
            case 'x':
                S.DisableXMSSize = 1;
                break;
            case 'j':
                config.JoyEnable = 1;
                config.JoyDetect = 1;
                break;
            case 'c':
                config.Clone = 1;
                break;
            case '?':
                for (const char *line : kUsage) conPrintf("%s\n", line);
                vpc::exitProgram(0);
            default:
                break;  // -r, -Y and unknown letters
        }
    }
}

void LoadMapFile() {
    if (!TheStartup().MapFiles[0]) return;
    static const char *const kWhy[] = {"", "out of memory", "a line without '=' or line end",
                                       "too many names"};
    int rc = AllocMapFile(TheStartup().MapFiles);
    if (rc < 0) conPrintf("\x10 Map file %s not used: %s.\n", TheStartup().MapFiles, kWhy[-rc]);
}

void CalibrateJoystick() {
    StartupState &S = TheStartup();
    Config &config = S.config;
    conPrintf("\x10 Joystick/Gamepad Enabled.\n");
    SetJoypadMode(1);
    if (config.JoyDetect) {
        while (JoypadMode() == 1) {
            conPrintf("  Select Upper Left position and press Fire.\n");
            int absent = MeasureUpperLeft();
            if (!absent) {
                conPrintf("  Select Lower Right position and press Fire.\n");
                absent = MeasureLowerRight();
            }
            if (absent) {
                // Nothing on the game port at all: the test below could never
                // be ended, so the player goes on without a joystick. The rest
                // of the input (the mouse found, its pointer) stays as it is.
                conPrintf("  Joystick/Gamepad not found.\n");
                SetJoypadMode(0);
                return;
            }
            CalibrateGamePad();
            conPrintf("  Joystick/Gamepad now calibrated.\n");
            conPrintf("\x10 Testing Joystick/Gamepad: (A = Done, B = Again)\n");
            Delay(kJoystickSettleTicks);
            for (;;) {
                S.exitloop = static_cast<std::int16_t>(ReadGamePad());
                if (S.exitloop & 0x01) conPrintf("\b\b\b\b\bRight");
                if (S.exitloop & 0x02) conPrintf("\b\b\b\b\bLeft ");
                if (S.exitloop & 0x04) conPrintf("\b\b\b\b\bDown ");
                if (S.exitloop & 0x08) conPrintf("\b\b\b\b\bUp   ");
                if (S.exitloop & 0x10) {
                    SetJoypadMode(2);
                    break;
                }
                if (S.exitloop & 0x20) break;
                if (S.exitloop == 0) conPrintf("\b\b\b\b\bNone ");
                // The original polls flat out; here the machine gets its turn
                // so the stick and the tick move on.
                vpc::pc().idle();
            }
            conPrintf("\n");
        }
    } else {
        SetGamePad(config.x1, config.x2, config.y1, config.y2);
        CalibrateGamePad();
        SetJoypadMode(2);
    }
    conPrintf("  Joystick/Gamepad ready to use!\n");
}

}  // namespace

void ResetGlobals() {
    StartupReset();   // the start shot, the paths, the drives and the configuration as loaded
    EventsReset();    // the tick, the pointer, the ring and the timers start as loaded
    GraphicsReset();  // views and the pointer of an earlier run lived in its memory
    ShotReset();      // no shot running, no calls to return from, no score kept or quick save made
    SoundReset();     // the card, the samples and MIDI start as loaded: every effect slot free
    StreamReset();    // the stream engine starts as loaded: no stream played
    vpc::pc().setProgramState("shot", "");  // no shot of this run is up yet
    ResetLocalisation();
    ResetServices();
    ResetGamePort();  // shared with the installer: no stick calibrated yet
}

void SetConfigDefaults(Config *c) {
    std::memset(c, 0, sizeof *c);
    c->Processor = 486;
    setField(c->Bus, sizeof c->Bus, "DX");
    c->CDDrive = 'D';
    c->JoyEnable = 0;
    c->JoyDetect = 1;
    c->DigiEnable = 1;
    c->DigiDetect = 0;
    c->d_id = static_cast<std::int16_t>(0xE015);
    c->d_port = 0x220;
    c->d_irq = 5;
    c->d_dma = 1;
    setField(c->d_name, sizeof c->d_name, "Soundblaster 16");
    c->MidiEnable = 1;
    c->m_id = static_cast<std::int16_t>(0xA002);
    c->m_port = 0x388;
    setField(c->m_name, sizeof c->m_name, "FM");
    c->Clone = 0;
}

void CloseDown(const char *message, bool fatal) {
    PlayerExit e;
    e.message = message;
    e.fatal = fatal;
    Exit(e);
}

int CritErrHndl(std::uint16_t errval, std::uint16_t ax, std::uint16_t, std::uint16_t) {
    bool diskError = (ax & 0x8000) == 0;
    std::uint16_t code = errval & 0xFF;
    if (diskError && code == kReadFaultCode) {
        if (++TheStartup().DOSErrorRetrys < kReadFaultRetries) return 1;
    }
    TakeDown();
    conPrintf("A Critical Error occured:\n");
    if (diskError)
        conPrintf("Drive '%c:' Error: %s", 'A' + (ax & 0xFF),
                  code < kErrorMessages ? errmsg[code] : "Unknown Error");
    conPrintf("\nYou are advised to reboot your computer before continuing.\n");
    return 2;
}

static int RunPlayer(int argc, char **argv);

int QvxMain(int argc, char **argv) {
    ResetGlobals();
    // Every fatal exit below unwinds to here (CloseDown).
    TheStartup().QvxMainRunning = true;
    struct Running {
        ~Running() { TheStartup().QvxMainRunning = false; }
    } running;
    try {
        return RunPlayer(argc, argv);
    } catch (const PlayerExit &e) {
        EndProgram(e);
    }
}

static int RunPlayer(int argc, char **argv) {
    StartupState &S = TheStartup();
    Config &config = S.config;
    // The host's quit request ends the player from any wait, as Ctrl+Esc does
    // in the main loop.
    vpc::pc().setQuitHandler([] { CloseDown("User Aborted."); });
    InstallQuickSave();
    // The banner; the console is unbuffered, so each line shows at once.
    conPrintf("\n%s\n\n", PlayerBuild() == 431 ? "QVX Playback Engine 4.31 10-Oct-94"
                                               : "QVX Playback Engine 4.32 17-Oct-94");
    // DOS critical errors (a drive not ready, a read fault) come to CritErrHndl.
    vpc::dos().setCriticalHandler(
        [](std::uint16_t e, std::uint16_t ax, std::uint16_t bp, std::uint16_t si) {
            return static_cast<vpc::CriticalAction>(CritErrHndl(e, ax, bp, si));
        });
    // The configuration: built-in defaults, then the configuration file if there is one.
    SetConfigDefaults(&config);
    if (std::FILE *f = vpc::dosFopen(kConfigFileName, "rt")) {
        conPrintf("\x10 Using configuration file.\n");
        config.DigiDetect = 0;
        config.JoyDetect = 0;
        ScanPlayerConfig(f, &config);
        vpc::dosFclose(f);
    } else {
        conPrintf("\x10 No configuration file found - Using built-in defaults.\n");
    }
    // The command line, the drive map and the drives the data and the CD-ROM are on.
    ApplyCommandLine(argc, argv);
    LoadMapFile();
    S.DataDrive = S.CDROMDrive =
        static_cast<std::int16_t>(static_cast<signed char>(config.CDDrive));
    S.SBCompatible = config.Clone;

    // Conventional memory: the 4.32 build refuses to run in too little.
    unsigned freeKB = FreeMemory();
    conPrintf("\x10 Free memory after loading: %dk\n", freeKB);
    unsigned required = PlayerBuild() == 431 ? 0 : kConventionalRequiredKB;
    if (freeKB < required) {
        conPrintf("  Aborting - %dk more conventional memory required!\n", required - freeKB);
        vpc::markFatalEnd();
        vpc::exitProgram(0);
    }

    // The event queue and the timer.
    InitEvents();
    TIM_Init();

    // The processor and bus decide between full and reduced digital audio.
    conPrintf("\x10 Processor: %d %s - ", config.Processor, config.Bus);
    if (config.Bus[0] == 'S' || config.Processor < 486) {
        conPrintf("Reduced Digital Audio in effect.\n");
        S.FullDigitalAudio = 0;
    } else {
        conPrintf("Full Digital Audio Support.\n");
        S.FullDigitalAudio = 1;
    }

    // The digital sound and MIDI drivers, as configured or detected.
    if (!SND_Init(config.DigiEnable, config.DigiDetect, config.d_id, config.d_port, config.d_irq,
                  config.d_dma, config.d_name))
        ShortTeardown();
    if (!MIDI_Init(config.MidiEnable, config.m_name, config.m_id, config.m_port, config.m_irq))
        ShortTeardown();

    // Extended memory: the driver and, for 4.32, the largest block it can give.
    if (XMS_Exists()) {
        XMS_Stat stat{};
        XMS_Available avail{};
        XMS_Status(&stat);
        conPrintf("\x10 XMS Driver %X.%.2X\n", stat.version >> 8, stat.version & 0xFF);
        XMS_Avail(&avail);
        conPrintf("  Largest Block : %d KBytes.\n", avail.largest_block);
        conPrintf("  Total XMS Free: %d KBytes.\n", avail.total_free_memory);
        if (PlayerBuild() != 431 && !S.DisableXMSSize && avail.largest_block < kXmsRequiredKB) {
            conPrintf("\x10 Aborting - %d KBytes XMS Required\n", kXmsRequiredKB);
            ShortTeardown();
        }
    } else {
        conPrintf("\n\x10 Aborting - XMS Driver not found.\n");
        ShortTeardown();
    }

    // A VGA card that takes 16-bit register writes.
    if (CheckVGA() == -1) {
        conPrintf("\n\x10 Aborting - 16Bit Register Compatible VGA Card required\n");
        ShortTeardown();
    }

    // A ReelMagic card, and whether its driver has the palette fix.
    S.id = static_cast<std::int16_t>(FindRMDriver());
    if (S.id == kReelMagicId) {
        if (FindPalFix()) {
            SetPaletteFix(true);
            conPrintf("\x10 ReelMagic Card Detected. (Palette Fix Enabled)\n");
        } else {
            SetPaletteFix(false);
            conPrintf("\x10 ReelMagic Card Detected.\n");
        }
    }

    // The joystick, when enabled.
    if (config.JoyEnable) CalibrateJoystick();

    // The CD-ROM drive and its volume label.
    conPrintf("\x10 CD-ROM Drive '%c:' ", S.CDROMDrive);
    if (const char *label = CheckCDROM(static_cast<char>(S.CDROMDrive))) {
        conPrintf("Volume: %s\n", label);
    } else {
        conPrintf("Not Found!\n");
        ShortTeardown();
    }

    // The scores, the views and the stream engine.
    InitScores();
    InitViews();
    if (!XL_Init()) {
        conPrintf("\x10 NXL Initialisation failed!\n");
        ShortTeardown();
    }

    // The mouse; without one the pointer starts in the middle of the screen.
    if (MouseFound()) {
        conPrintf("\x10 Mouse found.\n");
    } else {
        conPrintf("\x10 Mouse (or Driver) not found.\n");
        SetPointer(160, 100);
    }

    // A pause to read the report, then the first view with its palette.
    Delay(kReportPauseTicks);
    SetCurrentShot(nullptr);
    SetCurrentView(StartingView());
    // Without a view nothing can be drawn; end as a shot without memory does.
    if (!CurrentView()) CloseDown("Out of memory.");
    EnabStickyPal();
    ViewHWInit(CurrentView(), 1);

    // The first shot, then the event loop until the game ends.
    if (ExecuteShot(S.StartShot) != 0) CloseDown("Failed to find data files.");
    EventLoop();
}

bool FullDigitalAudioOn() {
    return TheStartup().FullDigitalAudio != 0;
}
bool SoundBlasterClone() {
    return TheStartup().SBCompatible != 0;
}
char DataDriveLetter() {
    return static_cast<char>(TheStartup().DataDrive);
}
const char *DataPath() {
    return TheStartup().DataPath;
}
void SetDataPath(const char *path) {
    setField(TheStartup().DataPath, sizeof TheStartup().DataPath, path);
}
void ResetReadRetries() {
    TheStartup().DOSErrorRetrys = 0;
}
