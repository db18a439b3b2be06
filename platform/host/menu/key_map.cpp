// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/menu/key_map.h"

#include <array>
#include <cctype>

#include "platform/host/host_input.h"

namespace vpc {
namespace {

struct NamedAction {
    std::string_view name;
    HostAction action;
};
constexpr std::array kActions{
    NamedAction{"Menu", HostAction::Menu},
    NamedAction{"KeysPage", HostAction::KeysPage},
    NamedAction{"QuickSave", HostAction::QuickSave},
    NamedAction{"QuickLoad", HostAction::QuickLoad},
    NamedAction{"Screenshot", HostAction::Screenshot},
    NamedAction{"Fullscreen", HostAction::Fullscreen},
    NamedAction{"NextDisc", HostAction::NextDisc},
};

constexpr std::array<std::string_view, 12> kPadButtons{
    "PadA", "PadB", "PadX",  "PadY",    "PadBack", "PadStart",
    "PadL", "PadR", "PadUp", "PadDown", "PadLeft", "PadRight"};

constexpr std::string_view kGamePort = "GamePort";

std::string lower(std::string_view s) {
    std::string out(s);
    for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool sameName(std::string_view a, std::string_view b) {
    return lower(a) == lower(b);
}

// The source's name as the tables spell it; empty when there is no such source.
std::string canonicalSource(std::string_view source) {
    for (auto b : kPadButtons)
        if (sameName(b, source)) return std::string(b);
    for (auto k : scanKeyNames())
        if (sameName(k, source)) return std::string(k);
    return {};
}

KeyTarget action(HostAction a) {
    return {KeyTarget::Kind::Action, {}, a};
}

}  // namespace

std::string_view actionName(HostAction a) {
    for (const auto &n : kActions)
        if (n.action == a) return n.name;
    return "Nothing";
}

std::optional<HostAction> actionByName(std::string_view name) {
    for (const auto &n : kActions)
        if (sameName(n.name, name)) return n.action;
    return std::nullopt;
}

std::string targetName(const KeyTarget &t) {
    switch (t.kind) {
        case KeyTarget::Kind::Action:
            return std::string(actionName(t.action));
        case KeyTarget::Kind::GamePort:
            return std::string(kGamePort);
        case KeyTarget::Kind::PcKey:
            break;
    }
    return keySourceName(t.key);
}

std::optional<KeyTarget> targetByName(std::string_view name) {
    if (auto a = actionByName(name)) return action(*a);
    if (sameName(name, kGamePort)) return KeyTarget::gamePort();
    if (auto k = scanKeyByName(name))
        return KeyTarget{KeyTarget::Kind::PcKey, *k, HostAction::None};
    return std::nullopt;
}

std::string keySourceName(ScanKey unbound) {
    for (auto n : scanKeyNames())
        if (scanKeyByName(n) == unbound) return std::string(n);
    return {};
}

std::vector<std::string> KeyMap::sources() {
    std::vector<std::string> out;
    for (auto k : scanKeyNames()) out.emplace_back(k);
    for (auto b : kPadButtons) out.emplace_back(b);
    return out;
}

std::vector<std::string> KeyMap::targets() {
    std::vector<std::string> out;
    for (auto k : scanKeyNames()) out.emplace_back(k);
    for (const auto &a : kActions) out.emplace_back(a.name);
    out.emplace_back(kGamePort);
    return out;
}

bool KeyMap::isPadButton(std::string_view source) {
    for (auto b : kPadButtons)
        if (sameName(b, source)) return true;
    return false;
}

KeyTarget KeyMap::defaultTarget(std::string_view source) {
    const std::string s = canonicalSource(source);
    if (s == "PadStart") return action(HostAction::Menu);
    if (isPadButton(s)) return KeyTarget::gamePort();
    if (s == "F1") return action(HostAction::KeysPage);
    if (s == "F5") return action(HostAction::QuickSave);
    if (s == "F9") return action(HostAction::QuickLoad);
    if (s == "F10") return action(HostAction::Menu);
    if (s == "F12") return action(HostAction::Screenshot);
    return {KeyTarget::Kind::PcKey, scanKeyByName(s).value_or(ScanKey{}), HostAction::None};
}

KeyTarget KeyMap::target(std::string_view source) const {
    auto it = bindings_.find(canonicalSource(source));
    if (it != bindings_.end())
        if (auto t = targetByName(it->second)) return *t;
    return defaultTarget(source);
}

bool KeyMap::isBound(std::string_view source) const {
    return bindings_.count(canonicalSource(source)) != 0;
}

bool KeyMap::bind(std::string_view source, std::string_view target, std::string &error) {
    const std::string s = canonicalSource(source);
    if (s.empty()) {
        error = "no key or button is called '" + std::string(source) + "'";
        return false;
    }
    auto t = targetByName(target);
    if (!t) {
        error = "'" + std::string(target) + "' is neither a PC key nor a host action";
        return false;
    }
    if (t->kind == KeyTarget::Kind::GamePort && !isPadButton(s)) {
        error = "only controller buttons can go to the game port";
        return false;
    }
    if (*t == defaultTarget(s))
        bindings_.erase(s);
    else
        bindings_[s] = targetName(*t);
    return true;
}

void KeyMap::reset(std::string_view source) {
    bindings_.erase(canonicalSource(source));
}

HostAction KeyRouter::route(Machine &m, const std::string &source, bool down) {
    if (!down) {
        auto it = held_.find(source);
        if (it == held_.end()) return HostAction::None;
        hostKey(m, PcKey{it->second.code, it->second.extended}, false);
        held_.erase(it);
        return HostAction::None;
    }
    const KeyTarget t = map_.target(source);
    if (t.kind == KeyTarget::Kind::Action) return t.action;
    if (t.kind == KeyTarget::Kind::PcKey && t.key.code != 0) {
        if (held_.count(source)) return HostAction::None;
        held_[source] = t.key;
        hostKey(m, PcKey{t.key.code, t.key.extended}, true);
    }
    return HostAction::None;
}

HostAction KeyRouter::key(Machine &m, ScanKey hostKey, bool down) {
    std::string source = keySourceName(hostKey);
    if (source.empty()) {
        // A key no name covers cannot be bound: it goes to the game as it is.
        vpc::hostKey(m, PcKey{hostKey.code, hostKey.extended}, down);
        return HostAction::None;
    }
    return route(m, source, down);
}

HostAction KeyRouter::button(Machine &m, std::string_view pad, bool down) {
    return route(m, canonicalSource(pad), down);
}

void KeyRouter::releaseAll(Machine &m) {
    for (const auto &[source, key] : held_) hostKey(m, PcKey{key.code, key.extended}, false);
    held_.clear();
}

}  // namespace vpc
