// The screens that matter, each reached by keys on the default machine and
// compared with its reference picture (tests/installer/screens/).
#include "installer_fixture.h"

namespace installer_test {
namespace {

struct ScreenRun {
    const char *what;
    std::vector<std::string> keys;
    vpc::MachineProfile profile = {};
};

TEST_F(InstallerRun, ScreensMatchTheirReferences) {
    const std::vector<std::string> fiveDown = {"Down", "Down", "Down", "Down", "Down"};
    std::vector<std::string> joystick = fiveDown;
    // Calibrate: upper left and fire, lower right and fire; then hold up and
    // right with both buttons down on the test screen.
    for (const char *k : {"Enter", "Enter", "joy:-100 -100", "joy:-100 -100 A", "joy:-100 -100",
                          "joy:100 100", "joy:100 100 A", "joy:100 100", "joy:100 -100 A B",
                          "shot:joystick-arrows", "Enter", "Esc"})
        joystick.push_back(k);
    vpc::MachineProfile sevenDrives;
    sevenDrives.cdromCount = 7;
    sevenDrives.cdromFirst = 'D';
    const ScreenRun runs[] = {
        {"main menu", {"shot:main-menu", "Esc"}},
        // Full install: README left, directory accepted, under its prompt.
        {"system configuration",
         {"Enter", "Esc", "Enter", "Enter", "shot:system-config", "Esc", "Esc"}},
        {"README pager",
         {"Down", "Enter", "shot:readme-first", "PgDn", "PgDn", "PgDn", "PgDn", "PgDn",
          "shot:readme-last", "Esc", "Esc"}},
        // Audio Configuration, auto-detect, accept the card.
        {"sound test",
         {"Down", "Down", "Enter", "Enter", "Enter", "shot:sound-test", "Esc", "Esc", "Esc"}},
        {"joystick", joystick},
        // CD-ROM Speed Test with seven drive letters: six drives offered.
        {"drive menu",
         {"Down", "Down", "Down", "Down", "Enter", "shot:drive-menu-seven-letters", "Esc", "Esc"},
         sevenDrives},
        // Audio Configuration, no digital sound, MIDI yes, FM, change the port.
        {"hexadecimal port editor",
         {"Down", "Down", "Enter", "Down", "Down", "Enter", "Enter", "Enter", "Esc", "2", "2",
          "wait:4", "shot:hex-port-editor", "Enter", "shot:fm-port-changed", "Enter", "Esc", "Esc",
          "Esc"}},
    };
    for (const ScreenRun &r : runs) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(run(r.keys, r.profile), 0);
        EXPECT_EQ(left_, 0u);
        EXPECT_TRUE(output_.ends_with(kTerminated)) << output_;
    }
}

}  // namespace
}  // namespace installer_test
