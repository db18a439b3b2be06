// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/sdl/launcher.h"

#include <SDL2/SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "platform/host/disc_set.h"
#include "platform/host/png.h"
#include "platform/host/sdl/overlay.h"
#include "platform/host/sdl/quiet_stderr.h"

namespace vpc {

namespace fs = std::filesystem;

namespace {

// Shows a window where the player picks an installed game or an offered movie, or gathers discs by
// dropping or browsing, and hands the chosen disc paths back to the caller. One loop waits for
// events, passes them to a handler and then redraws; the buttons act while they are being drawn,
// so a frame can change state as well as show it. Picks from the list and sets completed disc by
// disc end in the same check, which stores the choice and ends the loop. The list and the browser
// share one window and take turns by a flag. SDL is started and shut down here, both for that
// window and for a plain error box.
constexpr int kWindowW = 960, kWindowH = 720;
// While nothing happens the window is drawn again at most this often (ms).
constexpr int kIdleWaitMs = 250;

// Brings SDL up and returns true only when its driver can show something. On false SDL is down
// again, so the caller has nothing to undo. The hints and variables are set before SDL_Init
// because the drivers read them as they start; the last argument 0 of setenv keeps a value the
// user has already set.
bool startVideo() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The same class as the game's window, so that docks group both with the launcher.
    setenv("SDL_VIDEO_X11_WMCLASS", "qvx", 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", "net.qvx.Player", 0);
    SDL_SetHint(SDL_HINT_APP_NAME, "QVX");
    bool up = false;
    {
        QuietStderr quiet;
        up = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) == 0;
    }
    const char *d = up ? SDL_GetCurrentVideoDriver() : nullptr;
    // SDL_Init can succeed without a display by taking a driver that draws nowhere. That counts as
    // failure here, or the launcher would wait for input on a window nobody sees.
    if (!d || std::strcmp(d, "offscreen") == 0 || std::strcmp(d, "dummy") == 0) {
        if (up) SDL_Quit();
        return false;
    }
    return true;
}

bool isDiscFile(const fs::path &p) {
    std::string ext = p.extension().string();
    // The extension is compared in lower case, so GAME.ISO and game.iso both count. The lambda
    // takes unsigned char because tolower is undefined for negative values, which a plain char can
    // hold in a non-ASCII name.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return ext == ".iso" || ext == ".cue";
}

// Paths a test hands over as if dropped on the window (one a line), pushed as
// the real drop events SDL would make.
void pushTestDrops() {
    const char *list = std::getenv("QVX_LAUNCHER_TEST_DROP");
    if (!list || !*list) return;
    std::istringstream in(list);
    SDL_Event e{};
    e.type = SDL_DROPBEGIN;
    SDL_PushEvent(&e);
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        SDL_Event f{};
        f.type = SDL_DROPFILE;
        // The copy comes from SDL's allocator because handle() releases each dropped path with
        // SDL_free, as it does for real drops.
        f.drop.file = SDL_strdup(line.c_str());
        SDL_PushEvent(&f);
    }
    SDL_Event c{};
    c.type = SDL_DROPCOMPLETE;
    SDL_PushEvent(&c);
}

// Owns the window, the renderer and the state of the dialogue. open() must succeed before run(),
// which draws at once with the renderer and overlay made there.
class Launcher {
  public:
    explicit Launcher(const LauncherSetup &setup) : setup_(setup), message_(setup.message) {}
    ~Launcher() { close(); }

    bool open();
    std::optional<LauncherChoice> run();

  private:
    void close();
    void handle(const SDL_Event &e);
    void addDisc(const fs::path &path);
    void choose(const std::vector<fs::path> &discs);
    void draw();
    void drawGames();
    void drawBrowser();
    void openBrowser(fs::path where);
    SDL_Texture *picture(const fs::path &png);

    // A reference, not a copy: the setup has to outlive the launcher, since its check and its
    // movies are used while the loop runs.
    const LauncherSetup &setup_;
    SDL_Window *window_ = nullptr;
    SDL_Renderer *renderer_ = nullptr;
    std::unique_ptr<Overlay> overlay_;
    std::vector<InstalledGame> games_;
    // Title pictures by file path, kept until close(). A null entry marks a picture that could not
    // be loaded.
    std::map<fs::path, SDL_Texture *> pictures_;
    std::vector<fs::path> added_;  // discs dropped or chosen so far, identified
    std::string message_;          // a failure or what is still missing
    // focusFirst_ asks the next frame to put the keyboard focus on its first button and is cleared
    // by that frame; done_ ends the loop in run().
    bool browsing_ = false, focusFirst_ = true, done_ = false;
    fs::path folder_;
    // Files ticked in the browser's current folder. They become discs when the button for the
    // chosen discs is pressed, and are dropped on a change of folder.
    std::set<fs::path> marked_;
    // Stays empty unless choose() accepts a set, so quitting returns no choice.
    std::optional<LauncherChoice> choice_;
};

bool Launcher::open() {
    if (!startVideo()) return false;
    window_ = SDL_CreateWindow("QVX", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWindowW,
                               kWindowH, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_)
        renderer_ =
            SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (window_ && !renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        close();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 480, 360);
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    overlay_ = std::make_unique<Overlay>(window_, renderer_);
    // The games are read once here; the list does not change while the window is open.
    games_ = listGames(setup_.games);
    if (!message_.empty()) std::fprintf(stderr, "qvx-play: %s\n", message_.c_str());
    return true;
}

// Runs from a failed open() and again from the destructor, so the pointers are cleared and a
// second call finds nothing to destroy. The overlay and the textures go before the renderer they
// were made with, and the renderer before its window.
void Launcher::close() {
    overlay_.reset();
    for (auto &[path, tex] : pictures_)
        if (tex) SDL_DestroyTexture(tex);
    pictures_.clear();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    renderer_ = nullptr;
    if (window_) SDL_Quit();
    window_ = nullptr;
}

std::optional<LauncherChoice> Launcher::run() {
    draw();
    pushTestDrops();
    while (!done_) {
        SDL_Event e;
        // Sleeps until an event or the timeout, then empties the queue before drawing once, so a
        // burst of mouse moves costs one frame instead of one each. The loop tests done_ again
        // after draw() because buttons set it there.
        if (SDL_WaitEventTimeout(&e, kIdleWaitMs)) {
            handle(e);
            while (!done_ && SDL_PollEvent(&e)) handle(e);
        }
        if (!done_) draw();
    }
    return choice_;
}

void Launcher::handle(const SDL_Event &e) {
    switch (e.type) {
        case SDL_QUIT:
            done_ = true;
            return;
        case SDL_DROPFILE:
            if (e.drop.file) {
                // Each dropped file arrives as its own event, so three discs dropped together come
                // through addDisc() one after another, and the set can become whole on the last.
                addDisc(e.drop.file);
                SDL_free(e.drop.file);
            }
            return;
        default:
            break;
    }
    SDL_Event ev = e;
    // This ImGui presses a focused button with Space only; Enter and the
    // keypad's Enter press it too, as in the in-game menu.
    const bool key = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP;
    // Press and release are both rewritten, so ImGui sees a matching pair for Space. The change is
    // made on a copy; the test for Escape below still reads the original event.
    if (key && (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)) {
        ev.key.keysym.scancode = SDL_SCANCODE_SPACE;
        ev.key.keysym.sym = SDLK_SPACE;
    }
    const bool back =
        (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE) ||
        (e.type == SDL_CONTROLLERBUTTONDOWN && e.cbutton.button == SDL_CONTROLLER_BUTTON_B);
    // The overlay sees the event first, and Escape or the controller's B goes back only if the
    // overlay did not take it: from the browser to the list, from the list out of the launcher.
    if (overlay_->processEvent(ev) || !back) return;
    if (browsing_)
        browsing_ = false;
    else
        done_ = true;
}

// One more disc: refused with the reason when it is none of the game's; the
// set is played as soon as it is whole.
void Launcher::addDisc(const fs::path &path) {
    GameDisc disc;
    std::string why;
    if (identifyDisc(path, disc, why) == 0) {
        message_ = why;
        std::fprintf(stderr, "qvx-play: %s\n", why.c_str());
        return;
    }
    // A disc with the same number replaces the one held. With discs 1 and 2 added, another disc 2
    // removes the old one and leaves 1 and the new 2. The held paths are identified again for
    // this, and their reasons are ignored.
    std::erase_if(added_, [&](const fs::path &p) {
        GameDisc other;
        std::string ignored;
        return identifyDisc(p, other, ignored) == disc.number;
    });
    added_.push_back(path);
    // An empty answer means the set is complete; otherwise the text says what is wrong or still
    // missing and is shown above the list while the discs stay in added_.
    why = setup_.check(added_);
    if (why.empty()) {
        choose(added_);
        return;
    }
    message_ = why;
}

void Launcher::choose(const std::vector<fs::path> &discs) {
    // Games and movies from the list come here without passing addDisc(), so the check is made
    // here too. A refusal leaves the launcher open with the reason shown.
    if (const std::string why = setup_.check(discs); !why.empty()) {
        message_ = why;
        std::fprintf(stderr, "qvx-play: %s\n", why.c_str());
        return;
    }
    choice_ = LauncherChoice{discs};
    done_ = true;
}

SDL_Texture *Launcher::picture(const fs::path &png) {
    if (auto it = pictures_.find(png); it != pictures_.end()) return it->second;
    SDL_Texture *tex = nullptr;
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    if (readPng(png.string(), w, h, px)) {
        tex =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
        if (tex) SDL_UpdateTexture(tex, nullptr, px.data(), w * 4);
    }
    // A failed load is stored as null too; otherwise the file would be read again on every frame.
    pictures_[png] = tex;
    return tex;
}

void Launcher::openBrowser(fs::path where) {
    std::error_code ec;
    // An empty path, or a folder that has gone, falls back to the home folder and then to the
    // root.
    if (where.empty() || !fs::is_directory(where, ec)) {
        const char *home = std::getenv("HOME");
        where = home && *home ? fs::path(home) : fs::path("/");
    }
    // Made absolute so that "Up" can climb: a relative path of one name has no parent path.
    folder_ = fs::absolute(where, ec);
    marked_.clear();
    browsing_ = true;
    focusFirst_ = true;
}

void Launcher::drawGames() {
    ImGuiIO &io = ImGui::GetIO();
    const float font = ImGui::GetFontSize();
    ImGui::TextWrapped(
        "Choose a game, or drop its three discs on this window: disc images (ISO, or the CUE "
        "of a BIN) or folders copied from the discs.");
    ImGui::Spacing();
    const ImVec2 thumb(font * 8, font * 6);
    int row = 0;
    // Draws one row and returns whether its button was pressed in this frame. The pushed id keeps
    // the rows apart, since many buttons share the label "Play" and ImGui tells widgets apart by
    // label and id.
    auto entry = [&](const char *id, const std::string &name, const std::string &line,
                     SDL_Texture *tex, bool ready) -> bool {
        ImGui::PushID(id);
        ImGui::BeginGroup();
        if (tex) {
            ImGui::Image(static_cast<ImTextureID>(tex), thumb);
        } else {
            // No title picture yet (it is taken on the game's first start).
            const ImVec2 at = ImGui::GetCursorScreenPos();
            ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + thumb.x, at.y + thumb.y),
                                                      IM_COL32(40, 44, 56, 255), font * 0.3f);
            ImGui::Dummy(thumb);
        }
        ImGui::SameLine();
        ImGui::BeginGroup();
        ImGui::TextUnformatted(name.c_str());
        ImGui::PushTextWrapPos(io.DisplaySize.x - font * 2);
        ImGui::TextDisabled("%s", line.c_str());
        ImGui::PopTextWrapPos();
        if (focusFirst_ && row == 0) ImGui::SetKeyboardFocusHere();
        const bool pressed = ImGui::Button(ready ? "Play" : "Find its discs...");
        ImGui::EndGroup();
        ImGui::EndGroup();
        ImGui::Separator();
        ImGui::PopID();
        ++row;
        return pressed;
    };
    for (const InstalledGame &g : games_) {
        std::string line;
        // Ready means that the discs are known and none is missing; otherwise the button opens the
        // browser, where the first known disc was if there is one.
        const bool ready = !g.discs.empty() && g.missing.empty();
        if (g.discs.empty())
            line = "Its discs are not known yet: add them.";
        else if (!g.missing.empty())
            line = "Its discs have moved: " + g.missing.front().string() +
                   " is not there any more. Find them again.";
        else
            line = std::to_string(g.discs.size()) + " discs, found in " +
                   g.discs.front().parent_path().string();
        if (!g.installed) line += " (not installed yet)";
        if (entry(g.folder.c_str(), g.name, line, g.picture.empty() ? nullptr : picture(g.picture),
                  ready)) {
            if (ready)
                choose(g.discs);
            else
                openBrowser(g.discs.empty() ? fs::path() : g.discs.front().parent_path());
        }
    }
    // A movie once installed is listed as a game; it is offered once.
    for (const OfferedMovie &movie : setup_.movies) {
        // Disc lists match only with the same paths in the same order. For a listed movie the test
        // below stops before entry(), so no row is drawn.
        const bool listed = std::any_of(games_.begin(), games_.end(), [&](const InstalledGame &g) {
            return g.discs == movie.discs;
        });
        if (!listed && entry(movie.title.c_str(), movie.title, movie.line, nullptr, true))
            choose(movie.discs);
    }
    focusFirst_ = false;
    if (ImGui::Button("Add discs...")) openBrowser({});
    ImGui::SameLine();
    if (ImGui::Button("Quit")) done_ = true;
}

void Launcher::drawBrowser() {
    ImGui::TextUnformatted("Choose the discs: images (.iso, .cue) or the folders of the discs.");
    ImGui::TextDisabled("%s", folder_.c_str());
    if (focusFirst_) ImGui::SetKeyboardFocusHere();
    focusFirst_ = false;
    if (ImGui::Button("Up") && folder_.has_parent_path()) {
        folder_ = folder_.parent_path();
        marked_.clear();
    }
    ImGui::SameLine();
    if (ImGui::Button("This folder is a disc")) addDisc(folder_);
    ImGui::SameLine();
    if (ImGui::Button(marked_.empty() ? "Use the chosen discs" : "Use the chosen discs (+)")) {
        // The set is sorted, so the marked files are added in path order, whatever order they were
        // ticked in.
        for (const fs::path &p : marked_) addDisc(p);
        marked_.clear();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) browsing_ = false;
    const float bottom = ImGui::GetFontSize() * 4;
    // A negative height leaves that much room below the list, here four lines of text.
    ImGui::BeginChild("files", ImVec2(0, -bottom), true);
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    // The error codes keep a folder that cannot be read from throwing: the listing just ends,
    // empty or with what was found so far.
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code e2;
        if (name.empty() || name.front() == '.') continue;
        if (it->is_directory(e2) || (it->is_regular_file(e2) && isDiscFile(it->path())))
            entries.push_back(*it);
    }
    // Folders come first, then names in order: "b/" stands before "a.iso".
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
        std::error_code x, y;
        const bool da = a.is_directory(x), db = b.is_directory(y);
        return da != db ? da : a.path().filename() < b.path().filename();
    });
    // A clicked folder is noted and entered after the list is finished, so the frame shows one
    // folder from start to end.
    fs::path enter;
    for (const fs::directory_entry &d : entries) {
        std::error_code e2;
        const bool dir = d.is_directory(e2);
        const std::string label = d.path().filename().string() + (dir ? "/" : "");
        if (ImGui::Selectable(label.c_str(), marked_.count(d.path()) > 0)) {
            if (dir)
                enter = d.path();
            else if (!marked_.erase(d.path()))
                marked_.insert(d.path());
        }
    }
    ImGui::EndChild();
    if (!enter.empty()) {
        folder_ = enter;
        marked_.clear();
    }
}

// Builds one whole frame. The widgets must lie between beginFrame() and endFrame(), and the
// overlay is drawn before the frame is presented. A press handled in here can switch the view or
// end the loop, which shows from the next pass of run().
void Launcher::draw() {
    SDL_SetRenderDrawColor(renderer_, 18, 20, 28, 255);
    SDL_RenderClear(renderer_);
    overlay_->beginFrame();
    ImGuiIO &io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
    const float font = ImGui::GetFontSize();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(font, font * 0.8f));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(font * 0.5f, font * 0.4f));
    // ImGui takes the window's identity from the part after "###". The window fills the whole SDL
    // window, so moving, resizing and its own title bar are turned off.
    ImGui::Begin("QVX###launcher", nullptr,
                 ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoTitleBar);
    ImGui::SetWindowFontScale(1.6f);
    ImGui::TextUnformatted("QVX");
    ImGui::SetWindowFontScale(1.0f);
    if (!message_.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 200, 120, 255));
        ImGui::TextWrapped("%s", message_.c_str());
        ImGui::PopStyleColor();
        ImGui::Separator();
    }
    if (browsing_)
        drawBrowser();
    else
        drawGames();
    ImGui::End();
    // Matches the two PushStyleVar calls above; the count must change with them.
    ImGui::PopStyleVar(2);
    overlay_->endFrame();
    SDL_RenderPresent(renderer_);
}

}  // namespace

// `opened` tells the two empty results apart: false means no window could be shown, true with no
// choice means the player quit.
std::optional<LauncherChoice> runLauncher(const LauncherSetup &setup, bool &opened) {
    Launcher launcher(setup);
    opened = launcher.open();
    if (!opened) return std::nullopt;
    return launcher.run();
}

// Starts and stops SDL by itself, so it must not be called while another SDL window is in use:
// SDL_Quit would shut that down too. Returns false when there is no display or the box could not
// be shown.
bool showErrorBox(const std::string &title, const std::string &text) {
    if (!startVideo()) return false;
    const bool shown =
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) == 0;
    SDL_Quit();
    return shown;
}

}  // namespace vpc
