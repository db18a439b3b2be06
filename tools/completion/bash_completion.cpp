// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/completion/bash_completion.h"

#include <algorithm>

#include "platform/host/options.h"

namespace qvxtool {
namespace {

// With nospace set: a space after every word offered except an option that
// takes its value after '=', so the value can follow at once.
const std::string kSpaceUnlessValue =
    "        local i\n"
    "        for i in \"${!COMPREPLY[@]}\"; do\n"
    "            [[ ${COMPREPLY[$i]} == *= ]] || COMPREPLY[$i]+=' '\n"
    "        done\n";

// A bash function name from a program name (qvx-play: _qvx_play).
std::string functionName(const std::string &program) {
    std::string f = "_";
    for (char c : program) f += (c == '-' || c == '.') ? '_' : c;
    return f;
}

// The words of a placeholder such as "4.31|4.32".
std::string valueWords(const char *placeholder) {
    std::string words = placeholder;
    for (char &c : words)
        if (c == '|') c = ' ';
    return words;
}

std::string hostOptionsScript(const std::string &program, const std::vector<std::string> &extra) {
    const std::string fn = functionName(program);
    std::string options, files, folders, words;
    // "!--name" in `extra` leaves a host option out (one the program sets itself).
    auto left_out = [&](const char *name) {
        return std::find(extra.begin(), extra.end(), std::string("!--") + name) != extra.end();
    };
    for (const vpc::HostOptionSpec &s : vpc::hostOptionSpecs()) {
        if (left_out(s.name)) continue;
        const std::string opt = std::string("--") + s.name + (*s.value ? "=" : "");
        options += (options.empty() ? "" : " ") + opt;
        switch (s.kind) {
            case vpc::HostOptionValue::File:
                files += std::string(files.empty() ? "" : "|") + "--" + s.name;
                break;
            case vpc::HostOptionValue::Folder:
                folders += std::string(folders.empty() ? "" : "|") + "--" + s.name;
                break;
            case vpc::HostOptionValue::Words:
                words += std::string("        --") + s.name + ") COMPREPLY=($(compgen -W '" +
                         valueWords(s.value) + "' -- \"$cur\")); return ;;\n";
                break;
            default:
                break;
        }
    }
    for (const std::string &w : extra)
        if (w.front() != '!') options += " " + w;
    std::string out = "# bash completion for " + program +
                      ", made by qvxtool completion from its option table\n" + fn +
                      "() {\n"
                      "    local cur=${COMP_WORDS[COMP_CWORD]} opt=\n"
                      "    # bash splits --name=value at the '=' unless COMP_WORDBREAKS lacks it\n"
                      "    if [[ $cur == = ]]; then\n"
                      "        opt=${COMP_WORDS[COMP_CWORD-1]} cur=\n"
                      "    elif [[ $COMP_CWORD -ge 2 && ${COMP_WORDS[COMP_CWORD-1]} == = ]]; then\n"
                      "        opt=${COMP_WORDS[COMP_CWORD-2]}\n"
                      "    elif [[ $cur == --*=* ]]; then\n"
                      "        opt=${cur%%=*} cur=${cur#*=}\n"
                      "    fi\n"
                      "    if [[ -n $opt ]]; then\n"
                      "        case $opt in\n" +
                      words;
    if (!files.empty())
        out += "        " + files +
               ") compopt -o filenames; COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n";
    if (!folders.empty())
        out += "        " + folders +
               ") compopt -o filenames; COMPREPLY=($(compgen -d -- \"$cur\")); return ;;\n";
    out +=
        "        esac\n"
        "        return\n"
        "    fi\n"
        "    if [[ $cur == -* ]]; then\n"
        "        compopt -o nospace\n"
        "        COMPREPLY=($(compgen -W '" +
        options + "' -- \"$cur\"))\n" + kSpaceUnlessValue +
        "        return\n"
        "    fi\n"
        "    compopt -o filenames\n"
        "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
        "}\n"
        "complete -F " +
        fn + " " + program + "\n";
    return out;
}

std::string toolScript(std::span<const CompletedCommand> commands) {
    std::string names, cases;
    for (const CompletedCommand &c : commands) {
        names += (names.empty() ? "" : " ") + std::string(c.name);
        cases += std::string("        ") + c.name + ") words='" + c.words + "' ;;\n";
    }
    return "# bash completion for qvxtool, made by qvxtool completion from its command table\n"
           "_qvxtool() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]}\n"
           "    if [[ $COMP_CWORD -eq 1 ]]; then\n"
           "        COMPREPLY=($(compgen -W '" +
           names +
           " --help --version' -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    local words=\n"
           "    case ${COMP_WORDS[1]} in\n"
           "        help) [[ $COMP_CWORD -eq 2 ]] && COMPREPLY=($(compgen -W '" +
           names + "' -- \"$cur\")); return ;;\n" + cases +
           "    esac\n"
           "    if [[ $COMP_CWORD -eq 2 || $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
           "        if [[ ${#COMPREPLY[@]} -gt 0 ]]; then\n"
           "            compopt -o nospace\n" +
           kSpaceUnlessValue +
           "            return\n"
           "        fi\n"
           "    fi\n"
           "    compopt -o filenames\n"
           "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
           "}\n"
           "complete -F _qvxtool qvxtool\n";
}

}  // namespace

std::string bashCompletion(const std::string &program, std::span<const CompletedCommand> commands,
                           const std::vector<std::string> &extraWords) {
    if (program == "qvxtool") return toolScript(commands);
    return hostOptionsScript(program, extraWords);
}

}  // namespace qvxtool
