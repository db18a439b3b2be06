#include "tools/check/script_scan.h"

#include "player/shot/scores.h"

namespace check {

namespace {

// Reads NUL-terminated texts from the script, never past its end.
struct TextCursor {
    const std::uint8_t *data;
    std::size_t size;
    std::size_t pos;
    bool overrun = false;

    std::string text() {
        std::string s;
        while (pos < size && data[pos] != 0) s.push_back(static_cast<char>(data[pos++]));
        if (pos < size)
            ++pos;
        else
            overrun = true;
        return s;
    }
    void byte() {
        if (pos < size)
            ++pos;
        else
            overrun = true;
    }
};

void Operand(ScriptUse &u, const std::string &s) {
    if (!s.empty() && s[0] == '$') u.reads.push_back(s.substr(1));
}

void Target(ScriptUse &u, const std::string &s) {
    if (!s.empty()) u.writes.push_back(s.substr(1));
}

}  // namespace

ScriptUse ScanScript(const std::uint8_t *data, std::size_t size) {
    ScriptUse u;
    TextCursor c{data, size, 0};
    while (c.pos < size && data[c.pos] != kOpEnd) {
        std::uint8_t op = data[c.pos];
        c.pos += 2;
        switch (op) {
            case kOpAssign: {
                std::string t = c.text();
                std::string v = c.text();
                Target(u, t);
                Operand(u, v);
                if (!t.empty() && (v.empty() || v[0] != '$'))
                    u.literals.emplace_back(t.substr(1), v);
                break;
            }
            case kOpArith:
            case kOpConcat:
                Target(u, c.text());
                Operand(u, c.text());
                c.byte();
                Operand(u, c.text());
                break;
            case kOpIf:
                Operand(u, c.text());
                c.byte();
                Operand(u, c.text());
                break;
            case kOpIfArith:
                c.text();  // the left side is the text itself, not a variable
                c.byte();
                Operand(u, c.text());
                c.byte();
                Operand(u, c.text());
                break;
            case kOpGoTo: {
                std::string v = c.text();
                Operand(u, v);
                u.gotos.push_back(v);
                break;
            }
            case kOpLoad:
            case kOpSave:
                Operand(u, c.text());
                u.writes.push_back("IOERROR");
                break;
            case kOpExists:
                Operand(u, c.text());
                u.writes.push_back("FEXISTS");
                break;
            case kOpDrawGames:
                u.drawsGames = true;
                for (int i = 1; i <= 3; ++i) u.writes.push_back("TORVA_GAME" + std::to_string(i));
                break;
            default:  // end of block and records without effect: two bytes
                break;
        }
    }
    if (c.pos >= size || c.overrun) u.truncated = true;
    return u;
}

}  // namespace check
