// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/web/web_host.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"
#include "platform/host/menu/save_file.h"
#include "platform/host/quick_save.h"
#include "platform/host/sdl/menu_view.h"
#include "platform/host/web/web_menu.h"
#include "platform/machine/machine.h"

namespace vpc {
namespace {

// The page's key codes (KeyboardEvent.code) to what a PC keyboard sends: the
// same keys as the desktop host's table (sdl/scancodes.cpp).
struct Row {
    const char *code;
    // The make code of scan code set 1. Left and right Ctrl share 0x1D and differ in `extended`
    // alone.
    std::uint8_t make;
    // True for the keys a PC keyboard sends with an E0 prefix.
    bool extended;
};

// Keys without a row, such as Pause and PrintScreen, do not reach the machine through this table.
constexpr std::array kKeys = {
    Row{"Escape", 0x01, false},
    Row{"Digit1", 0x02, false},
    Row{"Digit2", 0x03, false},
    Row{"Digit3", 0x04, false},
    Row{"Digit4", 0x05, false},
    Row{"Digit5", 0x06, false},
    Row{"Digit6", 0x07, false},
    Row{"Digit7", 0x08, false},
    Row{"Digit8", 0x09, false},
    Row{"Digit9", 0x0A, false},
    Row{"Digit0", 0x0B, false},
    Row{"Minus", 0x0C, false},
    Row{"Equal", 0x0D, false},
    Row{"Backspace", 0x0E, false},
    Row{"Tab", 0x0F, false},
    Row{"KeyQ", 0x10, false},
    Row{"KeyW", 0x11, false},
    Row{"KeyE", 0x12, false},
    Row{"KeyR", 0x13, false},
    Row{"KeyT", 0x14, false},
    Row{"KeyY", 0x15, false},
    Row{"KeyU", 0x16, false},
    Row{"KeyI", 0x17, false},
    Row{"KeyO", 0x18, false},
    Row{"KeyP", 0x19, false},
    Row{"BracketLeft", 0x1A, false},
    Row{"BracketRight", 0x1B, false},
    Row{"Enter", 0x1C, false},
    Row{"ControlLeft", 0x1D, false},
    Row{"KeyA", 0x1E, false},
    Row{"KeyS", 0x1F, false},
    Row{"KeyD", 0x20, false},
    Row{"KeyF", 0x21, false},
    Row{"KeyG", 0x22, false},
    Row{"KeyH", 0x23, false},
    Row{"KeyJ", 0x24, false},
    Row{"KeyK", 0x25, false},
    Row{"KeyL", 0x26, false},
    Row{"Semicolon", 0x27, false},
    Row{"Quote", 0x28, false},
    Row{"Backquote", 0x29, false},
    Row{"ShiftLeft", 0x2A, false},
    Row{"Backslash", 0x2B, false},
    Row{"IntlBackslash", 0x56, false},
    Row{"KeyZ", 0x2C, false},
    Row{"KeyX", 0x2D, false},
    Row{"KeyC", 0x2E, false},
    Row{"KeyV", 0x2F, false},
    Row{"KeyB", 0x30, false},
    Row{"KeyN", 0x31, false},
    Row{"KeyM", 0x32, false},
    Row{"Comma", 0x33, false},
    Row{"Period", 0x34, false},
    Row{"Slash", 0x35, false},
    Row{"ShiftRight", 0x36, false},
    Row{"NumpadMultiply", 0x37, false},
    Row{"AltLeft", 0x38, false},
    Row{"Space", 0x39, false},
    Row{"CapsLock", 0x3A, false},
    Row{"F1", 0x3B, false},
    Row{"F2", 0x3C, false},
    Row{"F3", 0x3D, false},
    Row{"F4", 0x3E, false},
    Row{"F5", 0x3F, false},
    Row{"F6", 0x40, false},
    Row{"F7", 0x41, false},
    Row{"F8", 0x42, false},
    Row{"F9", 0x43, false},
    Row{"F10", 0x44, false},
    Row{"NumLock", 0x45, false},
    Row{"ScrollLock", 0x46, false},
    Row{"Numpad7", 0x47, false},
    Row{"Numpad8", 0x48, false},
    Row{"Numpad9", 0x49, false},
    Row{"NumpadSubtract", 0x4A, false},
    Row{"Numpad4", 0x4B, false},
    Row{"Numpad5", 0x4C, false},
    Row{"Numpad6", 0x4D, false},
    Row{"NumpadAdd", 0x4E, false},
    Row{"Numpad1", 0x4F, false},
    Row{"Numpad2", 0x50, false},
    Row{"Numpad3", 0x51, false},
    Row{"Numpad0", 0x52, false},
    Row{"NumpadDecimal", 0x53, false},
    Row{"F11", 0x57, false},
    Row{"F12", 0x58, false},
    Row{"NumpadEnter", 0x1C, true},
    Row{"ControlRight", 0x1D, true},
    Row{"NumpadDivide", 0x35, true},
    Row{"AltRight", 0x38, true},
    Row{"Home", 0x47, true},
    Row{"ArrowUp", 0x48, true},
    Row{"PageUp", 0x49, true},
    Row{"ArrowLeft", 0x4B, true},
    Row{"ArrowRight", 0x4D, true},
    Row{"End", 0x4F, true},
    Row{"ArrowDown", 0x50, true},
    Row{"PageDown", 0x51, true},
    Row{"Insert", 0x52, true},
    Row{"Delete", 0x53, true},
    Row{"MetaLeft", 0x5B, true},
    Row{"MetaRight", 0x5C, true},
    Row{"ContextMenu", 0x5D, true},
};

// Searches the table from the top; nullopt tells the caller that the PC keyboard has no such key
// here.
std::optional<PcKey> pcKeyForCode(std::string_view code) {
    for (const Row &r : kKeys)
        if (code == r.code) return PcKey{r.make, r.extended};
    return std::nullopt;
}

// The CSS selector of the element that gets the pointer events and whose size the picture is
// fitted to.
constexpr const char *kStage = "#stage";

// The standard game pad layout's buttons by the key map's names.
struct PadButton {
    // The button's number in the browser's standard layout, used as the bit number in padButtons_
    // too.
    int index;
    const char *name;
};
// Buttons 6, 7, 10 and 11 (the lower triggers and the stick presses) have no row, so pressing them
// does nothing.
constexpr std::array kPadButtons = {
    PadButton{0, "PadA"},     PadButton{1, "PadB"},     PadButton{2, "PadX"},
    PadButton{3, "PadY"},     PadButton{4, "PadL"},     PadButton{5, "PadR"},
    PadButton{8, "PadBack"},  PadButton{9, "PadStart"}, PadButton{12, "PadUp"},
    PadButton{13, "PadDown"}, PadButton{14, "PadLeft"}, PadButton{15, "PadRight"},
};

// How long the page may go without a turn of its event loop while the
// machine runs: about a frame.
constexpr double kMaxBusyMs = 16;
// At most this much sound (50 ms of stereo samples) waits for the page's turn.
constexpr std::size_t kSoundFlushSamples = 2 * 2205;
// A step of the volume keys, in percent, as in the window.
constexpr int kVolumeStep = 10;
// How often the game pads are read.
constexpr double kPadPollMs = 8;

// clang-format off
EM_JS(void, qvxJsDraw, (const void *rgba, int w, int h, int x, int y, int dw, int dh, int smooth), {
    if (Module.qvxPage) Module.qvxPage.draw(HEAPU8.subarray(rgba, rgba + w * h * 4), w, h, x, y, dw, dh, smooth);
});
// Shifting the byte address right by one gives the index into HEAP16: address 4096 is sample 2048.
// The page gets a view of this memory and not a copy, and flushSound clears the buffer right after
// the call.
EM_JS(void, qvxJsAudio, (const void *samples, int count), {
    if (Module.qvxPage) Module.qvxPage.audio(HEAP16.subarray(samples >> 1, (samples >> 1) + count));
});
// The length is passed because a string_view need not end in a zero byte.
EM_JS(void, qvxJsText, (const char *text, int length), {
    if (Module.qvxPage) Module.qvxPage.text(UTF8ToString(text, length));
});
// `value` depends on `what`: 1 or 0 for "pause", a signed step in percent for "volume", and 0 for
// the others.
EM_JS(void, qvxJsHostKey, (const char *what, int value), {
    if (Module.qvxPage) Module.qvxPage.hostKey(UTF8ToString(what), value);
});
EM_JS(void, qvxJsMessage, (const char *text), {
    if (Module.qvxPage) Module.qvxPage.message(UTF8ToString(text));
});
// Reads one of the page's settings, or `otherwise` when there is no page object, no such setting,
// or a value that is not of JavaScript's number type.
EM_JS(double, qvxJsNumber, (const char *name, double otherwise), {
    const v = Module.qvxPage && Module.qvxPage.settings[UTF8ToString(name)];
    return typeof v === 'number' ? v : otherwise;
});
// clang-format on

WebHost *hostOf(void *user) {
    // `user` is the `this` that the constructor passed when it registered the callbacks.
    return static_cast<WebHost *>(user);
}

// Offers a key to three takers in turn: the open menu, the host's own shortcuts, then the PC
// keyboard. EM_TRUE stops the browser's default action for the key. Callbacks queue their input
// because they have no Machine at hand; pump() delivers it.
EM_BOOL onKey(int type, const EmscriptenKeyboardEvent *e, void *user) {
    if (hostOf(user)->menuOpen()) {
        WebHost::MenuInput in;
        in.kind = WebHost::MenuInput::Kind::Key;
        in.code = e->code;
        // The menu needs the typed character as well as the key's place on the keyboard.
        in.text = e->key;
        in.down = type == EMSCRIPTEN_EVENT_KEYDOWN;
        in.ctrl = e->ctrlKey;
        in.shift = e->shiftKey;
        in.alt = e->altKey;
        hostOf(user)->queueMenu(std::move(in));
        return EM_TRUE;
    }
    // Asked before the table, because keys such as F11 and Enter have rows there and would
    // otherwise go to the program as well.
    if (hostOf(user)->hostKeyEvent(e->code, e->ctrlKey, e->altKey,
                                   type == EMSCRIPTEN_EVENT_KEYDOWN))
        return EM_TRUE;
    auto key = pcKeyForCode(e->code);
    if (!key) return EM_FALSE;  // the browser's own keys stay the browser's
    if (!e->repeat) {           // the virtual keyboard makes its own typematic repeats
        WebHost::Input in;
        in.kind = WebHost::Input::Kind::Key;
        in.key = *key;
        in.down = type == EMSCRIPTEN_EVENT_KEYDOWN;
        hostOf(user)->queue(in);
    }
    // Repeats are claimed too, though not queued, so a held key does not scroll the page.
    return EM_TRUE;
}

// A position on the stage as a fraction of the picture, clamped to it.
void toPicture(WebHost *h, double x, double y, double &fx, double &fy) {
    // The picture may be smaller than the stage: with r.x 100 and r.w 400, x = 300 gives 0.5, and
    // x = 50, in the border, gives 0. A rectangle without size gives 0 instead of dividing by
    // zero.
    const Rect r = h->pictureRect();
    fx = r.w > 0 ? std::clamp((x - r.x) / r.w, 0.0, 1.0) : 0;
    fy = r.h > 0 ? std::clamp((y - r.y) / r.h, 0.0, 1.0) : 0;
}

// `type` is negative for a move, 0 for a release and positive for a press. The move is queued
// first in each case, so a click lands where the pointer is, even for a finger that had no earlier
// move.
void queueMenuPointer(WebHost *h, int type, float x, float y, int button) {
    WebHost::MenuInput in;
    in.kind = WebHost::MenuInput::Kind::Move;
    in.x = x;
    in.y = y;
    h->queueMenu(in);
    if (type < 0) return;
    in.kind = WebHost::MenuInput::Kind::Button;
    in.button = button;
    in.down = type != 0;
    h->queueMenu(in);
}

// Sends the pointer to the menu in stage coordinates, or to the machine as a fraction of the
// picture.
EM_BOOL onMouse(int type, const EmscriptenMouseEvent *e, void *user) {
    WebHost *h = hostOf(user);
    if (h->menuOpen()) {
        // The menu's order is left, right, then middle; further buttons count as middle here.
        const int b = e->button == 0 ? 0 : e->button == 2 ? 1 : 2;
        queueMenuPointer(h,
                         type == EMSCRIPTEN_EVENT_MOUSEMOVE   ? -1
                         : type == EMSCRIPTEN_EVENT_MOUSEDOWN ? 1
                                                              : 0,
                         static_cast<float>(e->targetX), static_cast<float>(e->targetY), b);
        return EM_TRUE;
    }
    WebHost::Input in;
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        in.kind = WebHost::Input::Kind::Move;
        toPicture(h, e->targetX, e->targetY, in.fx, in.fy);
    } else {
        // The page's buttons: 0 left, 1 middle, 2 right.
        const int b = e->button == 0 ? 0 : e->button == 2 ? 1 : e->button == 1 ? 2 : -1;
        // Side buttons are left to the browser while the menu is closed.
        if (b < 0) return EM_FALSE;
        in.kind = WebHost::Input::Kind::Button;
        in.button = b;
        in.down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
    }
    h->queue(in);
    return EM_TRUE;
}

// A tap is a left click where the finger is.
EM_BOOL onTouch(int type, const EmscriptenTouchEvent *e, void *user) {
    WebHost *h = hostOf(user);
    // Without a touch point there is no position to read below.
    if (e->numTouches < 1) return EM_FALSE;
    // Further fingers are ignored.
    const EmscriptenTouchPoint &t = e->touches[0];
    if (h->menuOpen()) {
        queueMenuPointer(h,
                         type == EMSCRIPTEN_EVENT_TOUCHSTART  ? 1
                         : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? -1
                                                              : 0,
                         static_cast<float>(t.targetX), static_cast<float>(t.targetY), 0);
        return EM_TRUE;
    }
    WebHost::Input move;
    move.kind = WebHost::Input::Kind::Move;
    toPicture(h, t.targetX, t.targetY, move.fx, move.fy);
    // Queued ahead of the click, so that the button changes at the finger's position and not at
    // the previous one.
    h->queue(move);
    // A cancelled touch releases the button like an ended one; otherwise it would stay down.
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART || type == EMSCRIPTEN_EVENT_TOUCHEND ||
        type == EMSCRIPTEN_EVENT_TOUCHCANCEL) {
        WebHost::Input click;
        click.kind = WebHost::Input::Kind::Button;
        click.button = 0;
        click.down = type == EMSCRIPTEN_EVENT_TOUCHSTART;
        h->queue(click);
    }
    return EM_TRUE;
}

EM_BOOL onWheel(int, const EmscriptenWheelEvent *e, void *user) {
    // The machine gets no wheel input, so with the menu closed the event stays with the browser.
    if (!hostOf(user)->menuOpen()) return EM_FALSE;
    WebHost::MenuInput in;
    in.kind = WebHost::MenuInput::Kind::Wheel;
    // Just the direction counts, turned round: a deltaY of 120 or of 3 gives -1.
    in.y = e->deltaY > 0 ? -1.0f : e->deltaY < 0 ? 1.0f : 0.0f;
    hostOf(user)->queueMenu(in);
    return EM_TRUE;
}

// Once the window has lost the focus, key releases go elsewhere, and keys held at that moment
// would stay down in the machine.
EM_BOOL onBlur(int, const EmscriptenFocusEvent *, void *user) {
    WebHost::Input in;
    in.kind = WebHost::Input::Kind::ReleaseAll;
    hostOf(user)->queue(in);
    return EM_FALSE;
}

}  // namespace

// Fills `pad` with the first connected game pad. It reads the browser's last sample, so
// emscripten_sample_gamepad_data must have succeeded before the call; `pad` is meaningful when the
// result is true.
bool samplePad(EmscriptenGamepadEvent &pad) {
    for (int i = 0, n = emscripten_get_num_gamepads(); i < n; ++i)
        if (emscripten_get_gamepad_status(i, &pad) == EMSCRIPTEN_RESULT_SUCCESS && pad.connected)
            return true;
    return false;
}

// Gives the key map's name for a page key code, or an empty string for a key without a row.
std::string webKeyMapName(std::string_view code) {
    const auto k = pcKeyForCode(code);
    return k ? keySourceName(ScanKey{k->code, k->extended}) : std::string();
}

// Returns null for a button that has no row in kPadButtons.
const char *webPadButtonName(int index) {
    for (const PadButton &p : kPadButtons)
        if (p.index == index) return p.name;
    return nullptr;
}

std::unique_ptr<Host> WebHost::create(const HostOptions &options) {
    // The request is reported but not refused; creation goes on with FM.
    if (options.midiSynth == "gm" || !options.soundFont.empty()) {
        std::fprintf(stderr, "qvx: the page has no General MIDI synth: the music plays on FM\n");
    }
    // Programs that ask for General MIDI get the FM synth.
    HostOptions o = options;
    // Changed before setHostOptions, so the options set there and those given to the host agree.
    o.midiSynth = "fm";
    setHostOptions(o);
    return std::unique_ptr<Host>(new WebHost(o));
}

WebHost::WebHost(const HostOptions &) {
    // A speed of 0 means as fast as possible: waitUntil then skips its pacing.
    speed_ = qvxJsNumber("speed", 1);
    // Sound is made at normal speed alone; at another speed audio() drops what it is given.
    sound_ = speed_ == 1 && qvxJsNumber("sound", 1) != 0;
    readScale();
    // startMs_ is the zero point of wallNow(), so it has to be set before anything asks for the
    // time.
    startMs_ = lastYieldMs_ = emscripten_get_now();
    // Keys are taken from the whole window and pointer events from the stage. Each registration
    // keeps `this`, so the destructor must undo every one of them.
    const char *win = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(win, this, EM_TRUE, onKey);
    emscripten_set_keyup_callback(win, this, EM_TRUE, onKey);
    emscripten_set_blur_callback(win, this, EM_TRUE, onBlur);
    emscripten_set_mousemove_callback(kStage, this, EM_TRUE, onMouse);
    emscripten_set_mousedown_callback(kStage, this, EM_TRUE, onMouse);
    emscripten_set_mouseup_callback(kStage, this, EM_TRUE, onMouse);
    emscripten_set_touchstart_callback(kStage, this, EM_TRUE, onTouch);
    emscripten_set_touchmove_callback(kStage, this, EM_TRUE, onTouch);
    emscripten_set_touchend_callback(kStage, this, EM_TRUE, onTouch);
    emscripten_set_touchcancel_callback(kStage, this, EM_TRUE, onTouch);
    emscripten_set_wheel_callback(kStage, this, EM_TRUE, onWheel);
    if (emscripten_sample_gamepad_data() == EMSCRIPTEN_RESULT_SUCCESS)
        padAtStart_ = emscripten_get_num_gamepads() > 0;
    // The window's settings file, in the page's storage: the keys bound in
    // the menu and the music's and effects' volumes (the page keeps the
    // master volume, the scaling and fullscreen of its own).
    std::vector<std::string> warnings;
    settings_ = readSettings(settingsPath(), warnings);
    for (const auto &w : warnings) std::fprintf(stderr, "qvx: %s\n", w.c_str());
    keys_ = settings_.keys;
    // There is no Machine here yet, so pump() applies the volumes later. At 100 percent for both
    // there is nothing to apply.
    volumesPending_ = settings_.musicVolume != 100 || settings_.effectsVolume != 100;
    // The function captures `this` and reads the last frame when a save asks for a picture, so the
    // destructor takes it back.
    setSavePictureSource([this] {
        return makeSavePicture(FrameView{frameW_, frameH_, lastFrame_});
    });
}

WebHost::~WebHost() {
    // From here on neither a save nor a browser event may reach this object. A callback added in
    // the constructor needs its counterpart here.
    setSavePictureSource(nullptr);
    const char *win = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(win, nullptr, EM_TRUE, nullptr);
    emscripten_set_keyup_callback(win, nullptr, EM_TRUE, nullptr);
    emscripten_set_blur_callback(win, nullptr, EM_TRUE, nullptr);
    emscripten_set_mousemove_callback(kStage, nullptr, EM_TRUE, nullptr);
    emscripten_set_mousedown_callback(kStage, nullptr, EM_TRUE, nullptr);
    emscripten_set_mouseup_callback(kStage, nullptr, EM_TRUE, nullptr);
    emscripten_set_touchstart_callback(kStage, nullptr, EM_TRUE, nullptr);
    emscripten_set_touchmove_callback(kStage, nullptr, EM_TRUE, nullptr);
    emscripten_set_touchend_callback(kStage, nullptr, EM_TRUE, nullptr);
    emscripten_set_touchcancel_callback(kStage, nullptr, EM_TRUE, nullptr);
    emscripten_set_wheel_callback(kStage, nullptr, EM_TRUE, nullptr);
    // Destroyed while the host's other members still exist.
    menuView_.reset();
}

void WebHost::readScale() {
    // The page's numbers: 1 is smooth, 2 is integer, and anything else, a missing setting
    // included, is sharp.
    const double scale = qvxJsNumber("scale", 0);
    scale_ = scale == 1 ? ScaleMode::Smooth : scale == 2 ? ScaleMode::Integer : ScaleMode::Sharp;
}

Nanos WebHost::wallNow() const {
    // Milliseconds since the start become nanoseconds of virtual time: 2 ms at speed 2 give
    // 4,000,000. At speed 0 the result stays 0.
    return static_cast<Nanos>((emscripten_get_now() - startMs_) * speed_ * 1e6);
}

// Returns true when the host keeps the key, and onKey then does not queue it. Actions happen on
// the press, but the release is claimed too, so the program does not see a release without its
// press.
bool WebHost::hostKeyEvent(std::string_view code, bool ctrl, bool alt, bool down) {
    // The key that ended a pause is the host's, its release too.
    if (!down && !swallowKeyUp_.empty() && code == swallowKeyUp_) {
        swallowKeyUp_.clear();
        return true;
    }
    // Any key's press ends the pause and is remembered, so that its release is swallowed above
    // after paused_ is false again.
    if (paused_) {
        if (down) {
            paused_ = false;
            swallowKeyUp_ = code;
            qvxJsHostKey("pause", 0);
        }
        return true;
    }
    // The desktop window's keys, where the page has the same thing.
    if (((code == "Enter" || code == "NumpadEnter") && alt) || code == "F11") {
        if (down) qvxJsHostKey("fullscreen", 0);
        return true;
    }
    if (code == "Pause" || (code == "KeyP" && ctrl)) {
        if (down) {
            paused_ = true;
            qvxJsHostKey("pause", 1);
        }
        return true;
    }
    if (ctrl && (code == "ArrowUp" || code == "ArrowDown")) {
        if (down) qvxJsHostKey("volume", code == "ArrowUp" ? kVolumeStep : -kVolumeStep);
        return true;
    }
    if (ctrl && code == "F5") {
        // Noted for pump(), which has the Machine that runMenu needs.
        if (down) menuAsked_ = true;
        return true;
    }
    if (ctrl && code == "KeyM") {
        if (down) qvxJsHostKey("mute", 0);
        return true;
    }
    return false;
}

// Besides storing the input, this ends the wait in waitUntil early, so the machine can act on it
// before its planned wake time.
void WebHost::queue(const Input &in) {
    input_.push_back(in);
    gotInput_ = true;
    pacer_.activity(wallNow());
}

// Where the picture lies on the stage, in CSS pixels, the unit of the pointer positions given to
// toPicture. Before the first frame there is nothing to fit, and the rectangle is empty.
Rect WebHost::pictureRect() const {
    double w = 0, h = 0;
    emscripten_get_element_css_size(kStage, &w, &h);
    if (frameW_ <= 0 || frameH_ <= 0) return Rect{};
    return fitPicture(static_cast<int>(w), static_cast<int>(h), frameW_, frameH_, scale_);
}

// Sends the newest frame if it has not been sent yet; frames replaced between two turns of the
// page are not drawn.
void WebHost::draw() {
    if (!dirty_) return;
    dirty_ = false;
    readScale();  // the page may change it at any time
    const Rect r = pictureRect();
    qvxJsDraw(rgba_.data(), frameW_, frameH_, r.x, r.y, r.w, r.h, scale_ == ScaleMode::Smooth);
}

// Hands over picture and sound, then lets the browser's event loop run. The input callbacks run
// during the sleep, so the queue, paused_ and menuAsked_ may have changed on return.
void WebHost::yieldToPage(int ms) {
    draw();
    flushSound();
    emscripten_sleep(static_cast<unsigned>(std::max(ms, 0)));
    // Taken after the sleep, so that kMaxBusyMs measures the time the machine has run since.
    lastYieldMs_ = emscripten_get_now();
}

// Holds the machine back until real time reaches virtual time `next`, or until input arrives.
void WebHost::waitUntil(Machine &m, Nanos next) {
    // Paused: virtual time stands still, the page goes on.
    while (paused_) yieldToPage(50);
    if (speed_ > 0) {
        // With sound on, the pacer is shifted before the wake time is worked out. The waiting
        // sound is counted in stereo frames, hence the halved sample count.
        Nanos wall = wallNow();
        // The sound's clock leads, as in the window: the audio thread's
        // reserve is kept steady by running virtual time a little faster or
        // slower (what the page last heard of it, and what waits here).
        if (sound_ && pacer_.started())
            pacer_.shift(drift_.observe(
                wall,
                static_cast<std::size_t>(qvxJsNumber("audioQueued", 0)) + soundBuffer_.size() / 2,
                pacer_.wallOf(m.now()) - wall,
                static_cast<std::uint64_t>(qvxJsNumber("audioStarts", 0))));
        const Nanos wake = pacer_.wakeAt(m.now(), next, wall);
        // Cleared just before the loop, so that input from before this wait does not cut it short.
        gotInput_ = false;
        while (wall < wake && !gotInput_) {
            // Virtual nanoseconds back to real milliseconds: 10,000,000 at speed 2 is a sleep of 5
            // ms. Less than 1 ms rounds to 0, which still gives the page a turn, and the loop
            // checks the time again.
            yieldToPage(static_cast<int>((wake - wall) / 1e6 / speed_));
            wall = wallNow();
        }
    }
    // Running ahead (or as fast as it goes): the page still gets its turns.
    if (emscripten_get_now() - lastYieldMs_ >= kMaxBusyMs) yieldToPage(0);
}

// Reads the pad and passes on what changed. A button goes one of two ways by its binding: through
// the key map's router, or to the game port's stick.
void WebHost::pollPad(Machine &m) {
    static double lastMs = 0;
    const double now = emscripten_get_now();
    // pump() may come round more often than the pad needs reading.
    if (now - lastMs < kPadPollMs) return;
    lastMs = now;
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
    EmscriptenGamepadEvent pad{};
    const bool found = samplePad(pad);
    // The machine hears of a pad that came or went once, at the change.
    if (found != padConnected_) {
        padConnected_ = found;
        hostStickConnected(m, found);
    }
    if (!found) return;
    // A button the pad does not have counts as not pressed.
    auto button = [&](int b) { return b < pad.numButtons && pad.digitalButton[b]; };
    // Buttons bound to keys or host actions go through the key map, as in
    // the window; those on the game port (by default the two lower face
    // buttons and the cross) make the stick's buttons and full deflection.
    auto onPort = [&](int b) {
        for (const PadButton &p : kPadButtons)
            if (p.index == b) return keys_.target(p.name).kind == KeyTarget::Kind::GamePort;
        return false;
    };
    for (const PadButton &p : kPadButtons) {
        // padButtons_ holds one bit for each button's last state: PadStart, index 9, is bit 9.
        // Equal states mean no event, so holding a button does not repeat it.
        const bool down = button(p.index), was = padButtons_ >> p.index & 1;
        if (down == was) continue;
        // Flipped for game port buttons as well, so the state stays right whichever way the button
        // is bound.
        padButtons_ ^= 1u << p.index;
        if (!onPort(p.index)) perform(m, router_.button(m, p.name, down));
    }
    auto port = [&](int b) { return button(b) && onPort(b); };
    // The axis runs from -1 to 1 and becomes a percentage: 0.5 is 50. A pad without the axis reads
    // as centred.
    int x = pad.numAxes > 0 ? static_cast<int>(pad.axis[0] * 100) : 0;
    int y = pad.numAxes > 1 ? static_cast<int>(pad.axis[1] * 100) : 0;
    // A pressed cross overrides the analogue stick. With opposite directions held, right and down
    // win because they are tested last.
    if (port(14)) x = -100;
    if (port(15)) x = 100;
    if (port(12)) y = -100;
    if (port(13)) y = 100;
    x = std::clamp(x, -100, 100);
    y = std::clamp(y, -100, 100);
    // The new values are stored within the call itself, and an unchanged stick makes no call.
    if (x != padX_ || y != padY_) hostStick(m, padX_ = x, padY_ = y);
    if (port(0) != padA_ || port(1) != padB_) hostStickButtons(m, padA_ = port(0), padB_ = port(1));
}

// Carries out what a key or pad button was bound to. Cases that return leave the answer to the
// page or the menu; those that break show `message` at the end.
void WebHost::perform(Machine &m, HostAction a) {
    std::string message;
    switch (a) {
        case HostAction::None:
            return;
        case HostAction::QuickSave:
            // quickSave fills `message` in both cases; on failure it holds the reason, which gets
            // a prefix.
            message = quickSave(1, message) ? message : "Could not save: " + message;
            break;
        case HostAction::QuickLoad:
            quickLoad(1, message);
            break;
        case HostAction::Screenshot:
            qvxJsHostKey("screenshot", 0);
            return;
        case HostAction::Fullscreen:
            qvxJsHostKey("fullscreen", 0);
            return;
        case HostAction::Menu:
            runMenu(m, MenuPage::Main);
            return;
        case HostAction::KeysPage:
            runMenu(m, MenuPage::Keys);
            return;
        case HostAction::NextDisc:
            if (Dos *dos = m.findDevice<Dos>();
                dos && dos->mounted('D') && dos->discCount('D') > 1) {
                // Discs count from 0 inside and from 1 in the message: with 3 discs and the last
                // one in, (2 + 1) % 3 is 0, shown as "Disc 1 of 3".
                const std::size_t n = dos->discCount('D'), next = (dos->currentDisc('D') + 1) % n;
                dos->changeDisc('D', next);
                message = "Disc " + std::to_string(next + 1) + " of " + std::to_string(n) +
                          " is in drive D:";
            } else {
                message = "Drive D: has no other disc";
            }
            break;
    }
    qvxJsMessage(message.c_str());
}

// Brings everything that waited for a Machine to it: the volumes, a request for the menu, the pad,
// then the queued input in the order it came.
void WebHost::pump(Machine &m) {
    if (volumesPending_)
        if (auto *mix = m.findDevice<Mixer>()) {
            // Percent to a factor, so 100 is 1.0. Without a mixer the volumes stay pending and are
            // tried again at the next call.
            mix->setVolumes(settings_.musicVolume / 100.0, settings_.effectsVolume / 100.0);
            volumesPending_ = false;
        }
    if (menuAsked_) {
        // Cleared before the menu runs, so one request opens it once.
        menuAsked_ = false;
        runMenu(m, MenuPage::Main);
    }
    pollPad(m);
    while (!input_.empty()) {
        // Copied and taken off the queue before it is acted on, because a key bound to the menu
        // runs the menu from inside this loop.
        const Input in = input_.front();
        input_.pop_front();
        switch (in.kind) {
            case Input::Kind::Key:
                perform(m, router_.key(m, ScanKey{in.key.code, in.key.extended}, in.down));
                break;
            case Input::Kind::Move:
                hostMouseMove(m, in.fx, in.fy);
                break;
            case Input::Kind::Button:
                hostMouseButton(m, in.button, in.down);
                break;
            case Input::Kind::ReleaseAll:
                // The router lets go of what it holds first, then the machine's keys are released
                // as a whole.
                router_.releaseAll(m);
                hostReleaseAllKeys(m);
                break;
        }
    }
}

// Keeps two copies, since drawing waits for the page's next turn: the pixels as they came, for the
// picture in a save, and the converted ones for the canvas.
void WebHost::presentFrame(Machine &, const FrameView &frame) {
    frameW_ = frame.width;
    frameH_ = frame.height;
    lastFrame_.assign(frame.pixels.begin(), frame.pixels.end());
    rgba_.resize(frame.pixels.size());
    // 0xRRGGBB to the canvas's bytes R, G, B, A.
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
        const std::uint32_t p = frame.pixels[i];
        // 0x112233 becomes 0xFF332211, which lies in little-endian memory as 11 22 33 FF: red,
        // green, blue, opaque.
        rgba_[i] = 0xFF000000u | (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
    }
    dirty_ = true;
    // A new picture counts as activity for the pacer, as input does in queue().
    pacer_.activity(wallNow());
}

// Goes to the page at once, unlike picture and sound, which wait for its turn.
void WebHost::consoleText(std::string_view text) {
    qvxJsText(text.data(), static_cast<int>(text.size()));
}

void WebHost::audio(Machine &, std::span<const std::int16_t> frames) {
    if (!sound_) return;
    // Handed to the page at each turn of its event loop, in one message.
    soundBuffer_.insert(soundBuffer_.end(), frames.begin(), frames.end());
    // Bounds the buffer when the machine runs long without yielding.
    if (soundBuffer_.size() >= kSoundFlushSamples) flushSound();
}

void WebHost::flushSound() {
    // Spares the page an empty message at turns without new sound.
    if (soundBuffer_.empty()) return;
    qvxJsAudio(soundBuffer_.data(), static_cast<int>(soundBuffer_.size()));
    soundBuffer_.clear();
}

// Sends what was held back for the next turn; without this the last picture and the end of the
// sound could stay here.
void WebHost::programEnded(Machine &) {
    draw();
    flushSound();
}

}  // namespace vpc
