// SPDX-License-Identifier: GPL-3.0-or-later
// The song goes through the player's own MIDI code (its loader, the kit's
// sequencer, the FM synth with the banks or the General-MIDI synth, and the
// mixer) on a headless machine, and the mixer's output is captured.
#include "tools/midi/midi_render.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/options.h"
#include "platform/machine/exit.h"
#include "platform/machine/machine.h"
#include "platform/soundkit/midi/smf.h"
#include "platform/soundkit/mixer.h"
#include "platform/soundkit/sos_midi.h"
#include "player/services/localise.h"
#include "player/sound/midi.h"
#include "player/startup/private/startup_state.h"
#include "player/startup/startup.h"
#include "tools/common/player_limits.h"

namespace fs = std::filesystem;

namespace qvxtool {

namespace {

const char kUsage[] =
    "usage: qvxtool midi render IN.mid OUT.wav [--synth fm|gm] [--soundfont FILE] [--seconds N]\n"
    "                          [--banks DIR]\n"
    "Plays the song once through the player's MIDI code and writes what is heard (44100 Hz\n"
    "stereo). The FM synth takes melodic.bnk and drum.bnk from DIR (default: the current\n"
    "folder), as the player does; --seconds stops earlier (default: the song's end, at most\n"
    "600 s).\n";

}  // namespace

int midiRenderCommand(int argc, char **argv) {
    std::string in, out, synth = "fm", soundFont, banks = ".";
    double seconds = 600;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i], v;
        std::size_t eq = a.find('=');
        bool option = a.rfind("--", 0) == 0;
        if (option && eq != std::string::npos) {
            v = a.substr(eq + 1);
            a = a.substr(0, eq);
        } else if (option && i + 1 < argc) {
            v = argv[++i];
        }
        if (a == "--synth" && (v == "fm" || v == "gm")) {
            synth = v;
        } else if (a == "--soundfont" && !v.empty()) {
            soundFont = v;
        } else if (a == "--banks" && !v.empty()) {
            banks = v;
        } else if (a == "--seconds" && std::atof(v.c_str()) > 0) {
            seconds = std::atof(v.c_str());
        } else if (!option && in.empty()) {
            in = a;
        } else if (!option && out.empty()) {
            out = a;
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (in.empty() || out.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::error_code ec;
    const auto size = fs::file_size(in, ec);
    if (ec) {
        std::fprintf(stderr, "qvxtool midi: %s: cannot read (%s)\n", in.c_str(),
                     ec.message().c_str());
        return 1;
    }
    if (size > tools::MaxSongBytes()) {
        std::fprintf(stderr,
                     "qvxtool midi: %s: %ju bytes, over the player's song limit of %zu bytes: the "
                     "player cannot load it, so it cannot be rendered as the player plays it\n",
                     in.c_str(), static_cast<std::uintmax_t>(size), tools::MaxSongBytes());
        return 1;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (std::FILE *f = std::fopen(in.c_str(), "rb")) {
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
    }
    vpc::MidiSong song;
    if (vpc::SmfError e = vpc::parseSmf(bytes, song); e != vpc::SmfError::None) {
        std::fprintf(stderr, "qvxtool midi: %s: %s\n", in.c_str(), vpc::smfErrorText(e));
        return 1;
    }
    vpc::HostOptions options = vpc::hostOptions();
    options.soundFont = soundFont;
    vpc::setHostOptions(options);
    vpc::HeadlessHost host;
    vpc::Machine machine(host);
    vpc::setCurrentMachine(&machine);
    int rc = 0;
    try {
        // C: holds the banks, as the player's current folder does; D: the song.
        vpc::dos().mount('C', {fs::absolute(banks)}, "");
        vpc::dos().mount('D', {fs::absolute(in).parent_path()}, "");
        ResetLocalisation();
        TheStartup().DataDrive = 'D';
        TheStartup().DataPath[0] = 0;
        std::string error;
        if (!machine.device<vpc::Mixer>().startCapture(out, error)) {
            std::fprintf(stderr, "qvxtool midi: %s\n", error.c_str());
            vpc::setCurrentMachine(nullptr);
            return 1;
        }
        const bool fm = synth == "fm";
        if (!MIDI_Init(1, fm ? "FM" : "General MIDI",
                       static_cast<std::int16_t>(fm ? _MIDI_FM : _MIDI_MPU_401), fm ? 0x388 : 0x330,
                       0)) {
            std::fprintf(stderr,
                         "qvxtool midi: the player's MIDI set-up failed (the FM synth needs "
                         "melodic.bnk and drum.bnk in %s; the General-MIDI synth a SoundFont)\n",
                         banks.c_str());
            rc = 1;
        } else {
            MIDI_LoadSong(fs::path(in).filename().string().c_str(), 1);
            MIDI_StartSong();
            // To the song's end and a second for the last notes to die away.
            const double length = static_cast<double>(song.length) / 1e9 + 1;
            const auto end = static_cast<std::int64_t>(std::min(seconds, length) * 60);
            while (machine.ticks() < end) machine.idle();
            MIDI_StopSong();
            MIDI_UnLoadSong();
            MIDI_UnInit();
        }
        machine.device<vpc::Mixer>().stopCapture();
    } catch (const vpc::ProgramExit &) {
        std::fprintf(stderr, "qvxtool midi: the player stopped while playing %s\n", in.c_str());
        rc = 1;
    }
    vpc::setCurrentMachine(nullptr);
    if (rc) std::remove(out.c_str());
    return rc;
}

}  // namespace qvxtool
