#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes melodic.txt and drum.txt, the sources of the default FM banks.

Each General-MIDI family of eight programs starts from one hand-made FM voice;
the eight members vary its brightness, harmonics and envelope so neighbours
differ. Drums are voiced one kind at a time (kick, snare, toms, hi-hats,
cymbals, hand percussion) and sound at fixed notes. Run it again after editing
the tables below; `qvxtool bnk make` turns the sources into the .bnk files.
"""
import pathlib

HERE = pathlib.Path(__file__).resolve().parent

# name stem, modulator, carrier (fields as in the bank source), per-member tweaks
FAMILIES = [
    ("PIANO", dict(ksl=1, mult=1, fb=3, ar=15, dr=2, sl=5, rr=4, tl=28, eg=0, ksr=1, fm=1),
     dict(ksl=0, mult=1, ar=15, dr=2, sl=6, rr=5, tl=0, eg=0, ksr=1)),
    ("CHROM", dict(mult=5, fb=2, ar=15, dr=4, sl=7, rr=5, tl=30, eg=0, fm=1),
     dict(mult=1, ar=15, dr=3, sl=8, rr=5, tl=0, eg=0)),
    ("ORGAN", dict(mult=2, fb=1, ar=15, dr=0, sl=0, rr=7, tl=14, eg=1, fm=0),
     dict(mult=1, ar=15, dr=0, sl=0, rr=7, tl=0, eg=1)),
    ("GUITR", dict(mult=3, fb=4, ar=15, dr=3, sl=8, rr=6, tl=26, eg=0, fm=1),
     dict(mult=1, ar=15, dr=2, sl=6, rr=6, tl=0, eg=0)),
    ("BASS", dict(mult=0, fb=5, ar=15, dr=2, sl=4, rr=8, tl=22, eg=0, fm=1),
     dict(mult=1, ar=15, dr=1, sl=3, rr=8, tl=0, eg=1)),
    ("STRNG", dict(mult=1, fb=3, ar=7, dr=1, sl=2, rr=5, tl=24, eg=1, vib=1, fm=1),
     dict(mult=1, ar=6, dr=1, sl=1, rr=5, tl=0, eg=1, vib=1)),
    ("ENSMB", dict(mult=1, fb=2, ar=6, dr=1, sl=2, rr=4, tl=28, eg=1, vib=1, fm=1),
     dict(mult=2, ar=5, dr=1, sl=1, rr=4, tl=2, eg=1, vib=1)),
    ("BRASS", dict(mult=1, fb=5, ar=11, dr=2, sl=3, rr=6, tl=18, eg=1, fm=1),
     dict(mult=1, ar=10, dr=1, sl=2, rr=6, tl=0, eg=1, vib=1)),
    ("REED", dict(mult=2, fb=4, ar=12, dr=2, sl=3, rr=7, tl=24, eg=1, fm=1),
     dict(mult=1, ar=11, dr=1, sl=2, rr=7, tl=0, eg=1)),
    ("PIPE", dict(mult=1, fb=1, ar=9, dr=1, sl=2, rr=7, tl=36, eg=1, vib=1, fm=1),
     dict(mult=1, ar=9, dr=1, sl=1, rr=7, tl=0, eg=1, vib=1)),
    ("LEAD", dict(mult=1, fb=6, ar=15, dr=1, sl=1, rr=7, tl=16, eg=1, fm=1),
     dict(mult=1, ar=15, dr=0, sl=0, rr=7, tl=0, eg=1), 2),
    ("PAD", dict(mult=1, fb=2, ar=4, dr=1, sl=2, rr=3, tl=26, eg=1, vib=1, fm=1),
     dict(mult=1, ar=3, dr=1, sl=1, rr=3, tl=0, eg=1, vib=1)),
    ("SYNFX", dict(mult=7, fb=3, ar=8, dr=2, sl=4, rr=2, tl=30, eg=1, am=1, fm=1),
     dict(mult=1, ar=6, dr=2, sl=3, rr=2, tl=0, eg=1)),
    ("ETHNC", dict(mult=3, fb=3, ar=15, dr=4, sl=8, rr=6, tl=28, eg=0, fm=1),
     dict(mult=1, ar=15, dr=3, sl=7, rr=6, tl=0, eg=0)),
    ("PERC", dict(mult=4, fb=5, ar=15, dr=6, sl=10, rr=7, tl=24, eg=0, fm=1),
     dict(mult=1, ar=15, dr=5, sl=10, rr=7, tl=0, eg=0)),
    ("SFX", dict(mult=13, fb=7, ar=10, dr=3, sl=6, rr=4, tl=10, eg=1, fm=1),
     dict(mult=1, ar=9, dr=3, sl=5, rr=4, tl=0, eg=1)),
]

MULTS = [1, 2, 1, 3, 2, 4, 1, 2]  # per member: the modulator's harmonic, times the family's


def clamp(v, lo, hi):
    return max(lo, min(hi, v))


def op_text(op, wave, modulator):
    keys = ["ksl", "mult", "fb", "ar", "dr", "sl", "rr", "tl", "eg", "ksr", "am", "vib", "fm"]
    if not modulator:
        keys = [k for k in keys if k not in ("fb", "fm")]
    return " ".join(f"{k} {op.get(k, 0)}" for k in keys) + f" wave {wave}"


def member(mod, car, i):
    mod, car = dict(mod), dict(car)
    mod["tl"] = clamp(mod["tl"] + (i % 4) * 3 - 3, 0, 63)  # brighter or duller
    if mod.get("mult", 1) > 0:
        mod["mult"] = clamp(mod["mult"] * MULTS[i] if i in (3, 5) else mod["mult"] + (i // 4), 0, 15)
    mod["fb"] = clamp(mod.get("fb", 0) + (1 if i % 2 else 0), 0, 7)
    car["dr"] = clamp(car.get("dr", 0) + (i // 2) % 2, 0, 15)
    car["rr"] = clamp(car.get("rr", 5) + (1 if i >= 6 else 0), 0, 15)
    return mod, car


def melodic():
    out = ["# Default melodic bank: the 128 General-MIDI programs in order.",
           "# Made by make_sources.py; build with: qvxtool bnk make melodic.txt melodic.bnk", ""]
    for fam in FAMILIES:
        stem, mod, car = fam[0], fam[1], fam[2]
        wave = fam[3] if len(fam) > 3 else 0
        for i in range(8):
            m, c = member(mod, car, i)
            out.append(f"[{stem}{i + 1}]")
            out.append("mod = " + op_text(m, wave if i % 2 else 0, True))
            out.append("car = " + op_text(c, 0 if i < 4 else 1 if stem in ("ORGAN", "PIPE") else 0, False))
            out.append("")
    return "\n".join(out)


# kind: (modulator, carrier, waves)
DRUM_KINDS = {
    "kick": (dict(mult=0, fb=5, ar=15, dr=6, sl=15, rr=8, tl=16, eg=0, fm=1),
             dict(mult=1, ar=15, dr=6, sl=15, rr=8, tl=0, eg=0), (0, 0)),
    "snare": (dict(mult=15, fb=7, ar=15, dr=7, sl=15, rr=8, tl=0, eg=0, fm=1),
              dict(mult=1, ar=15, dr=7, sl=15, rr=8, tl=0, eg=0), (0, 0)),
    "tom": (dict(mult=1, fb=4, ar=15, dr=5, sl=15, rr=7, tl=20, eg=0, fm=1),
            dict(mult=1, ar=15, dr=5, sl=15, rr=7, tl=0, eg=0), (0, 0)),
    "hat": (dict(mult=15, fb=7, ar=15, dr=9, sl=15, rr=10, tl=2, eg=0, fm=1),
            dict(mult=12, ar=15, dr=9, sl=15, rr=10, tl=4, eg=0), (0, 0)),
    "openhat": (dict(mult=15, fb=7, ar=15, dr=5, sl=15, rr=6, tl=2, eg=0, fm=1),
                dict(mult=12, ar=15, dr=5, sl=15, rr=6, tl=4, eg=0), (0, 0)),
    "cymbal": (dict(mult=13, fb=7, ar=15, dr=3, sl=15, rr=4, tl=0, eg=0, fm=1),
               dict(mult=7, ar=15, dr=3, sl=15, rr=4, tl=3, eg=0), (0, 0)),
    "hand": (dict(mult=3, fb=5, ar=15, dr=7, sl=15, rr=8, tl=18, eg=0, fm=1),
             dict(mult=1, ar=15, dr=7, sl=15, rr=8, tl=0, eg=0), (0, 0)),
    "wood": (dict(mult=6, fb=3, ar=15, dr=8, sl=15, rr=9, tl=22, eg=0, fm=1),
             dict(mult=1, ar=15, dr=8, sl=15, rr=9, tl=0, eg=0), (0, 0)),
}

# note: (name, kind, sounding note)
DRUMS = {
    35: ("KICK2", "kick", 28), 36: ("KICK1", "kick", 31), 37: ("STICK", "wood", 72),
    38: ("SNARE1", "snare", 60), 39: ("CLAP", "snare", 66), 40: ("SNARE2", "snare", 64),
    41: ("TOMLO2", "tom", 41), 42: ("HATCL", "hat", 96), 43: ("TOMLO1", "tom", 45),
    44: ("HATPD", "hat", 92), 45: ("TOMMD2", "tom", 48), 46: ("HATOP", "openhat", 96),
    47: ("TOMMD1", "tom", 52), 48: ("TOMHI2", "tom", 55), 49: ("CRASH1", "cymbal", 84),
    50: ("TOMHI1", "tom", 59), 51: ("RIDE1", "cymbal", 90), 52: ("CHINA", "cymbal", 80),
    53: ("RIDEBL", "cymbal", 96), 54: ("TAMB", "openhat", 100), 55: ("SPLASH", "cymbal", 88),
    56: ("COWBL", "wood", 68), 57: ("CRASH2", "cymbal", 82), 58: ("VIBSLP", "hand", 70),
    59: ("RIDE2", "cymbal", 92), 60: ("BONGOH", "hand", 72), 61: ("BONGOL", "hand", 66),
    62: ("CONGMH", "hand", 70), 63: ("CONGOH", "hand", 68), 64: ("CONGOL", "hand", 62),
    65: ("TIMBH", "hand", 74), 66: ("TIMBL", "hand", 68), 67: ("AGOGOH", "wood", 84),
    68: ("AGOGOL", "wood", 79), 69: ("CABASA", "hat", 100), 70: ("MARACA", "hat", 104),
    71: ("WHISTS", "wood", 96), 72: ("WHISTL", "wood", 92), 73: ("GUIROS", "hat", 88),
    74: ("GUIROL", "openhat", 84), 75: ("CLAVES", "wood", 88), 76: ("WOODH", "wood", 80),
    77: ("WOODL", "wood", 74), 78: ("CUICAM", "hand", 78), 79: ("CUICAO", "hand", 72),
    80: ("TRIANM", "hat", 108), 81: ("TRIANO", "openhat", 108),
}


def drums():
    out = ["# Default drum bank: entry n is MIDI note n on channel 10; voice = the note it sounds at.",
           "# Made by make_sources.py; build with: qvxtool bnk make drum.txt drum.bnk", ""]
    for n in range(128):
        if n in DRUMS:
            name, kind, note = DRUMS[n]
            mod, car, (mw, cw) = DRUM_KINDS[kind]
            out += [f"[{name}]", f"voice = {note}", "mod = " + op_text(mod, mw, True),
                    "car = " + op_text(car, cw, False), ""]
        else:
            out += [f"[NONE{n}]", "unused", ""]
    return "\n".join(out)


(HERE / "melodic.txt").write_text(melodic())
(HERE / "drum.txt").write_text(drums())
