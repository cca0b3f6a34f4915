/*
 * Walks the CLI11 command tree into a flat list of CommandEntry records keyed by a space-separated
 * path starting at "_", then renders that list as a completion script for bash, zsh or fish. Bash
 * and zsh read the same associative-array tables. Their shell functions replay the typed words to
 * find the current path, skip the word after an option that takes a value, and count positional
 * words to pick an argument kind. Fish gets lookup functions plus one complete line per
 * subcommand, option and argument kind. Genre names come from GenreList.
 */
#include "cli/Completion.h"

#include "formats/ID3Tags.h"

#include <CLI/CLI.hpp>

#include <vector>

namespace korvan::cli {

namespace {

// What a word in some place completes to: "mp3" (MP3 files and folders), "catalog" (*.kvk and
// folders), "dir", "file", "genre", "words:A B" (these words) or "" (free text, nothing offered).
std::string ArgumentKind(std::string_view name)
{
    if (name == "FILE")
        return "mp3";
    // A positional named after a catalog file, ending in .kvk, also completes as a catalog.
    if (name == "CATALOG" || name.ends_with(".kvk"))
        return "catalog";
    if (name == "DIR")
        return "dir";
    if (name == "NAME")
        return "file";
    // Empty means free text; ShellTables writes it as "-" so the word still takes its place.
    return {};
}

// --genre and --output get a kind in any command. The word lists apply only at the exact path,
// written as Collect builds it, for example "_ rename".
std::string OptionValueKind(std::string_view path, std::string_view option)
{
    if (option == "--genre")
        return "genre";
    if (option == "--output")
        return "file";
    if (option == "--track" && path == "_ rename")
        return "words:auto tag";
    if (option == "--case" && path == "_ replace")
        return "words:upper lower title";
    if (option == "--from" && path == "_ charset")
        return "words:windows-1250 iso-8859-2 cp852 windows-1252 cp1251 utf-8";
    return {};
}

struct OptionEntry {
    std::vector<std::string> names; // "--long" and "-s"
    std::string description;
    // True only for options that read a value, not for flags; the scripts then treat the next word
    // as that value.
    bool takesValue = false;
    std::string valueKind;
};

struct CommandEntry {
    std::string path; // "_" for the program, "_ catalog add" for a subcommand
    std::vector<std::pair<std::string, std::string>> subcommands; // name, first line of description
    std::vector<OptionEntry> options;
    std::vector<std::string> arguments; // the kinds of the positional arguments, in order
};

// Cuts at the first period or line feed; with neither, find_first_of gives npos and the whole text
// is kept.
std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find_first_of(".\n"));
}

void Collect(const CLI::App& app, const std::string& path, std::vector<CommandEntry>& out)
{
    CommandEntry entry;
    entry.path = path;
    for (const CLI::Option* option : app.get_options()) {
        // Positionals keep their order from get_options, which the scripts use to pick a kind by
        // position.
        if (option->get_positional()) {
            entry.arguments.push_back(ArgumentKind(option->get_name()));
            continue;
        }
        OptionEntry o;
        for (const std::string& name : option->get_lnames())
            o.names.push_back("--" + name);
        for (const std::string& name : option->get_snames())
            o.names.push_back("-" + name);
        o.description = FirstLine(option->get_description());
        // CLI11 gives flags a type size of 0, so this is false for every flag and true for options
        // that need at least one value.
        o.takesValue = option->get_type_size_min() > 0 && option->get_expected_min() > 0;
        // The kind is looked up by the first name, which is a long one whenever the option has
        // any, since long names are pushed first.
        if (o.takesValue && !o.names.empty())
            o.valueKind = OptionValueKind(path, o.names.front());
        entry.options.push_back(std::move(o));
    }
    const std::vector<const CLI::App*> subcommands =
        app.get_subcommands([](const CLI::App*) { return true; });
    for (const CLI::App* sub : subcommands)
        entry.subcommands.emplace_back(sub->get_name(), FirstLine(sub->get_description()));
    // The parent goes in before its subcommands, so the list is depth-first and "_" comes first.
    // Paths grow by a space and the name, as in "_ catalog add".
    out.push_back(std::move(entry));
    for (const CLI::App* sub : subcommands)
        Collect(*sub, path + " " + sub->get_name(), out);
}

std::string Join(const std::vector<std::string>& words)
{
    std::string text;
    // Words are joined with single spaces; an empty list gives an empty string, which the tables
    // then leave out.
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

std::vector<std::string> SubcommandNames(const CommandEntry& c)
{
    std::vector<std::string> names;
    for (const auto& [name, description] : c.subcommands)
        names.push_back(name);
    return names;
}

std::vector<std::string> OptionNames(const CommandEntry& c, bool valuesOnly)
{
    std::vector<std::string> names;
    for (const OptionEntry& o : c.options)
        if (!valuesOnly || o.takesValue)
            names.insert(names.end(), o.names.begin(), o.names.end());
    return names;
}

// A word in single quotes for bash and zsh.
std::string Quoted(std::string_view text)
{
    // Each quote closes the word, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A word in single quotes for fish, where a backslash escapes a quote or a backslash.
std::string FishQuoted(std::string_view text)
{
    // A quote or backslash gets a backslash in front: a'b becomes 'a\'b'.
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "'";
}

// The tables both POSIX-like shells read: subcommands, options, options taking a value, the kinds
// of the arguments and of option values, keyed by command path.
std::string ShellTables(const std::vector<CommandEntry>& commands, std::string_view declare)
{
    // Each table is an associative array declared with the given command. A command whose value is
    // empty gets no key, so a lookup of it reads as empty in the scripts.
    std::string text;
    const auto table = [&](const char* name, auto value) {
        text += std::string(declare) + " " + name + "\n" + name + "=(\n";
        for (const CommandEntry& c : commands) {
            const std::string v = value(c);
            if (!v.empty())
                text += "    [" + Quoted(c.path) + "]=" + Quoted(v) + "\n";
        }
        text += ")\n";
    };
    table("_korvan2_cli_subs", [](const CommandEntry& c) { return Join(SubcommandNames(c)); });
    table("_korvan2_cli_opts", [](const CommandEntry& c) { return Join(OptionNames(c, false)); });
    table("_korvan2_cli_valopts", [](const CommandEntry& c) { return Join(OptionNames(c, true)); });
    table("_korvan2_cli_args", [](const CommandEntry& c) {
        std::vector<std::string> kinds;
        for (const std::string& kind : c.arguments)
            kinds.push_back(kind.empty() ? "-" : kind);
        return Join(kinds);
    });
    // Value kinds are keyed by path plus each name of the option, as in "_ rename --track", since
    // the scripts look up the word typed just before the cursor.
    text += std::string(declare) + " _korvan2_cli_values\n_korvan2_cli_values=(\n";
    for (const CommandEntry& c : commands)
        for (const OptionEntry& o : c.options)
            if (!o.valueKind.empty())
                for (const std::string& name : o.names)
                    text += "    [" + Quoted(c.path + " " + name) + "]=" + Quoted(o.valueKind) + "\n";
    text += ")\n";
    return text;
}

std::string GenreLines()
{
    // Each genre name ends in a line feed, so names holding spaces stay whole when the shells
    // split on lines.
    std::string lines;
    for (const GenreEntry& genre : GenreList())
        lines += std::string(genre.name) + "\n";
    return lines;
}

std::string BashScript(const std::vector<CommandEntry>& commands)
{
    std::string text = "# bash completion for korvan2-cli; made by `korvan2-cli --completion bash`\n";
    // -g keeps the arrays global when the script is sourced from inside a function.
    text += ShellTables(commands, "declare -gA");
    // Bash gets the genres as one string of lines; its genre case splits on line feeds and
    // backslash-escapes the spaces in each match.
    text += "_korvan2_cli_genres=" + Quoted(GenreLines()) + "\n";
    // The function replays the words before the cursor from index 1. A subcommand extends the path
    // and resets the positional count n. An option that takes a value, typed without '=', makes
    // the next word skipped, and any other word counts as a positional. Past the last known kind
    // the last one repeats: kinds "mp3" with n at 3 still use mp3.
    text += R"(
_korvan2_cli_kind()
{
    case $1 in
    mp3) _filedir '@(mp3|MP3)' ;;
    catalog) _filedir '@(kvk|KVK)' ;;
    dir) _filedir -d ;;
    file) _filedir ;;
    genre)
        local IFS=$'\n'
        COMPREPLY=($(compgen -W "$_korvan2_cli_genres" -- "$cur"))
        COMPREPLY=("${COMPREPLY[@]// /\\ }")
        ;;
    words:*) COMPREPLY=($(compgen -W "${1#words:}" -- "$cur")) ;;
    esac
}

_korvan2_cli()
{
    local cur prev words cword
    _init_completion || return
    local path=_ word i n=0 skip=0
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        if ((skip)); then
            skip=0
        elif [[ $word == -* ]]; then
            [[ $word != *=* && " ${_korvan2_cli_valopts[$path]} " == *" $word "* ]] && skip=1
        elif [[ " ${_korvan2_cli_subs[$path]} " == *" $word "* ]]; then
            path="$path $word"
            n=0
        else
            ((n++))
        fi
    done
    if ((skip)); then
        _korvan2_cli_kind "${_korvan2_cli_values[$path $prev]}"
    elif [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "${_korvan2_cli_opts[$path]}" -- "$cur"))
    elif [[ -n ${_korvan2_cli_subs[$path]} ]]; then
        COMPREPLY=($(compgen -W "${_korvan2_cli_subs[$path]}" -- "$cur"))
    else
        local kinds=(${_korvan2_cli_args[$path]})
        ((${#kinds[@]})) || return
        ((n < ${#kinds[@]})) || n=$((${#kinds[@]} - 1))
        _korvan2_cli_kind "${kinds[n]}"
    fi
}
complete -F _korvan2_cli korvan2-cli
)";
    return text;
}

std::string ZshScript(const std::vector<CommandEntry>& commands)
{
    std::string text =
        "#compdef korvan2-cli\n# zsh completion for korvan2-cli; made by `korvan2-cli --completion zsh`\n";
    text += ShellTables(commands, "typeset -gA");
    // (f) splits the genre string on line feeds into one array element per name.
    text += "_korvan2_cli_genres=(${(f)" + Quoted(GenreLines()) + "})\n";
    // zsh arrays start at 1: the loop starts at 2 to pass the program name, and the kind of
    // positional n is kinds[n + 1].
    text += R"(
_korvan2_cli_kind() {
    case $1 in
    mp3) _files -g '*.(mp3|MP3)' ;;
    catalog) _files -g '*.(kvk|KVK)' ;;
    dir) _files -/ ;;
    file) _files ;;
    genre) compadd -a _korvan2_cli_genres ;;
    words:*) compadd -- ${=${1#words:}} ;;
    *) return 1 ;;
    esac
}

_korvan2_cli() {
    local path_=_ word i n=0 skip=0
    for ((i = 2; i < CURRENT; i++)); do
        word=${words[i]}
        if ((skip)); then
            skip=0
        elif [[ $word == -* ]]; then
            [[ $word != *=* && " ${_korvan2_cli_valopts[$path_]} " == *" $word "* ]] && skip=1
        elif [[ " ${_korvan2_cli_subs[$path_]} " == *" $word "* ]]; then
            path_="$path_ $word"
            n=0
        else
            ((n++))
        fi
    done
    local cur=${words[CURRENT]}
    if ((skip)); then
        _korvan2_cli_kind "${_korvan2_cli_values[$path_ ${words[CURRENT-1]}]}"
    elif [[ $cur == -* ]]; then
        compadd -- ${=_korvan2_cli_opts[$path_]}
    elif [[ -n ${_korvan2_cli_subs[$path_]} ]]; then
        compadd -- ${=_korvan2_cli_subs[$path_]}
    else
        local -a kinds
        kinds=(${=_korvan2_cli_args[$path_]})
        ((${#kinds})) || return 1
        ((n < ${#kinds})) || n=$((${#kinds} - 1))
        _korvan2_cli_kind "${kinds[n + 1]}"
    fi
}

_korvan2_cli "$@"
)";
    return text;
}

std::string FishScript(const std::vector<CommandEntry>& commands)
{
    std::string text = "# fish completion for korvan2-cli; made by `korvan2-cli --completion fish`\n";
    // Each lookup is a fish function switching on the path and printing its words one per line;
    // paths with no words get no case.
    const auto lookup = [&](const char* name, auto value) {
        text += "function " + std::string(name) + "\n    switch $argv[1]\n";
        for (const CommandEntry& c : commands) {
            const std::vector<std::string> words = value(c);
            if (words.empty())
                continue;
            text += "        case " + FishQuoted(c.path) + "\n            printf '%s\\n'";
            for (const std::string& word : words)
                text += " " + FishQuoted(word);
            text += "\n";
        }
        text += "    end\nend\n";
    };
    lookup("__korvan2_cli_subs", [](const CommandEntry& c) { return SubcommandNames(c); });
    lookup("__korvan2_cli_valopts", [](const CommandEntry& c) { return OptionNames(c, true); });
    // The path function replays the words before the cursor as the bash and zsh scripts do,
    // skipping the value after an option that takes one, but it counts no positionals.
    text += R"(function __korvan2_cli_path
    set -l path _
    set -l skip 0
    for word in (commandline -opc)[2..-1]
        if test $skip = 1
            set skip 0
        else if string match -q -- '-*' $word
            if not string match -q -- '*=*' $word; and contains -- $word (__korvan2_cli_valopts $path)
                set skip 1
            end
        else if contains -- $word (__korvan2_cli_subs $path)
            set path "$path $word"
        end
    end
    echo $path
end
function __korvan2_cli_at
    test (__korvan2_cli_path) = "$argv[1]"
end
function __korvan2_cli_genres
    printf '%s\n' )";
    for (const GenreEntry& genre : GenreList())
        text += " " + FishQuoted(genre.name);
    // -f turns off file completion for the whole program, so files are offered only by the
    // argument lines below.
    text += "\nend\ncomplete -c korvan2-cli -f\n";
    for (const CommandEntry& c : commands) {
        // The path is quoted for the call inside the condition, and the whole call is quoted again
        // for fish.
        const std::string at = "-n " + FishQuoted("__korvan2_cli_at " + Quoted(c.path));
        for (const auto& [name, description] : c.subcommands)
            text += "complete -c korvan2-cli " + at + " -a " + FishQuoted(name) + " -d " +
                    FishQuoted(description) + "\n";
        for (const OptionEntry& o : c.options) {
            text += "complete -c korvan2-cli " + at;
            for (const std::string& name : o.names)
                text += name.starts_with("--") ? " -l " + name.substr(2) : " -s " + name.substr(1);
            if (o.takesValue) {
                // -x asks for a value and offers no files; file values take -r -F instead, so fish
                // offers paths.
                if (o.valueKind == "genre")
                    text += " -x -a '(__korvan2_cli_genres)'";
                else if (o.valueKind == "file")
                    text += " -r -F";
                else if (o.valueKind.starts_with("words:"))
                    text += " -x -a " + FishQuoted(o.valueKind.substr(6));
                else
                    text += " -x";
            }
            text += " -d " + FishQuoted(o.description) + "\n";
        }
        // A command with subcommands offers those instead, and a command without positionals has
        // nothing to add.
        if (!c.subcommands.empty() || c.arguments.empty())
            continue;
        // Fish offers no argument by position; every kind the command takes is offered.
        for (const std::string& kind : c.arguments) {
            if (kind == "mp3" || kind == "file")
                text += "complete -c korvan2-cli " + at + " -F\n";
            else if (kind == "catalog")
                text += "complete -c korvan2-cli " + at + " -a '(__fish_complete_suffix .kvk)'\n";
            else if (kind == "dir")
                text += "complete -c korvan2-cli " + at + " -a '(__fish_complete_directories)'\n";
        }
    }
    return text;
}

} // namespace

// Any shell name other than bash, zsh or fish gives nullopt.
std::optional<std::string> CompletionScript(const CLI::App& app, std::string_view shell)
{
    std::vector<CommandEntry> commands;
    Collect(app, "_", commands);
    if (shell == "bash")
        return BashScript(commands);
    if (shell == "zsh")
        return ZshScript(commands);
    if (shell == "fish")
        return FishScript(commands);
    return std::nullopt;
}

} // namespace korvan::cli
