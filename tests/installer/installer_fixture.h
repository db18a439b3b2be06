// SPDX-License-Identifier: GPL-3.0-or-later
// An installer run on a fresh machine: C: a hard disk and D: the demo disc
// on temporary folders, keys typed one at a time whenever the installer
// waits for one. Among the keys, "shot:NAME" compares the screen with its
// reference picture at the next wait for a key, "shot-now:NAME" at the next
// step of the feed (three ticks on), "joy:X Y [A] [B]" moves the stick
// (plugged in, buttons held) at once, and "wait:N" lets N steps pass.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "installer/install_main.h"
#include "installer/screen.h"
#include "platform/dos/dos.h"
#include "platform/host/headless/frame_capture.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/options.h"
#include "platform/host/runner.h"
#include "platform/input/bios_keyboard.h"
#include "platform/input/game_port.h"
#include "platform/input/keyboard.h"
#include "platform/input/scan_keys.h"
#include "platform/machine/machine.h"
#include "platform/machine/time.h"
#include "platform/vga/vga.h"
#include "screen_compare.h"

namespace vpc {
inline std::string upperCaseForTest(std::string s) {
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace vpc

namespace installer_test {

namespace fs = std::filesystem;

class InstallerRun : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("qvx-installer-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "c");
        fs::copy(fs::path(QVX_BINARY_DIR) / "demo" / "installer" / "disc", root_ / "d",
                 fs::copy_options::recursive);
    }
    void TearDown() override {
        vpc::setHostOptions({});
        vpc::setCurrentMachine(nullptr);
        fs::remove_all(root_);
    }

    // Keys by name ("Enter", "Esc", "Down", "Y", ...), typed in order.
    int run(const std::vector<std::string> &keys, vpc::MachineProfile profile = {},
            char startDrive = 'D') {
        machine_ = std::make_unique<vpc::Machine>(host_, profile);
        machine_->setTimeLimit(vpc::ticksToNanos(60 * 600));
        vpc::setCurrentMachine(machine_.get());
        vpc::dos().mount('C', {root_ / "c"}, "HARDDISK");
        vpc::dos().mount('D', {root_ / "d"}, "TORVA1");
        // The disc folder stands for a copy of the disc on a writable drive, so
        // that runs from D: can keep TORVA.CFG beside the installer.
        vpc::dos().setReadOnly('D', !discWritable_);
        vpc::dos().setCurrentDrive(startDrive);
        if (!startDir_.empty()) vpc::dos().chdir(startDir_);
        if (atStart_) atStart_();
        pending_.assign(keys.begin(), keys.end());
        feed();
        const int code = vpc::runOnMachine(*machine_, {"INSTALL"}, inst::InstallMain);
        output_ = machine_->console().output();
        left_ = pending_.size();
        if (const char *dir = std::getenv("QVX_INSTALLER_SHOTS"))
            vpc::saveScreenshot(std::string(dir) + "/" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                ".png");
        return code;
    }

    // The same with the installer started in a directory of C:.
    int runIn(const std::string &dir, const std::vector<std::string> &keys) {
        startDir_ = dir;
        const int code = run(keys, {}, 'C');
        startDir_.clear();
        return code;
    }

    std::string read(const fs::path &rel) const {
        std::ifstream in(root_ / rel, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void put(const fs::path &rel, const std::string &bytes) {
        fs::create_directories((root_ / rel).parent_path());
        std::ofstream(root_ / rel, std::ios::binary) << bytes;
    }
    bool exists(const fs::path &rel) const { return fs::exists(root_ / rel); }
    // The picture in video memory now against the reference NAME.png.
    void expectScreen(const std::string &name) { expectScreenMatches(name, vpc::vga().scanout()); }

    fs::path root_;
    bool discWritable_ = true;
    vpc::HeadlessHost host_;
    std::unique_ptr<vpc::Machine> machine_;
    std::string output_;
    std::size_t left_ = 0;           // keys never typed
    std::function<void()> atStart_;  // on the fresh machine, before the installer starts

  private:
    // Every few ticks: when the installer waits for a key and none is
    // waiting, tap the next one.
    void feed() {
        machine_->events().addAt(machine_->now() + vpc::ticksToNanos(3), [this] {
            if (!pending_.empty() && pending_.front().starts_with("wait:")) {
                const int n = std::stoi(pending_.front().substr(5));
                pending_.pop_front();
                if (n > 1) pending_.push_front("wait:" + std::to_string(n - 1));
            } else if (!pending_.empty() && pending_.front().starts_with("joy:")) {
                moveStick(pending_.front().substr(4));
                pending_.pop_front();
            } else if (!pending_.empty() && pending_.front().starts_with("shot-now:")) {
                expectScreen(pending_.front().substr(9));
                pending_.pop_front();
            } else if (!pending_.empty() && inst::WaitingForKey && !vpc::biosPeekKey() &&
                       pending_.front().starts_with("shot:")) {
                expectScreen(pending_.front().substr(5));
                pending_.pop_front();
            } else if (!pending_.empty() && inst::WaitingForKey && !vpc::biosPeekKey()) {
                if (const char *dir = std::getenv("QVX_INSTALLER_TRACE"))
                    vpc::saveScreenshot(std::string(dir) + "/key" + std::to_string(typed_++) + "-" +
                                        pending_.front() + ".png");
                const std::vector<vpc::ScanKey> keys = parseKeys(pending_.front());
                pending_.pop_front();
                for (const vpc::ScanKey &k : keys) vpc::keyboard().pressKey(k);
                machine_->events().addAt(machine_->now() + vpc::ticksToNanos(1), [keys] {
                    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
                        vpc::keyboard().releaseKey(*it);
                });
            }
            feed();
        });
    }
    // "X Y" from -100 to 100, then A and B for the buttons held.
    static void moveStick(const std::string &text) {
        std::stringstream in(text);
        int x = 0, y = 0;
        in >> x >> y;
        bool a = false, b = false;
        for (std::string button; in >> button;) {
            a = a || button == "A";
            b = b || button == "B";
        }
        vpc::GamePort &port = vpc::gamePort();
        port.connect(true);
        port.setStick(x, y);
        port.setButtons(a, b);
    }
    // "Enter", "LShift+#27" (a make code in hexadecimal), ...
    static std::vector<vpc::ScanKey> parseKeys(const std::string &text) {
        std::vector<vpc::ScanKey> out;
        std::stringstream in(text);
        std::string part;
        while (std::getline(in, part, '+')) {
            if (part.size() > 1 && part[0] == '#') {
                out.push_back(vpc::ScanKey{
                    static_cast<std::uint8_t>(std::stoi(part.substr(1), nullptr, 16))});
            } else if (auto k = vpc::scanKeyByName(part)) {
                out.push_back(*k);
            } else {
                ADD_FAILURE() << "no key " << part;
            }
        }
        return out;
    }
    std::deque<std::string> pending_;
    std::string startDir_;
    int typed_ = 0;
};

inline const std::string kTerminated = "\nTORVANEX install terminated.\n\n";
inline const std::string kInstalled =
    "\nTORVANEX successfully installed!\n\nType 'DISK1' <Return> to play Disk One.\n\nDuring the "
    "game press CTRL-ESC to exit to DOS.\n\n";

}  // namespace installer_test
