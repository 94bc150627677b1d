# zsh -f zsh_completion.zsh DIR LINE
# Types LINE and a tab into an interactive zsh on a pseudo-terminal, with
# the completion functions of DIR, and prints what the terminal shows: each
# match that completion adds appears as MATCH:WORD on a line of its own.
zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "unset zle_bracketed_paste; PROMPT='' RPROMPT=''; fpath=(${(q)1} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w z "bindkey '^I' complete-word; zstyle ':completion:*' insert-tab false"
# Each match is printed as it is added; calls that only collect are left be.
zpty -w z 'compadd() { if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return; fi; local -a m; builtin compadd -O m "$@"; print -rl -- ${:-MATCH}:${^m}; builtin compadd "$@"; }'
# The markers are spelt so that the lines typed above, echoed, hold neither.
zpty -w z 'comppostfuncs=(__done); __done() { print -r -- ${:-DONE}:; exit }'
# zle drops what is typed before it first reads the line.
sleep 1
zpty -n -w z "$2"$'\t'
output=
for i in {1..600}; do
    if zpty -r -t z chunk; then output+=$chunk; else sleep 0.05; fi
    [[ $output == *DONE:* ]] && break
done
zpty -d z
print -r -- "$output"
