// The stream engine's globals.
#include "player/stream/xl_state.h"

std::uint8_t *XLDiskBuf = nullptr;
std::uint8_t *cdxlbuf = nullptr;
std::uint16_t XLBufSeg = 0;
std::uint8_t *XLAudioBuf = nullptr;
std::uint8_t *XLEffectBuf = nullptr;

volatile std::int32_t XLTimer = 0;
volatile std::int8_t XLJiffy = 0;
volatile std::uint8_t XLAudStarted = 0;
volatile std::uint8_t XLAudNoMore = 0;
volatile std::uint8_t XLAudStopAtBuf = 0;
std::uint16_t XLAudioLen = 0;
std::uint16_t XLFXPlayPos = 0;
std::int16_t XLFXPlayLen = 0;
std::uint16_t XLScores[10] = {};

std::uint16_t XLReadPos = 0, XLWritePos = 0;
std::int16_t XLEOF = 0;

std::uint8_t XLState = 0;
std::uint32_t XLStartTick = 0, XLEndTick = 0;
std::uint8_t XLStopNow = 0, XLStopEvt = 0;
std::uint16_t XLCurStream = 0;
std::uint8_t XLInputVersion = 10;
std::uint32_t XLFrameNum = 0;
std::uint16_t XLNFrames = 0;
std::uint32_t XLFrameLeft = 0;
std::int16_t XLPends = 0, XLPends2 = 0;
std::int16_t Count = 0;

std::uint16_t XLLineBytes = 0, XLPlaneBytes = 0, XLLinesLeft = 0, XLBufPos = 0;
std::uint8_t XLLineMode = 0, XLShowFlags = 0;
std::uint8_t XLDrawBuf = 0, XLCurDBuf = 1, XLNeedSwap = 0;
std::uint16_t XLFirstClear = 0;
std::uint8_t *PalBuf = nullptr;
std::uint16_t PalLen = 0;
std::uint16_t XLExpTab[256] = {};
std::uint8_t XLBar[2][64] = {};

std::uint8_t XLPixDepth = 8, XLStoreType = 1;
std::uint16_t XLScrLinLen = 80, XLBufSiz = 0x4000, XLScrPgOfs = 0, XLScrLinOfs = 0;

std::uint16_t XLAudioRate = 0;
std::uint8_t XLAudFilling = 0;
std::uint16_t XLAudioPos = 0, XLAudRdy = 0;
std::uint16_t XLFXLoaded = 0, XLFXSize = 0;
std::uint8_t XLFXReady = 0;

std::uint8_t XLInput[16][64] = {};
std::uint8_t XLWaitInput = 0, XLKeyCount = 0;
SysEvent XLEvent = {};
