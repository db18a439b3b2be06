// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/soundkit/sos_detect.h"

#include <algorithm>
#include <cstring>

#include "platform/machine/machine.h"
#include "platform/soundkit/card_catalogue.h"
#include "platform/soundkit/sos_errors.h"

namespace {

// Detection is opened and closed by its callers around a few calls; each
// machine remembers whether it is open and which card it found last.
struct DetectState : vpc::Device {
    explicit DetectState(vpc::Machine &) {}
    bool open = false;
    bool found = false;
};

// Whether detection is open on the current machine (asking makes no record).
DetectState *openDetect() {
    vpc::Machine *m = vpc::currentMachine();
    DetectState *d = m ? m->findDevice<DetectState>() : nullptr;
    return d && d->open ? d : nullptr;
}

void describe(const vpc::CardModel &m, _SOS_CAPABILITIES &caps) {
    caps = {};
    std::strncpy(reinterpret_cast<char *>(caps.szDeviceName), m.name, sizeof caps.szDeviceName - 1);
    caps.wDeviceVersion = 0x0100;
    caps.wBitsPerSample = m.bits;
    caps.wChannels = m.channels;
    caps.wMinRate = m.minRate;
    caps.wMaxRate = m.maxRate;
    caps.lpPortList = m.ports.data();
    caps.lpDMAList = m.dmas.data();
    caps.lpIRQList = m.irqs.data();
    caps.fBackground = 1;
    caps.wDeviceID = m.id;
}

WORD report(DetectState &d, std::uint16_t id, _SOS_CAPABILITIES *caps, WORD *port) {
    const vpc::CardModel *m = vpc::findCardModel(id);
    if (!m) return _ERR_NO_CARD_FOUND;
    if (caps) describe(*m, *caps);
    if (port) *port = vpc::pc().profile().soundCardPort;
    d.found = true;
    return _ERR_NO_ERROR;
}

}  // namespace

WORD sosDIGIDetectInit(LPSTR) {
    DetectState &d = vpc::pc().device<DetectState>();
    d.open = true;
    d.found = false;
    return _ERR_NO_ERROR;
}

WORD sosDIGIDetectUnInit() {
    if (DetectState *d = openDetect()) d->open = d->found = false;
    return _ERR_NO_ERROR;
}

WORD sosDIGIDetectFindFirst(_SOS_CAPABILITIES *caps, WORD *port) {
    DetectState *d = openDetect();
    if (!d) return _ERR_DETECT_NOT_INITIALIZED;
    d->found = false;
    return report(*d, vpc::pc().profile().soundCardId, caps, port);
}

WORD sosDIGIDetectFindHardware(WORD deviceId, _SOS_CAPABILITIES *caps, WORD *port) {
    DetectState *d = openDetect();
    if (!d) return _ERR_DETECT_NOT_INITIALIZED;
    d->found = false;
    std::uint16_t installed = vpc::pc().profile().soundCardId;
    if (!vpc::findCardModel(deviceId)) return _ERR_INVALID_DRIVER_ID;
    if (!vpc::cardAnswersTo(installed, deviceId)) return _ERR_NO_CARD_FOUND;
    // Report the model asked for, as a driver for it sees the card.
    return report(*d, deviceId, caps, port);
}

WORD sosDIGIDetectGetSettings(_SOS_HARDWARE *hardware) {
    const DetectState *d = openDetect();
    if (!d) return _ERR_DETECT_NOT_INITIALIZED;
    if (!d->found) return _ERR_NO_CARD_FOUND;
    if (!hardware) return _ERR_INVALID_POINTER;
    const vpc::MachineProfile &p = vpc::pc().profile();
    hardware->wPort = p.soundCardPort;
    hardware->wIRQ = p.soundCardIrq;
    hardware->wDMA = p.soundCardDma;
    hardware->wParam = 0;
    return _ERR_NO_ERROR;
}
