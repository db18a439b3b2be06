# bash completion for qvxtool: its commands, their actions and options, and
# file names. Installed as /usr/share/bash-completion/completions/qvxtool.
_qvxtool() {
    local cur prev cmd
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    cmd=${COMP_WORDS[1]}
    if [ "$COMP_CWORD" -eq 1 ]; then
        COMPREPLY=($(compgen -W "build new check shot ilbm anim 8svx midi nxl bnk iff render dcb
            font instdata help --help --version" -- "$cur"))
        return
    fi
    local actions="" options=""
    case "$cmd" in
        help) COMPREPLY=($(compgen -W "build new check shot ilbm anim 8svx midi nxl bnk iff
            render dcb font instdata" -- "$cur")); return ;;
        shot) actions="compile dump" ;;
        ilbm) actions="encode decode"
            options="--planes --colours --fit --compress --mask --ham --page --no-camg" ;;
        anim) actions="encode decode"
            options="--fps --planes --colours --fit --compress --mask" ;;
        8svx) actions="encode decode dump" options="--rate= --loop= --volume= --name= --for=" ;;
        midi) actions="make dump messages" ;;
        nxl) actions="encode dump" ;;
        bnk) actions="make dump" ;;
        iff) actions="dump" ;;
        dcb) actions="encode backdrop" ;;
        font) actions="encode" ;;
        instdata) actions="sample speedfile" ;;
        check) options="--graph --quiet" ;;
        render) options="--frame" ;;
    esac
    case "$prev" in
        --compress) COMPREPLY=($(compgen -W "byterun1 none" -- "$cur")); return ;;
        --for) COMPREPLY=($(compgen -W "shot any" -- "$cur")); return ;;
    esac
    if [ "$COMP_CWORD" -eq 2 ] && [ -n "$actions" ]; then
        COMPREPLY=($(compgen -W "$actions --help" -- "$cur"))
    elif [[ "$cur" == -* ]]; then
        COMPREPLY=($(compgen -W "$options --help" -- "$cur"))
        [[ "${COMPREPLY[0]}" == *= ]] && compopt -o nospace
    else
        COMPREPLY=($(compgen -f -- "$cur"))
        compopt -o filenames
    fi
}
complete -F _qvxtool qvxtool
