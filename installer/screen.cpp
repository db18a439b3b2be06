// SPDX-License-Identifier: GPL-3.0-or-later
#include "installer/screen.h"

#include <cctype>
#include <cstring>

#include "installer/inst_state.h"
#include "platform/input/bios_keyboard.h"
#include "platform/machine/console.h"
#include "platform/machine/machine.h"
#include "platform/machine/time.h"
#include "platform/soundkit/pc_speaker.h"
#include "platform/vga/vga.h"

namespace inst {

std::uint8_t *Background = nullptr;
std::uint8_t *BackBuffer = nullptr;
std::uint8_t *FontImage = nullptr;
std::uint16_t GlyphOffset[256];
std::uint16_t GlyphWidth[256];

namespace {

constexpr int kFontRowBytes = 320;
constexpr int kPromptY = 191, kPromptRows = 8;
int PendingScan = -1;  // second byte of an extended key

const char *const kPrompts[8] = {
    "Press ENTER for more or ESC for Main Menu.",
    "      Press ENTER for Main Menu.      ",
    "       Press ENTER to continue.       ",
    "Use Page Up or ESC to continue.",
    "Use Page Down or ESC to continue.",
    "Use Page Up/Down or ESC to continue.",
    "Press ESC for Main Menu.",
    "Press ENTER to accept or ESC to change.",
};

std::uint8_t *imageOf(Image i) {
    return i == Image::Background ? Background : BackBuffer;
}

}  // namespace

const char *PromptText(int n) {
    return kPrompts[n & 7];
}

void BuildFontTables() {
    for (int c = 0; c < 256; ++c) {
        GlyphOffset[c] = static_cast<std::uint16_t>((c / 32) * 2240 + (c % 32) * kGlyphCellW);
        int width = 11;
        for (int col = 1; col <= 9; ++col) {
            std::uint8_t sum = 0;
            for (int row = 0; row < kGlyphCellH; ++row)
                sum = static_cast<std::uint8_t>(
                    sum + FontImage[GlyphOffset[c] + row * kFontRowBytes + col]);
            if (sum == 0) {
                width = col + 1;
                break;
            }
        }
        GlyphWidth[c] = static_cast<std::uint16_t>(width);
    }
    GlyphWidth[static_cast<unsigned char>(' ')] = 8;
    GlyphWidth[static_cast<unsigned char>('\t')] = 32;
}

void SetInstallerPalette() {
    std::uint8_t *pal = Background + kImageBytes;
    auto set = [pal](int i, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        pal[i * 3] = r;
        pal[i * 3 + 1] = g;
        pal[i * 3 + 2] = b;
    };
    set(kGreen, 0, 63, 0);
    set(kBlue, 0, 0, 63);
    set(kRed, 63, 10, 10);
    set(kWhite, 63, 63, 63);
    vpc::outp(0x3C8, 0);
    for (int i = 0; i < 768; ++i) vpc::outp(0x3C9, pal[i]);
}

void CopyRows(Image from, Image to, int y, int n) {
    if (y < 0 || n <= 0 || y + n > kScreenH) return;
    const std::uint32_t at = static_cast<std::uint32_t>(y) * kScreenW;
    const std::uint32_t count = static_cast<std::uint32_t>(n) * kScreenW;
    if (to == Image::Screen) {
        vpc::vga().writeMemBlock(at, std::span<const std::uint8_t>(imageOf(from) + at, count));
        return;
    }
    std::memmove(imageOf(to) + at, imageOf(from) + at, count);
}

void RestoreBackground() {
    CopyRows(Image::Background, Image::Back, 0, kScreenH);
}

void ShadeBox(int x, int y, int w, int h) {
    for (int row = y; row < y + h; ++row)
        for (int col = x; col < x + w; ++col) BackBuffer[row * kScreenW + col] |= 0x80;
}

void FillBox(int x, int y, int w, int h, std::uint8_t colour) {
    for (int row = y; row < y + h; ++row)
        std::memset(BackBuffer + row * kScreenW + x, colour, static_cast<std::size_t>(w));
}

void PutPixel(int x, int y, std::uint8_t colour) {
    if (x >= 0 && x < kScreenW && y >= 0 && y < kScreenH) BackBuffer[y * kScreenW + x] = colour;
}

int TextWidth(const char *s) {
    int w = 0;
    for (; *s; ++s) w += GlyphWidth[static_cast<std::uint8_t>(*s)];
    return w;
}

void DrawText(int x, int y, std::uint8_t colour, const char *s) {
    for (; *s; ++s) {
        const std::uint8_t c = static_cast<std::uint8_t>(*s);
        const std::uint8_t *glyph = FontImage + GlyphOffset[c];
        for (int row = 0; row < kGlyphCellH; ++row)
            for (int col = 0; col < GlyphWidth[c] - 1 && col < kGlyphCellW; ++col)
                if (glyph[row * kFontRowBytes + col]) PutPixel(x + col, y + row, colour);
        x += GlyphWidth[c];
    }
}

void DrawTextCentred(int y, std::uint8_t colour, const char *s) {
    DrawText((kScreenW - TextWidth(s)) / 2, y, colour, s);
}

bool WaitingForKey = false;

void Pass() {
    // The wait may end the program (a quit, no more input): the flag is
    // lowered on the way out too.
    struct Waiting {
        Waiting() { WaitingForKey = true; }
        ~Waiting() { WaitingForKey = false; }
        Waiting(const Waiting &) = delete;
        Waiting &operator=(const Waiting &) = delete;
    } waiting;
    vpc::pc().idleForInput();  // a menu, prompt or test screen waits for the user
}

void ResetScreen() {
    Background = BackBuffer = FontImage = nullptr;
    PendingScan = -1;
    WaitingForKey = false;
}

bool KeyWaiting() {
    if (PendingScan >= 0) return true;
    return vpc::biosPeekKey().has_value();
}

int ReadKey() {
    if (PendingScan >= 0) {
        int s = PendingScan;
        PendingScan = -1;
        return s;
    }
    const std::uint16_t key = vpc::biosReadKey();
    const int ascii = key & 0xFF;
    if (ascii == 0 || ascii == 0xE0) {
        PendingScan = key >> 8;
        return 0;
    }
    return ascii;
}

void FlushKeys() {
    while (KeyWaiting()) ReadKey();
    PendingScan = -1;
}

void Delay(int ms) {
    const vpc::Nanos until = vpc::pc().now() + static_cast<vpc::Nanos>(ms) * 1000000;
    while (vpc::pc().now() < until) vpc::pc().idle();
}

int EditLine(char *text, int &pos, int first, int limit, bool upper, int y, int rows) {
    unsigned blink = 0;
    for (;;) {
        CopyRows(Image::Background, Image::Back, y, 8);
        ShadeBox(24, y, 272, 8);
        int result = 0;
        if (KeyWaiting()) {
            const int k = ReadKey();
            if (k == 0) {
                ReadKey();
                Bell();
            } else if (k == 8) {
                if (pos == first)
                    Bell();
                else
                    --pos;
            } else if (k == 13) {
                result = 1;
            } else if (k == 27) {
                result = -1;
            } else if (k == ' ') {
                Bell();
            } else if (pos < limit) {
                text[pos++] = static_cast<char>(upper ? std::toupper(k) : k);
            } else {
                Bell();
            }
        } else {
            ++blink;
        }
        text[pos] = (blink & 0x20) && result == 0 ? '-' : ' ';
        text[pos + 1] = 0;
        DrawTextCentred(y, kWhite, text);
        CopyRows(Image::Back, Image::Screen, y, rows);
        if (result != 0) return result;
        Pass();
    }
}

int WaitPrompt(int prompt) {
    FlushKeys();
    unsigned counter = 0;
    int result = -1;
    while (result < 0) {
        CopyRows(Image::Background, Image::Back, kPromptY, kPromptRows);
        ++counter;
        if (!(counter & 0x100)) DrawTextCentred(kPromptY, kGreen, kPrompts[prompt & 7]);
        CopyRows(Image::Back, Image::Screen, kPromptY, kPromptRows);
        if (KeyWaiting()) {
            const int k = ReadKey();
            if (k == 13) {
                result = 0;
            } else if (k == 27) {
                S.CurMenu = 0;
                S.NextMenu = 0;
                result = 1;
            } else if (k == 0) {
                ReadKey();  // the scan code of an extended key
            }
        } else {
            Pass();
        }
    }
    CopyRows(Image::Background, Image::Back, kPromptY, kPromptRows);
    CopyRows(Image::Back, Image::Screen, kPromptY, kPromptRows);
    return result;
}

void AlarmBeep() {
    auto &speaker = vpc::pc().device<vpc::PcSpeaker>();
    for (int hz : {384, 256, 384, 256}) {
        speaker.setTone(hz);
        Delay(200);
    }
    speaker.off();
}

void Bell() {
    vpc::conWrite("\a");
}

void ShowWarning(const char *message) {
    RestoreBackground();
    ShadeBox(24, 100, 272, 80);
    DrawTextCentred(106, kRed, "!!! WARNING !!!");
    DrawTextCentred(132, kWhite, message);
    CopyRows(Image::Back, Image::Screen, 100, 100);
    AlarmBeep();
}

void ShowSystemWarning(const char *message) {
    RestoreBackground();
    ShadeBox(24, 100, 272, 80);
    DrawTextCentred(106, kRed, "!!! WARNING !!!");
    DrawTextCentred(122, kWhite, "Your system does not meet the");
    DrawTextCentred(134, kWhite, "minimum standard required");
    DrawTextCentred(146, kWhite, "to play TORVANEX!");
    DrawTextCentred(164, kWhite, message);
    CopyRows(Image::Back, Image::Screen, 100, 100);
    AlarmBeep();
}

}  // namespace inst
