// --completion bash: bash's completion of the options from their table, and
// of the configurations' names that --config, --trace and --diff take.
#include <algorithm>
#include <string>
#include <vector>

#include "api/sumprobe.h"
#include "app/options.h"

namespace probe {
namespace {

std::string words(const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& word : list) {
        if (!text.empty()) text += ' ';
        text += word;
    }
    return text;
}

}  // namespace

std::string bash_completion() {
    std::vector<std::string> options;
    std::vector<std::string> taking_configurations;
    std::vector<std::string> taking_files;
    std::vector<std::string> taking_their_own;  // values only the person knows
    for (const option_entry& entry : option_table()) {
        for (const std::string_view name : {entry.short_name, entry.name}) {
            if (name.empty()) continue;
            options.emplace_back(entry.arity == takes::attached ? std::string(name) + "="
                                                                : std::string(name));
            if (entry.shown == "FILE") {
                taking_files.emplace_back(name);
            } else if (entry.shown == "LIST" || entry.shown == "CONFIG" || entry.shown == "A B") {
                taking_configurations.emplace_back(name);
            } else if (entry.arity == takes::value && entry.shown != "all" &&
                       entry.shown != "bash") {
                taking_their_own.emplace_back(name);
            }
        }
    }
    const std::vector<configuration> every = sumprobe::every_fixed_configuration();
    std::vector<std::string> configurations(every.size());
    std::transform(every.begin(), every.end(), configurations.begin(), sumprobe::name_of);
    std::vector<std::string> types(sumprobe::binary_types.size());
    std::transform(sumprobe::binary_types.begin(), sumprobe::binary_types.end(), types.begin(),
                   [](binary_type type) { return std::string(sumprobe::type_name(type)); });

    const auto alternatives = [](const std::vector<std::string>& names) {
        std::string text;
        for (const std::string& name : names) text += (text.empty() ? "" : "|") + name;
        return text;
    };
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
    script += "    local configurations='" + words(configurations) + "'\n";
    script += "    COMPREPLY=()\n";
    // --diff's second name follows its first.
    script += "    [[ $cword -ge 2 && ${words[cword-2]} == --diff ]] && prev=--diff\n";
    script += "    case $prev in\n";
    script += "        " + alternatives(taking_files) + ")\n";
    script += "            COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n";
    // A list of names separated by commas is completed after its last comma.
    script += "        " + alternatives(taking_configurations) + ")\n";
    script += "            local head=\n";
    script += "            [[ $cur == *,* ]] && head=${cur%,*},\n";
    script +=
        "            COMPREPLY=($(compgen -P \"$head\" -W \"$configurations\" -- "
        "\"${cur##*,}\"))\n";
    script += "            declare -F __ltrim_colon_completions >/dev/null &&\n";
    script += "                __ltrim_colon_completions \"$cur\"\n";
    script += "            return ;;\n";
    script += "        --order) COMPREPLY=($(compgen -W all -- \"$cur\")); return ;;\n";
    script += "        --completion) COMPREPLY=($(compgen -W bash -- \"$cur\")); return ;;\n";
    script += "        " + alternatives(taking_their_own) + ") return ;;\n";
    script += "    esac\n";
    script += "    case $cur in\n";
    script += "        --binary=*) COMPREPLY=($(compgen -P --binary= -W '" + words(types) +
              "' -- \"${cur#--binary=}\")) ;;\n";
    script += "        -*) COMPREPLY=($(compgen -W '" + words(options) + "' -- \"$cur\")) ;;\n";
    script += "    esac\n";
    script += "}\n";
    script += "complete -F _sumprobe sumprobe\n";
    return script;
}

}  // namespace probe
