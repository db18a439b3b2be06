// SPDX-License-Identifier: GPL-3.0-or-later
// The stream engine's state record.
#include "player/stream/private/stream_state.h"
#include "player/stream/stream.h"

void StreamReset() {
    TheStream() = StreamState{};
}

std::uint8_t *XL_TransferBuffer() {
    return TheStream().XLDiskBuf;
}
std::uint8_t *XL_AudioBuffer() {
    return TheStream().XLAudioBuf;
}
std::uint16_t XL_AudioLen() {
    return TheStream().XLAudioLen;
}
bool XL_AudioStarted() {
    return TheStream().XLAudStarted != 0;
}
void XL_AudioBufferBegan() {
    // The count is taken whole: a sound that starts late has a count past 127.
    StreamState &s = TheStream();
    s.XLTimer = s.XLTimer + (60 - s.XLJiffy);
    s.XLJiffy = 0;
}
bool XL_AudioEndsWith(std::uint8_t playing) {
    StreamState &s = TheStream();
    if (!s.XLAudNoMore || playing != s.XLAudStopAtBuf) return false;
    s.XLAudStarted = 0;
    return true;
}
std::span<std::uint8_t> XL_TakeEffect() {
    StreamState &s = TheStream();
    std::uint32_t len = static_cast<std::uint16_t>(s.XLFXPlayLen);
    if (s.XLFXPlayPos >= kXLEffectBufSize)
        len = 0;
    else if (s.XLFXPlayPos + len > kXLEffectBufSize)
        len = kXLEffectBufSize - s.XLFXPlayPos;
    s.XLFXPlayLen = 0;
    return {s.XLEffectBuf + s.XLFXPlayPos, len};
}
