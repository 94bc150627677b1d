// --completion SHELL: bash's, zsh's and fish's completion of the options
// from their table, and of the configurations' names that --config,
// --trace and --diff take.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "api/sumprobe.h"
#include "app/options.h"

namespace probe {
namespace {

std::string words(const std::vector<std::string>& list, char between = ' ') {
    std::string text;
    for (const std::string& word : list) {
        if (!text.empty()) text += between;
        text += word;
    }
    return text;
}

// Pieces joined; built by appending, since GCC 12 warns falsely on chains
// of operator+ that start with a literal.
std::string joined(std::initializer_list<std::string_view> pieces) {
    std::string out;
    for (const std::string_view piece : pieces) out += piece;
    return out;
}

// What an option's value is, for what a shell offers after it.
// `attached`: only after '=', as --binary=f32 and --color=never.
enum class value_kind { none, file, configurations, attached, order, shell, own };

value_kind kind_of(const option_entry& entry) {
    if (entry.arity == takes::nothing) return value_kind::none;
    if (entry.shown == "FILE") return value_kind::file;
    if (entry.shown == "LIST" || entry.shown == "CONFIG" || entry.shown == "A B")
        return value_kind::configurations;
    if (entry.arity == takes::attached) return value_kind::attached;
    if (entry.shown == "all") return value_kind::order;
    if (entry.shown == "SHELL") return value_kind::shell;
    return value_kind::own;  // a value only the person knows
}

std::vector<std::string> configuration_names() {
    const std::vector<configuration> every = sumprobe::every_fixed_configuration();
    std::vector<std::string> names(every.size());
    std::transform(every.begin(), every.end(), names.begin(), sumprobe::name_of);
    return names;
}

std::vector<std::string> type_names() {
    std::vector<std::string> types(sumprobe::binary_types.size());
    std::transform(sumprobe::binary_types.begin(), sumprobe::binary_types.end(), types.begin(),
                   [](binary_type type) { return std::string(sumprobe::type_name(type)); });
    return types;
}

// What an attached option takes after its '='.
std::vector<std::string> attached_words(const option_entry& entry) {
    if (entry.shown == "[=TYPE]") return type_names();
    return {"auto", "always", "never"};  // --color[=WHEN]
}

std::vector<std::string> shell_names() {
    return {std::begin(completion_shells), std::end(completion_shells)};
}

// An option's help on one line, for the shells that show one.
std::string summary(const option_entry& entry) {
    std::string text(entry.help);
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

std::string bash_script() {
    std::vector<std::string> options;
    std::vector<std::string> taking_configurations;
    std::vector<std::string> taking_files;
    std::vector<std::string> taking_their_own;
    for (const option_entry& entry : option_table()) {
        const value_kind kind = kind_of(entry);
        for (const std::string_view name : {entry.short_name, entry.name}) {
            if (name.empty()) continue;
            options.emplace_back(entry.arity == takes::attached ? std::string(name) + "="
                                                                : std::string(name));
            if (kind == value_kind::file) taking_files.emplace_back(name);
            if (kind == value_kind::configurations) taking_configurations.emplace_back(name);
            if (kind == value_kind::own) taking_their_own.emplace_back(name);
        }
    }
    std::string script = "# bash completion for sumprobe: sumprobe --completion bash\n";
    script += "_sumprobe() {\n";
    // Words split at blanks alone where bash-completion can say so, so that
    // --binary=f32 and given/xmm/lanes:8 are one word each.
    script += "    local cur prev words cword\n";
    script += "    if declare -F _get_comp_words_by_ref >/dev/null; then\n";
    script += "        _get_comp_words_by_ref -n =: cur prev words cword\n";
    script += "    else\n";
    script += "        words=(\"${COMP_WORDS[@]}\") cword=$COMP_CWORD\n";
    script += "        cur=${words[cword]} prev=${words[cword-1]}\n";
    script += "    fi\n";
    script += joined({"    local configurations='", words(configuration_names()), "'\n"});
    script += "    COMPREPLY=()\n";
    // --diff's second name follows its first.
    script += "    [[ $cword -ge 2 && ${words[cword-2]} == --diff ]] && prev=--diff\n";
    script += "    case $prev in\n";
    script += "        " + words(taking_files, '|') + ")\n";
    script += "            COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n";
    // A list of names separated by commas is completed after its last comma.
    script += "        " + words(taking_configurations, '|') + ")\n";
    script += "            local head=\n";
    script += "            [[ $cur == *,* ]] && head=${cur%,*},\n";
    script +=
        "            COMPREPLY=($(compgen -P \"$head\" -W \"$configurations\" -- "
        "\"${cur##*,}\"))\n";
    script += "            declare -F __ltrim_colon_completions >/dev/null &&\n";
    script += "                __ltrim_colon_completions \"$cur\"\n";
    script += "            return ;;\n";
    script += "        --order) COMPREPLY=($(compgen -W all -- \"$cur\")); return ;;\n";
    script += joined({"        --completion) COMPREPLY=($(compgen -W '", words(shell_names()),
                      "' -- \"$cur\")); return ;;\n"});
    script += "        " + words(taking_their_own, '|') + ") return ;;\n";
    script += "    esac\n";
    script += "    case $cur in\n";
    for (const option_entry& entry : option_table()) {
        if (kind_of(entry) != value_kind::attached) continue;
        const std::string name(entry.name);
        script += joined({"        ", name, "=*) COMPREPLY=($(compgen -P ", name, "= -W '",
                          words(attached_words(entry)), "' -- \"${cur#", name, "=}\")) ;;\n"});
    }
    script += "        -*) COMPREPLY=($(compgen -W '" + words(options) + "' -- \"$cur\")) ;;\n";
    script += "    esac\n";
    script += "}\n";
    script += "complete -F _sumprobe sumprobe\n";
    return script;
}

// Text inside one of _arguments' single-quoted specs: its own quote, and
// the brackets and colons that end a field of an option's description, escaped.
std::string zsh_spec_text(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            if (c == '[' || c == ']' || c == ':' || c == '\\') out += '\\';
            out += c;
        }
    }
    return out;
}

std::string zsh_script() {
    std::string script = "#compdef sumprobe\n";
    script += "# zsh completion for sumprobe: sumprobe --completion zsh\n";
    // A list of names separated by commas is completed after its last comma.
    script += "_sumprobe_configurations() {\n";
    script += "    local -a names\n";
    script += joined({"    names=(", words(configuration_names()), ")\n"});
    script += "    compset -P '*,'\n";
    script += "    compadd -q -S , -a names\n";
    script += "}\n";
    script += "_sumprobe() {\n";
    script += "    _arguments -S \\\n";
    for (const option_entry& entry : option_table()) {
        const std::string help = joined({"[", zsh_spec_text(summary(entry)), "]"});
        std::string action;
        switch (kind_of(entry)) {
            case value_kind::none:
                break;
            case value_kind::file:
                action = ":file:_files";
                break;
            case value_kind::configurations:
                action = ":configuration:_sumprobe_configurations";
                if (entry.arity == takes::two) action += action;
                break;
            case value_kind::attached:
                action = joined({"::value:(", words(attached_words(entry)), ")"});
                break;
            case value_kind::order:
                action = ":orders:(all)";
                break;
            case value_kind::shell:
                action = joined({":shell:(", words(shell_names()), ")"});
                break;
            case value_kind::own:
                action = joined({":", zsh_spec_text(entry.shown), ": "});
                break;
        }
        // --binary[=TYPE]: the type only after '='; --match again and again.
        const std::string suffix = entry.arity == takes::attached ? "=-" : "";
        const std::string_view repeated =
            entry.help.find("repeatable") != std::string_view::npos ? "*" : "";
        for (const std::string_view name : {entry.short_name, entry.name}) {
            if (name.empty()) continue;
            script += joined({"        '", repeated, name, suffix, help, action, "' \\\n"});
        }
    }
    script += "        '*:value or file:_files'\n";
    script += "}\n";
    // Autoloaded from the function path, or sourced.
    script += "if [ \"$funcstack[1]\" = _sumprobe ]; then\n";
    script += "    _sumprobe \"$@\"\n";
    script += "else\n";
    script += "    compdef _sumprobe sumprobe\n";
    script += "fi\n";
    return script;
}

// A word inside fish's single quotes.
std::string fish_quoted(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

std::string fish_script() {
    std::string script = "# fish completion for sumprobe: sumprobe --completion fish\n";
    // A list of names separated by commas is completed after its last comma.
    script += "function __sumprobe_configurations\n";
    // No comma: an empty head, not an empty list, which would print nothing.
    script += "    set -l head (string match -r '^.*,' -- (commandline -ct)); or set head ''\n";
    script += joined({"    for name in ", words(configuration_names()), "\n"});
    script += "        echo $head$name\n";
    script += "    end\n";
    script += "end\n";
    // --diff's second name follows its first.
    script += "function __sumprobe_second_of_diff\n";
    script += "    set -l tokens (commandline -opc)\n";
    script += "    test (count $tokens) -ge 2; and test \"$tokens[-2]\" = --diff\n";
    script += "end\n";
    script +=
        "complete -c sumprobe -n __sumprobe_second_of_diff -x "
        "-a '(__sumprobe_configurations)'\n";
    for (const option_entry& entry : option_table()) {
        std::string line = "complete -c sumprobe";
        if (!entry.short_name.empty()) line += joined({" -s ", entry.short_name.substr(1)});
        line += joined({" -l ", entry.name.substr(2)});
        switch (kind_of(entry)) {
            case value_kind::none:
                break;
            case value_kind::file:
                line += " -r -F";
                break;
            case value_kind::configurations:
                line += " -x -a '(__sumprobe_configurations)'";
                break;
            case value_kind::attached:
                line += joined({" -a ", fish_quoted(words(attached_words(entry)))});
                break;
            case value_kind::order:
                line += " -x -a all";
                break;
            case value_kind::shell:
                line += joined({" -x -a ", fish_quoted(words(shell_names()))});
                break;
            case value_kind::own:
                line += " -x";
                break;
        }
        script += joined({line, " -d ", fish_quoted(summary(entry)), "\n"});
    }
    return script;
}

}  // namespace

std::string completion_script(std::string_view shell) {
    if (shell == "bash") return bash_script();
    if (shell == "zsh") return zsh_script();
    if (shell == "fish") return fish_script();
    return {};
}

}  // namespace probe
