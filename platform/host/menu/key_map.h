// SPDX-License-Identifier: GPL-3.0-or-later
// The key mapper: what each host key and controller button does. A host key
// is named by the PC key it sends when nothing else is bound to it (K, F10,
// GreyLeft: the names of platform/input/scan_keys.h); controller buttons are
// PadA, PadB, PadX, PadY, PadBack, PadStart, PadL, PadR, PadUp, PadDown,
// PadLeft, PadRight. Each can be bound to any PC key or host action.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/scan_keys.h"

namespace vpc {

class Machine;

enum class HostAction {
    None,
    Menu,        // opens the menu
    KeysPage,    // opens the menu at its Keys page
    QuickSave,   // saves in the quick slot
    QuickLoad,   // loads the quick slot
    Screenshot,  // a PNG of the screen
    Fullscreen,  // fullscreen on or off
    NextDisc,    // the next disc of D:'s set into the drive
};

struct KeyTarget {
    enum class Kind { PcKey, Action, GamePort };
    Kind kind = Kind::PcKey;
    ScanKey key;                           // Kind::PcKey
    HostAction action = HostAction::None;  // Kind::Action
    // The controller's own use: the stick and its two buttons on the game port.
    static KeyTarget gamePort() { return {Kind::GamePort, {}, HostAction::None}; }
    friend bool operator==(const KeyTarget &, const KeyTarget &) = default;
};

// Names of the host actions, for the settings file and the Keys page.
std::string_view actionName(HostAction a);
std::optional<HostAction> actionByName(std::string_view name);
// "KpPlus", "Menu", or "game port".
std::string targetName(const KeyTarget &t);
std::optional<KeyTarget> targetByName(std::string_view name);
// The name of a host key by the PC key it sends unbound; empty when it has none.
std::string keySourceName(ScanKey unbound);

class KeyMap {
  public:
    // Every key and button that can be bound, and every target, in the
    // order the Keys page lists them.
    static std::vector<std::string> sources();
    static std::vector<std::string> targets();
    static bool isPadButton(std::string_view source);

    // What the source does now: the player's binding, or what it does by default.
    KeyTarget target(std::string_view source) const;
    static KeyTarget defaultTarget(std::string_view source);
    bool isBound(std::string_view source) const;

    // False (with `error` set, nothing changed) for an unknown name.
    bool bind(std::string_view source, std::string_view target, std::string &error);
    void reset(std::string_view source);
    void resetAll() { bindings_.clear(); }

    // The player's own bindings (source, target), as the settings file keeps them.
    const std::map<std::string, std::string> &bindings() const { return bindings_; }

  private:
    std::map<std::string, std::string> bindings_;
};

// Host key and button events to the game through a key map. A bound key
// reaches the game as the PC key it is bound to; its release releases what
// its press pressed, even when the binding changed between the two.
class KeyRouter {
  public:
    explicit KeyRouter(const KeyMap &map) : map_(map) {}
    // The host action a press asks for (None for keys that went to the game).
    HostAction key(Machine &m, ScanKey hostKey, bool down);
    HostAction button(Machine &m, std::string_view pad, bool down);
    // Releases every PC key a host key holds down (the menu opened, focus lost).
    void releaseAll(Machine &m);

  private:
    HostAction route(Machine &m, const std::string &source, bool down);
    const KeyMap &map_;
    std::map<std::string, ScanKey> held_;  // source -> the PC key its press sent
};

}  // namespace vpc
