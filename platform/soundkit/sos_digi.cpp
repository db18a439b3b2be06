// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/soundkit/sos_digi.h"

#include "platform/machine/machine.h"
#include "platform/soundkit/digi_kit.h"
#include "platform/soundkit/sos_errors.h"

namespace {
vpc::DigiKit &kit() {
    return vpc::pc().device<vpc::DigiKit>();
}
}  // namespace

WORD sosDIGIInitSystem(LPSTR, WORD) {
    kit().systemOn = true;
    return _ERR_NO_ERROR;
}

WORD sosDIGIUnInitSystem() {
    vpc::DigiKit &k = kit();
    k.closeDriver(0, true, true);
    k.systemOn = false;
    return _ERR_NO_ERROR;
}

BYTE *sosDIGIAllocateBuffer(WORD size) {
    auto &mem = vpc::pc().memory();
    std::uint32_t paras = (static_cast<std::uint32_t>(size) + 15) / 16;
    if (paras == 0) return nullptr;
    auto r = mem.allocate(static_cast<std::uint16_t>(paras));
    return r.error ? nullptr : mem.at(r.segment);
}

void sosFree(void *block) {
    auto &mem = vpc::pc().memory();
    if (!block || !mem.contains(block)) return;
    std::uint16_t seg = mem.segmentOf(block);
    if (mem.at(seg) == block) mem.release(seg);
}

WORD sosDIGIInitDriver(WORD deviceId, _SOS_HARDWARE *hardware, _SOS_INIT_DRIVER *init,
                       HANDLE *driver) {
    HANDLE dummy;
    if (!driver) driver = &dummy;
    *driver = 0xFFFF;
    if (!hardware || !init) return _ERR_INVALID_POINTER;
    return kit().openDriver(deviceId, *hardware, *init, *driver);
}

WORD sosDIGIUnInitDriver(HANDLE driver, WORD stopSamples, WORD freeBuffer) {
    return kit().closeDriver(driver, stopSamples != 0, freeBuffer != 0);
}

HANDLE sosDIGIStartSample(HANDLE driver, _SOS_START_SAMPLE *sample) {
    vpc::DigiKit &k = kit();
    if (!sample || !k.driverOpen(driver)) return _SOS_NO_SAMPLE;
    return k.start(*sample);
}

WORD sosDIGIContinueSample(HANDLE driver, HANDLE handle, _SOS_START_SAMPLE *sample) {
    vpc::DigiKit &k = kit();
    if (!k.driverOpen(driver)) return _ERR_INVALID_HANDLE;
    if (!sample) return _ERR_INVALID_POINTER;
    return k.continueSample(handle, *sample);
}

WORD sosDIGIStopSample(HANDLE driver, HANDLE handle) {
    vpc::DigiKit &k = kit();
    if (!k.driverOpen(driver)) return _ERR_INVALID_HANDLE;
    return k.stop(handle);
}

WORD sosDIGISamplesPlaying(HANDLE driver) {
    vpc::DigiKit &k = kit();
    return k.driverOpen(driver) ? k.playing() : 0;
}

WORD sosDIGISampleDone(HANDLE driver, HANDLE handle) {
    vpc::DigiKit &k = kit();
    return !k.driverOpen(driver) || k.done(handle) ? 1 : 0;
}
