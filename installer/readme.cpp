// SPDX-License-Identifier: GPL-3.0-or-later
#include "installer/readme.h"

#include <cstdio>
#include <string>

#include "installer/inst_state.h"
#include "installer/screen.h"

namespace inst {

namespace {
constexpr int kLeft = 12, kTop = 59, kRight = 304, kLineStep = 10, kLastY = 184, kWidest = 292;
}

long LayoutPage(const std::uint8_t *text, std::uint32_t length, std::uint32_t at, bool draw) {
    auto byteAt = [&](std::uint32_t i) -> std::uint8_t { return i < length ? text[i] : kTextEnd; };
    int x = kLeft, y = kTop;
    std::uint32_t p = at;
    if (byteAt(p) == ' ') ++p;
    for (;;) {
        int indent = 0;  // cleared at the start of every step
        const std::uint32_t stepStart = p;
        int newLines = 0;
        const std::uint8_t c = byteAt(p);
        if (c == kTextEnd) return -1;
        if (c == '\r') {
            int k = 0;
            while (byteAt(p) == '\r') {
                ++k;
                p += 2;
            }
            if (k == 1)
                x += 8;
            else
                newLines = k - 1;
        } else {
            std::string word;
            std::uint32_t q = p;
            while (byteAt(q) == ' ') word += static_cast<char>(byteAt(q++));
            while (byteAt(q) != ' ' && byteAt(q) != '\r' && byteAt(q) != kTextEnd)
                word += static_cast<char>(byteAt(q++));
            const int w = TextWidth(word.c_str());
            bool wrapped = false;
            if (x + w > kRight) {
                // New line first; the word is then laid out on it.
                x = kLeft;
                y += kLineStep;
                if (y > kLastY) return static_cast<long>(stepStart);
                wrapped = true;
                indent = word[0] == ' ' ? 1 : 0;
            } else if (word == " ") {
                indent = 1;
            }
            (void)wrapped;
            if (w <= kWidest && draw) DrawText(x - 8 * indent, y, kWhite, word.c_str());
            x += w - 8 * indent;
            p = q;
        }
        for (int i = 0; i < newLines; ++i) {
            x = kLeft;
            y += kLineStep;
            if (y > kLastY) return static_cast<long>(p);
        }
    }
}

void ViewReadme() {
    MenuLeave = true;
    long pages[kMaxReadmePages + 1];
    for (long &pg : pages) pg = -1;
    pages[0] = 0;
    int current = 0;
    for (;;) {
        RestoreBackground();
        ShadeBox(8, 56, 304, 134);
        char label[24];
        std::snprintf(label, sizeof label, "Page %d", current + 1);
        DrawText(256, 46, kBlue, label);
        const long next =
            LayoutPage(ReadmeText, ReadmeLength, static_cast<std::uint32_t>(pages[current]), true);
        if (current + 1 < kMaxReadmePages) pages[current + 1] = next;
        CopyRows(Image::Back, Image::Screen, 46, 154);
        const bool hasNext = current + 1 < kMaxReadmePages && pages[current + 1] >= 0;
        const bool hasPrev = current > 0;
        const int prompt = hasNext && hasPrev ? 5 : hasNext ? 4 : hasPrev ? 3 : 6;
        FlushKeys();
        unsigned counter = 0;
        int move = 0;
        while (move == 0) {
            CopyRows(Image::Background, Image::Back, 191, 8);
            ++counter;
            if (!(counter & 0x100)) DrawTextCentred(191, kGreen, PromptText(prompt));
            CopyRows(Image::Back, Image::Screen, 191, 8);
            if (!KeyWaiting()) {
                Pass();
                continue;
            }
            int k = ReadKey();
            if (k == 27) {
                S.CurMenu = 0;
                return;
            }
            if (k == 13) {
                if (hasNext) move = 1;
            } else if (k == 0) {
                k = ReadKey();
                if ((k == 0x51 || k == 0x50) && hasNext) move = 1;
                if ((k == 0x49 || k == 0x48) && hasPrev) move = -1;
            }
        }
        current += move;
    }
}

}  // namespace inst
