// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/console_text.h"

#include <unistd.h>

#include <cstdio>

#include "platform/host/options.h"
#include "platform/vga/vga_font.h"

namespace vpc {
namespace {

ConsoleOutput g_mode = ConsoleOutput::Raw;

void appendUtf8(std::string &out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

ConsoleOutput consoleOutputFor(const HostOptions &options) {
    if (options.console == "raw") return ConsoleOutput::Raw;
    if (options.console == "text") return ConsoleOutput::Text;
    return ::isatty(STDOUT_FILENO) ? ConsoleOutput::Text : ConsoleOutput::Raw;
}

std::string consoleAsText(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == '\r' || b == '\n' || b == '\t' || b == '\b') {
            out += ch;
        } else if (b == 0x07) {
            // The bell rings on the PC, not in the user's terminal.
        } else if (b == 0) {
            out += ' ';
        } else {
            appendUtf8(out, kCp437Unicode[b]);
        }
    }
    return out;
}

void setStdoutConsole(ConsoleOutput mode) {
    g_mode = mode;
}

void writeConsoleToStdout(std::string_view bytes) {
    if (g_mode == ConsoleOutput::Text) {
        const std::string text = consoleAsText(bytes);
        std::fwrite(text.data(), 1, text.size(), stdout);
    } else {
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    }
    std::fflush(stdout);
}

}  // namespace vpc
