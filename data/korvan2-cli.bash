# bash completion for korvan2-cli
_korvan2_cli()
{
    local cur prev words cword
    _init_completion || return

    local commands="info tag rename fill replace playlist crc compare dupes search list catalog"
    local command="" sub="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
        -*) ;;
        *)
            if [[ -z $command ]]; then
                command=${words[i]}
            elif [[ -z $sub && ($command == tag || $command == catalog) ]]; then
                sub=${words[i]}
            fi
            ;;
        esac
    done

    case $prev in
    --track)
        [[ $command == rename ]] && COMPREPLY=($(compgen -W "auto tag" -- "$cur"))
        return
        ;;
    --fields)
        COMPREPLY=($(compgen -W "track title album artist" -- "$cur"))
        return
        ;;
    --title | --artist | --album | --year | --comment | --genre | --label | --separator | --find | \
        --with | --name | --between | --newer-than | --size | --contains | --records | --disk)
        return
        ;;
    --output)
        _filedir
        return
        ;;
    esac

    local options=""
    case $command in
    "")
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
        ;;
    info | crc) options="--json" ;;
    compare) options="--content --skip-tag --json" ;;
    tag)
        if [[ -z $sub ]]; then
            COMPREPLY=($(compgen -W "set remove" -- "$cur"))
            return
        fi
        options="--make-writable"
        [[ $sub == set ]] && options+=" --title --artist --album --year --comment --genre --track"
        ;;
    rename) options="--fields --separator --track --dry-run --json --update-playlists" ;;
    fill) options="--fields --separator --keep-existing --dry-run --json --make-writable" ;;
    replace)
        options="--find --with --names --tags --ignore-case --squeeze-spaces --strip-track --dry-run --json"
        options+=" --make-writable --update-playlists"
        ;;
    playlist) options="--pls --absolute --uri --force --check --json" ;;
    dupes) options="--recursive --audio --json" ;;
    search) options="--no-subdirs --name --between --newer-than --size --contains --has --lacks --json" ;;
    list) options="--recursive --json" ;;
    catalog)
        if [[ -z $sub ]]; then
            COMPREPLY=($(compgen -W "show add find stats export delete compare dupes" -- "$cur"))
            return
        fi
        case $sub in
        show | stats | dupes) options="--json" ;;
        add) options="--label --no-subdirs --no-crc --keep-duplicates --json" ;;
        find) options="--case-sensitive --json" ;;
        export) options="--html --csv --records --output --force" ;;
        delete) options="--records --disk --json" ;;
        compare) options="--no-subdirs --json" ;;
        esac
        ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options --help" -- "$cur"))
    else
        _filedir
    fi
}
complete -F _korvan2_cli korvan2-cli
