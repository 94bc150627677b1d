# The Debian packages of scripts/packages: which a build needs, which of
# them are missing, and installing those. Sourced by run.sh and test.sh.

packages_file=$(dirname "${BASH_SOURCE[0]}")/packages

# The packages of one line of scripts/packages, its @-lines expanded.
packages_for() {
    package_lines "$1" | awk '!seen[$0]++' | paste -sd ' ' -
}

package_lines() {
    local word
    for word in $(sed -nE "s/^$1[[:space:]]+//p" "$packages_file"); do
        case $word in
            @*) package_lines "${word#@}" ;;
            *) echo "$word" ;;
        esac
    done
}

# Those of the given packages that dpkg does not list as installed.
missing_packages() {
    local package missing=()
    for package in "$@"; do
        [ "$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null)" = installed ] ||
            missing+=("$package")
    done
    echo "${missing[*]}"
}

# Installs the given packages, quietly; as root with apt-get only. On
# failure it says what it could not install and why, and returns 1.
install_packages() {
    local who=$1 errors
    shift
    [ $# -gt 0 ] || return 0
    if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null; then
        echo "$who: the build needs these Debian packages: $*; install them with: sudo apt-get install --no-install-recommends $*" >&2
        return 1
    fi
    echo "$who: installing the Debian packages the build needs: $*" >&2
    errors=$(mktemp)
    if grep -q ':i386' <<<"$*" && ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
    fi
    if ! { DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@" >/dev/null; } 2>"$errors" ||
        [ -n "$(missing_packages "$@")" ]; then
        echo "$who: could not install $(missing_packages "$@"):" >&2
        grep -E '^(E|W):' "$errors" | head -5 >&2
        rm -f "$errors"
        return 1
    fi
    rm -f "$errors"
}
