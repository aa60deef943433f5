# Bash completion for talmoro-scan: its options, and names of files and folders elsewhere.

_talmoro_scan() {
    local cur=${COMP_WORDS[COMP_CWORD]} option=
    # Readline splits "--opt=value" at the "=" into words of their own.
    if [[ $cur == = ]]; then
        option=${COMP_WORDS[COMP_CWORD - 1]}
        cur=
    elif ((COMP_CWORD > 1)) && [[ ${COMP_WORDS[COMP_CWORD - 1]} == = ]]; then
        option=${COMP_WORDS[COMP_CWORD - 2]}
    elif [[ ${COMP_WORDS[COMP_CWORD - 1]} == --@(files-from|quarantine-dir|exclude-dir|restore|max-archive-@(depth|bytes|members)) ]]; then
        option=${COMP_WORDS[COMP_CWORD - 1]}
    fi
    COMPREPLY=()
    case $option in
        --files-from)
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return
            ;;
        --quarantine-dir)
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return
            ;;
        --exclude-dir)
            mapfile -t COMPREPLY < <(compgen -W '.snapshot @eaDir #snapshot' -- "$cur")
            return
            ;;
        --restore | --max-archive-depth | --max-archive-bytes | --max-archive-members)
            return
            ;;
    esac
    if [[ $cur == -* ]]; then
        local options='-i --infected --no-summary -q --quiet -0 --null --json --line-buffered --reasons
            --files-from= -L --follow-links -x --one-file-system --exclude-dir= --no-archives
            --max-archive-depth= --max-archive-bytes= --max-archive-members= --cure
            --quarantine-dir= --no-quarantine --quarantine --restore= --purge -h --help
            -V --version'
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        # An option that takes a value goes on with it, after its "=".
        if [[ ${#COMPREPLY[@]} == 1 && ${COMPREPLY[0]} == *= ]]; then
            compopt -o nospace 2>/dev/null
        fi
        return
    fi
    # A path to scan: readline's own completion of file names (-o default).
}

complete -o default -F _talmoro_scan talmoro-scan
