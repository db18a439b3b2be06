// SPDX-License-Identifier: GPL-3.0-or-later
// The installer's screen: the background, the back buffer in which every
// screen is composed, shaded boxes, proportional text, the blinking prompt
// line, the warning boxes and the speaker beep.
#pragma once

#include <cstdint>
#include <span>

namespace inst {

inline constexpr int kScreenW = 320;
inline constexpr int kScreenH = 200;
inline constexpr std::uint32_t kImageBytes = 64000;
inline constexpr std::uint32_t kBackgroundFileBytes = 65024;  // pixels + 768-byte palette (+ slack)
inline constexpr std::uint32_t kFontBytes = 20480;            // 320 x 64, one byte per pixel
inline constexpr int kGlyphCellW = 10, kGlyphCellH = 7;

// Colours of the texts (palette entries the installer sets itself).
inline constexpr std::uint8_t kGreen = 123, kBlue = 125, kRed = 126, kWhite = 127;

extern std::uint8_t *Background;  // the picture, 64000 pixels then the palette
extern std::uint8_t *BackBuffer;
extern std::uint8_t *FontImage;
extern std::uint16_t GlyphOffset[256];
extern std::uint16_t GlyphWidth[256];

// Which image CopyRows reads or writes: the screen is video memory.
enum class Image { Background, Back, Screen };

void BuildFontTables();
void SetInstallerPalette();  // text colours into the picture's palette, then all 256 into the DAC
void CopyRows(Image from, Image to, int y, int n);
void RestoreBackground();
void ShadeBox(int x, int y, int w, int h);
void FillBox(int x, int y, int w, int h, std::uint8_t colour);
int TextWidth(const char *s);
void DrawText(int x, int y, std::uint8_t colour, const char *s);
void DrawTextCentred(int y, std::uint8_t colour, const char *s);
void PutPixel(int x, int y, std::uint8_t colour);

// Console-style keyboard: a waiting key; one key byte (an extended key gives 0, then its scan
// code).
bool KeyWaiting();
// True while a loop that reads the keyboard hands its time to the machine
// (lets a test type only when the installer waits for a key).
extern bool WaitingForKey;
int ReadKey();
void FlushKeys();
// One pass of a loop that waits for a key: hands the time to the machine.
void Pass();
void Delay(int ms);
// The screen's and keyboard's state as the program is loaded.
void ResetScreen();

// The line editor of the text boxes: types into `text` on the box row `y`,
// from character `first` on and while the cursor is before `limit`; the
// character at `pos` is the blinking cursor cell. Backspace stops at
// `first`; a space or an extended key beeps; `upper` makes letters capitals.
// Shows `rows` rows from `y` after each key. 1 on Enter, -1 on Esc, with the
// cursor cell blank.
int EditLine(char *text, int &pos, int first, int limit, bool upper, int y, int rows);

int WaitPrompt(int prompt);
void AlarmBeep();
void Bell();
void ShowWarning(const char *message);
void ShowSystemWarning(const char *message);

// Text of the prompt line `n` (0..7).
const char *PromptText(int n);

}  // namespace inst
