// SPDX-License-Identifier: GPL-3.0-or-later
// demo_gen OUTDIR: draws every picture, animation frame and stream frame of
// the demo movie as PNG, synthesises its sounds as WAV and writes its songs as
// note lists. Everything is computed, so the same build gives the same files.
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "demo/gen/font.h"
#include "platform/host/png.h"

namespace {

std::string gOut;

struct Canvas {
    int w, h;
    std::vector<std::uint32_t> px;
    Canvas(int width, int height, std::uint32_t fill = 0)
        : w(width), h(height), px(static_cast<std::size_t>(width) * height, fill) {}
    void set(int x, int y, std::uint32_t c) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<std::size_t>(y) * w + x] = c;
    }
    void rect(int x0, int y0, int rw, int rh, std::uint32_t c) {
        for (int y = y0; y < y0 + rh; ++y)
            for (int x = x0; x < x0 + rw; ++x) set(x, y, c);
    }
    void frame(int x0, int y0, int rw, int rh, std::uint32_t c, int t = 1) {
        rect(x0, y0, rw, t, c), rect(x0, y0 + rh - t, rw, t, c);
        rect(x0, y0, t, rh, c), rect(x0 + rw - t, y0, t, rh, c);
    }
    // Text with its top left at x, y; sx, sy scale the glyphs.
    void text(int x, int y, const std::string &s, std::uint32_t c, int sx = 1, int sy = 1) {
        for (char ch : s) {
            if (const std::uint8_t *g = demo::glyph(ch))
                for (int r = 0; r < demo::kGlyphH; ++r)
                    for (int b = 0; b < demo::kGlyphW; ++b)
                        if (g[r] & (0x10 >> b)) rect(x + b * sx, y + r * sy, sx, sy, c);
            x += (demo::kGlyphW + 1) * sx;
        }
    }
    static int textWidth(const std::string &s, int sx) {
        return static_cast<int>(s.size()) * (demo::kGlyphW + 1) * sx - sx;
    }
    void centred(int y, const std::string &s, std::uint32_t c, int sx = 1, int sy = 1) {
        text((w - textWidth(s, sx)) / 2, y, s, c, sx, sy);
    }
    // A labelled button: a frame with its text in the middle.
    void button(int x, int y, int bw, int bh, const std::string &s, std::uint32_t fg,
                std::uint32_t bg, int sx = 1, int sy = 1) {
        rect(x, y, bw, bh, bg);
        frame(x, y, bw, bh, fg, sx);
        text(x + (bw - textWidth(s, sx)) / 2, y + (bh - demo::kGlyphH * sy) / 2, s, fg, sx, sy);
    }
    // How much wider than tall a round thing is drawn in this mode's pixels
    // for it to show round at 4:3 (1.2 in 320 x 200, 0.6 in 320 x 400).
    double roundX() const { return static_cast<double>(w) * 3 / (4.0 * h); }
    // A filled circle of radius r (in lines) that shows round on the screen.
    void disc(int cx, int cy, int r, std::uint32_t c) {
        const double sx = roundX();
        const int rx = static_cast<int>(std::lround(r * sx));
        for (int y = -r; y <= r; ++y)
            for (int x = -rx; x <= rx; ++x)
                if ((x / sx) * (x / sx) + y * y <= r * r + 0.5) set(cx + x, cy + y, c);
    }
    bool save(const std::string &name) const {
        vpc::FrameView v{w, h, px};
        if (vpc::writePng(gOut + "/" + name, v)) return true;
        std::fprintf(stderr, "demo_gen: cannot write %s/%s\n", gOut.c_str(), name.c_str());
        return false;
    }
};

constexpr std::uint32_t rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>((r & 255) << 16 | (g & 255) << 8 | (b & 255));
}
constexpr std::uint32_t kWhite = rgb(255, 255, 255);
constexpr std::uint32_t kYellow = rgb(255, 230, 90);
constexpr std::uint32_t kCyan = rgb(110, 230, 255);

// Horizontal bands from colour a to colour b in `steps` colours.
void bands(Canvas &c, std::uint32_t a, std::uint32_t b, int steps) {
    auto ch = [](std::uint32_t v, int s) { return static_cast<int>(v >> s & 255); };
    for (int y = 0; y < c.h; ++y) {
        int k = y * steps / c.h;
        auto mix = [&](int s) {
            return ch(a, s) + (ch(b, s) - ch(a, s)) * k / std::max(1, steps - 1);
        };
        std::uint32_t col = rgb(mix(16), mix(8), mix(0));
        for (int x = 0; x < c.w; ++x) c.px[static_cast<std::size_t>(y) * c.w + x] = col;
    }
}

// A smooth true-colour field for the hold-and-modify pictures.
void plasma(Canvas &c, double phase) {
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            // Blocks of 32 pixels keep the compressed body small.
            double u = (x & ~31) / 40.0, v = (y * 200 / c.h & ~3) / 40.0;
            int r = static_cast<int>(127 + 120 * std::sin(u + phase));
            int g = static_cast<int>(127 + 120 * std::sin(v * 1.3 + u * 0.4));
            int b = static_cast<int>(127 + 120 * std::sin((u + v) * 0.7 + phase * 2));
            c.px[static_cast<std::size_t>(y) * c.w + x] = rgb(r, g, b);
        }
}

// A titled screen: a band background, a title and lines of instructions.
Canvas screen(int w, int h, std::uint32_t top, std::uint32_t bottom, int steps,
              const std::string &title, const std::vector<std::string> &lines) {
    Canvas c(w, h);
    bands(c, top, bottom, steps);
    int sx = w >= 640 ? 2 : 1, sy = h >= 400 ? 2 : 1;
    c.centred(8 * sy, title, kYellow, 2 * sx, 2 * sy);
    int y = 30 * sy;
    for (const std::string &l : lines) {
        c.centred(y, l, kWhite, sx, sy);
        y += 10 * sy;
    }
    return c;
}

// ---- sound ----

constexpr int kRate = 16000;

bool writeWav(const std::string &name, const std::vector<float> &s) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    std::string path = gOut + "/" + name;
    SNDFILE *f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) {
        std::fprintf(stderr, "demo_gen: cannot write %s\n", path.c_str());
        return false;
    }
    sf_writef_float(f, s.data(), static_cast<sf_count_t>(s.size()));
    sf_close(f);
    return true;
}

// Notes (MIDI key, start and length in seconds) as decaying sine bells.
std::vector<float> bells(const std::vector<std::array<double, 3>> &notes, double secs) {
    std::vector<float> s(static_cast<std::size_t>(secs * kRate), 0.0f);
    for (const auto &n : notes) {
        double f = 440.0 * std::pow(2.0, (n[0] - 69) / 12.0);
        auto from = static_cast<std::size_t>(n[1] * kRate);
        auto len = static_cast<std::size_t>(n[2] * kRate);
        for (std::size_t i = 0; i < len && from + i < s.size(); ++i) {
            double t = static_cast<double>(i) / kRate;
            double env = std::exp(-4.0 * t / n[2]) * std::min(1.0, t * 200);
            s[from + i] += static_cast<float>(
                0.35 * env * (std::sin(2 * M_PI * f * t) + 0.3 * std::sin(4 * M_PI * f * t)));
        }
    }
    return s;
}

// A rising or falling sweep with a little noise: the sound of a door or a beam.
std::vector<float> sweep(double f0, double f1, double secs) {
    std::vector<float> s(static_cast<std::size_t>(secs * kRate));
    double ph = 0;
    std::uint32_t rnd = 12345;
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) / static_cast<double>(s.size());
        ph += 2 * M_PI * (f0 + (f1 - f0) * t) / kRate;
        rnd = rnd * 1103515245u + 12345u;
        double noise = static_cast<double>(rnd >> 16 & 0x7FFF) / 16384.0 - 1.0;
        double env = std::sin(M_PI * t);
        s[i] = static_cast<float>(env * (0.45 * std::sin(ph) + 0.12 * noise));
    }
    return s;
}

// ---- songs ----

// A song as a note list for qvxtool midi: a chord progression played as an
// arpeggio over a bass line, with a simple drum pattern.
bool writeSong(const std::string &name, int program, int bassProgram, int tempoMicros,
               const std::vector<std::array<int, 3>> &chords, bool drums) {
    std::ofstream f(gOut + "/" + name);
    f << "# made by demo_gen\nformat 1\ndivision 96\ntempo 0 " << tempoMicros << "\ntrack\n";
    f << "program 0 0 " << program << "\n";
    int t = 0;
    for (const auto &ch : chords) {
        for (int rep = 0; rep < 2; ++rep)
            for (int k = 0; k < 4; ++k) {
                int key = ch[k % 3] + (k == 3 ? 12 : 0);
                f << "note " << t << " 0 " << key << " 90 44\n";
                t += 48;
            }
    }
    f << "end " << t << "\ntrack\nprogram 0 1 " << bassProgram << "\n";
    t = 0;
    for (const auto &ch : chords) {
        f << "note " << t << " 1 " << ch[0] - 24 << " 100 180\n";
        f << "note " << t + 192 << " 1 " << ch[0] - 24 << " 90 180\n";
        t += 384;
    }
    if (drums) {
        f << "track\n";
        for (int b = 0; b < t; b += 96) {
            f << "note " << b << " 9 " << (b % 192 ? 38 : 36) << " 100 10\n";
            f << "note " << b + 48 << " 9 42 70 10\n";
        }
    }
    f << "end " << t << "\n";
    return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo_gen OUTDIR\n");
        return 2;
    }
    gOut = argv[1];
    bool ok = true;
    auto save = [&](const Canvas &c, const std::string &n) { ok = c.save(n) && ok; };

    // ---- disc one: the picture modes ----
    {
        Canvas c = screen(320, 200, rgb(10, 20, 70), rgb(90, 20, 110), 48, "QVX DEMO MOVIE",
                          {"DISC ONE: PICTURES AND ANIMATION", "", "CLICK PLAY TO BEGIN",
                           "CLICK KEYS FOR THE KEYS OF THE GAME"});
        c.button(110, 110, 100, 26, "PLAY", kYellow, rgb(30, 30, 90), 2, 2);
        c.button(110, 150, 100, 20, "KEYS", kCyan, rgb(30, 30, 90));
        save(c, "TITLE1.png");
    }
    {
        Canvas c = screen(
            320, 200, rgb(0, 40, 30), rgb(0, 90, 60), 24, "THE KEYS",
            {"MOUSE: POINT AND CLICK", "ARROWS OR Q A O P: MOVE", "ENTER OR SPACE: SELECT",
             "0 TO 9: DIGITS   ESC: CANCEL", "CTRL+ESC: QUIT THE GAME", "",
             "IN THE WINDOW:", "F5 SAVE   F9 LOAD   F12 SCREENSHOT", "F11 OR ALT+ENTER: FULLSCREEN",
             "F10: MENU   CTRL+F12: RECORD", "CTRL+F4: NEXT DISC", "PAUSE OR CTRL+P: PAUSE",
             "CTRL+UP/DOWN: VOLUME   CTRL+M: MUTE", "", "THIS SCREEN WAS CALLED: ESC RETURNS"});
        save(c, "KEYS.png");
    }
    {
        Canvas c =
            screen(320, 400, rgb(60, 10, 10), rgb(200, 120, 30), 64, "320 X 400",
                   {"256 COLOURS, TWICE THE LINES", "", "ARROWS MOVE THE BOX", "ENTER SELECTS"});
        c.button(40, 260, 100, 40, "NEXT", kWhite, rgb(90, 20, 20), 2, 2);
        c.button(180, 260, 100, 40, "AGAIN", kWhite, rgb(90, 20, 20), 2, 2);
        save(c, "MODES1.png");
    }
    {
        Canvas c = screen(640, 200, rgb(0, 0, 80), rgb(0, 160, 200), 12, "640 X 200",
                          {"16 COLOURS, WIDE PIXELS", "", "PRESS ENTER FOR THE NEXT PICTURE",
                           "PRESS 2 TO HEAR A CHIME"});
        c.button(270, 130, 100, 30, "NEXT", kYellow, rgb(0, 0, 40), 2, 2);
        save(c, "MODES2.png");
    }
    {
        Canvas c = screen(
            640, 400, rgb(20, 60, 0), rgb(120, 200, 40), 12, "640 X 400",
            {"16 COLOURS, HIGH RESOLUTION", "", "ARROWS MOVE THE BRACKETS", "ENTER SELECTS"});
        c.button(120, 260, 160, 60, "BACK", kWhite, rgb(10, 30, 0), 2, 2);
        c.button(360, 260, 160, 60, "NEXT", kWhite, rgb(10, 30, 0), 2, 2);
        save(c, "MODES3.png");
    }
    for (int h : {200, 400}) {
        Canvas c(320, h);
        plasma(c, h == 200 ? 0.0 : 1.5);
        int sy = h / 200;
        c.rect(20, 10 * sy, 280, 50 * sy, rgb(0, 0, 0));
        c.centred(16 * sy, h == 200 ? "HAM 320 X 200" : "HAM 320 X 400", kWhite, 2, 2 * sy);
        c.centred(38 * sy, "HOLD AND MODIFY: THOUSANDS OF COLOURS", kWhite, 1, sy);
        c.centred(48 * sy, h == 200 ? "WAIT THREE SECONDS" : "PRESS ESC TO GO ON", kYellow, 1, sy);
        save(c, h == 200 ? "HAM1.png" : "HAM2.png");
    }
    // The lamp: green on frames 1 to 4, red on frames 5 to 8.
    for (int f = 0; f < 8; ++f) {
        Canvas c = screen(320, 200, rgb(20, 20, 20), rgb(70, 70, 70), 8, "THE LAMP",
                          {"PRESS ENTER WHILE THE LAMP IS GREEN", "ESC SKIPS"});
        bool green = f < 4;
        int r = 20 + (f % 4) * 4;
        c.disc(160, 120, r, green ? rgb(40, 220, 60) : rgb(230, 40, 30));
        c.centred(175, green ? "GREEN" : "RED", kWhite, 2, 2);
        save(c, "LAMP" + std::to_string(f) + ".png");
    }
    // A wheel that turns twice and stops.
    for (int f = 0; f < 6; ++f) {
        Canvas c = screen(320, 200, rgb(0, 30, 60), rgb(0, 60, 90), 8, "TWO TURNS",
                          {"THIS ANIMATION STOPS AFTER TWO LOOPS"});
        for (int s = 0; s < 6; ++s) {
            double a = (s * 60 + f * 10) * M_PI / 180;
            for (int k = 0; k < 50; ++k)
                c.rect(160 + static_cast<int>(k * std::cos(a) * c.roundX()),
                       120 + static_cast<int>(k * std::sin(a)), 2, 2, s % 2 ? kYellow : kCyan);
        }
        save(c, "WHEEL" + std::to_string(f) + ".png");
    }
    // The first stream, in 256 colours: a sunrise in 16 frames.
    for (int f = 0; f < 16; ++f) {
        Canvas c(320, 200);
        bands(c, rgb(10 + f * 8, 10 + f * 4, 60), rgb(200, 90 + f * 8, 40), 40);
        c.disc(160, 150 - f * 5, 30, rgb(255, 220, 80));
        c.rect(0, 160, 320, 40, rgb(20, 40, 10));
        c.centred(8, "AN NXL STREAM", kWhite, 2, 2);
        c.centred(26, "256 COLOURS WITH SOUND: ENTER STOPS IT", kWhite);
        save(c, "SUN" + std::to_string(f) + ".png");
    }
    {
        Canvas c = screen(
            320, 200, rgb(40, 0, 40), rgb(120, 0, 90), 32, "END OF DISC ONE",
            {"YOUR SCORES ARE SAVED IN DEMO.SAV", "", "THE PLAYER NOW ASKS", "FOR DISC TWO"});
        save(c, "END1.png");
    }
    // ---- disc two: streams and scores ----
    {
        Canvas c = screen(320, 200, rgb(0, 50, 50), rgb(0, 100, 140), 32, "DISC TWO",
                          {"STREAMS AND SCORES", "", "PRESS ENTER OR 1 FOR THE STREAM"});
        save(c, "TITLE2.png");
    }
    // Two cameras on one stream, in 16 colours.
    for (int f = 0; f < 20; ++f)
        for (int cam = 1; cam <= 2; ++cam) {
            Canvas c(320, 200, cam == 1 ? rgb(0, 0, 120) : rgb(140, 60, 0));
            int x = 20 + f * 13;
            // A square on the screen: 48 pixels wide for 40 lines.
            c.rect(x, 100, 48, 40, cam == 1 ? kCyan : kYellow);
            c.text(10, 10, cam == 1 ? "CAMERA 1: BLUE" : "CAMERA 2: ORANGE", kWhite, 2, 2);
            c.text(10, 34, "16 COLOURS. LEFT AND RIGHT SWITCH,", kWhite);
            c.text(10, 44, "ENTER STOPS", kWhite);
            save(c, "CAM" + std::to_string(cam) + "_" + std::to_string(f) + ".png");
        }
    for (int g : {2, 5, 7}) {
        Canvas c =
            screen(320, 200, rgb(50, 20, 0), rgb(140, 80, 0), 24, "GAME " + std::to_string(g),
                   {"THE DRAW DEALT YOU THIS GAME", "", "YOU WIN TEN POINTS", "WAIT..."});
        save(c, "GAME" + std::to_string(g) + ".png");
    }
    {
        Canvas c = screen(320, 200, rgb(40, 0, 40), rgb(120, 0, 90), 32, "END OF DISC TWO",
                          {"YOUR SCORES ARE SAVED", "", "ON TO THE LAST DISC"});
        save(c, "END2.png");
    }
    // ---- disc three: the end ----
    {
        Canvas c = screen(320, 200, rgb(0, 0, 0), rgb(60, 0, 0), 16, "DISC THREE",
                          {"THE LAST SCENE", "", "WAIT FOR FATE TO CHOOSE"});
        save(c, "TITLE3.png");
    }
    for (int k = 0; k < 2; ++k) {
        Canvas c = screen(320, 200, rgb(0, 0, 0), k ? rgb(0, 60, 0) : rgb(0, 0, 90), 16,
                          k ? "THE QUIET END" : "THE GRAND END",
                          {"FATE CHOSE THIS ENDING", "", "PRESS ENTER TO FINISH THE GAME"});
        save(c, k ? "FINAL2.png" : "FINAL1.png");
    }

    // ---- sounds ----
    ok = writeWav("click.wav", bells({{{84, 0, 0.12}}}, 0.15)) && ok;
    ok = writeWav("chime.wav", bells({{{72, 0, 0.6}, {76, 0.15, 0.6}, {79, 0.3, 0.8}}}, 1.1)) && ok;
    ok = writeWav("buzz.wav", sweep(120, 90, 0.4)) && ok;
    ok = writeWav("whoosh.wav", sweep(200, 1200, 0.8)) && ok;
    ok = writeWav("sunrise.wav",
                  bells({{{60, 0, 1.0}, {64, 0.5, 1.0}, {67, 1.0, 1.0}, {72, 1.5, 1.2}}}, 2.8)) &&
         ok;
    ok = writeWav("camera.wav", sweep(300, 500, 4.0)) && ok;

    // ---- songs ----
    ok = writeSong("title.txt", 88, 33, 500000,
                   {{{60, 64, 67}}, {{57, 60, 64}}, {{53, 57, 60}}, {{55, 59, 62}}}, false) &&
         ok;
    ok = writeSong("calm.txt", 0, 32, 600000,
                   {{{62, 65, 69}}, {{58, 62, 65}}, {{60, 64, 67}}, {{57, 61, 64}}}, true) &&
         ok;
    ok = writeSong("finale.txt", 61, 38, 420000,
                   {{{57, 60, 64}}, {{53, 57, 60}}, {{48, 52, 55}}, {{55, 59, 62}}}, true) &&
         ok;

    return ok ? 0 : 1;
}
