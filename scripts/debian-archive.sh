# The Debian release and archive this machine's apt uses, and the cache of
# the roots that scripts build from them. Sourced by guest-image and
# fresh-root.

# This machine's release: bookworm here.
debian_release=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release 2>/dev/null)
debian_release=${debian_release:-bookworm}

# The archive apt already uses for it; empty for debootstrap's own default.
debian_mirror=$(sed -nE "s|^URIs:[[:space:]]*([^[:space:]]+/debian)/?\$|\\1|p; s|^deb[[:space:]]+([^[:space:]]+/debian)/?[[:space:]]+$debian_release[[:space:]].*|\\1|p" \
    /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null | head -1 || true)

# Removes the entries of cache directory $1 other than $2 that this
# checkout ($3) made and that no process holds open: older recipes'.
# Entries of other checkouts, and work directories of builds in progress,
# are theirs to remove.
prune_cache() {
    local cache=$1 current=$2 checkout=$3 dir holder
    for dir in "$cache"/*/; do
        dir=${dir%/}
        [ "$dir" != "$current" ] && [ -f "$dir/complete" ] && [ -f "$dir/checkout" ] &&
            [ "$(cat "$dir/checkout")" = "$checkout" ] || continue
        # find fails on processes that end while it looks: its output counts.
        holder=$(find /proc/[0-9]*/fd /proc/[0-9]*/cwd /proc/[0-9]*/root -lname "$dir/*" -print -quit 2>/dev/null || true)
        [ -z "$holder" ] || continue
        rm -rf "$dir"
    done
}

# Removes directory $1, a root that debootstrap or a chroot in it may have
# left file systems mounted in (/proc, /sys, /dev/pts) when cut off: those
# are unmounted first, the deepest first, and nothing past them is removed.
remove_root_work() {
    local dir=$1
    awk -v dir="$dir" '$2 == dir || index($2, dir "/") == 1 { print $2 }' /proc/self/mounts |
        sort -r | while read -r mounted; do umount -l "$mounted" 2>/dev/null || true; done
    rm -rf --one-file-system "$dir"
}
