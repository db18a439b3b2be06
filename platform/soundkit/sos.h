// SPDX-License-Identifier: GPL-3.0-or-later
// The sound kit: timer service, digital sound, MIDI and card detection.
//
// The programs call it as they called the original kit; the kit itself runs
// on the virtual PC (mixer, synths, detection against the machine profile).
#pragma once

#include "platform/soundkit/sos_detect.h"
#include "platform/soundkit/sos_digi.h"
#include "platform/soundkit/sos_errors.h"
#include "platform/soundkit/sos_midi.h"
#include "platform/soundkit/sos_timer.h"
#include "platform/soundkit/sos_types.h"
