#!/usr/bin/env python3
"""clang-tidy over the given units, a process a unit, one unit a core at a
time. A unit found clean is remembered, keyed on all that clang-tidy reads
of it: the tool's version, the configuration, the unit's compile command,
and its text preprocessed with comments and macro definitions kept (every
header it includes, NOLINT comments too). A unit whose key was clean before
is not read again, so a run after a small change reads only what it
changed. Paths under the checkout are keyed as relative ones, so that
another clone of it shares the memory.

  scripts/tidy.py BUILD_DIR UNIT...   exit status 1 with the findings, if any
"""

import concurrent.futures
import hashlib
import json
import os
import shlex
import subprocess
import sys

ROOT = os.getcwd()
CACHE = os.path.join(os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"),
                     "sumorder-tidy")


def relative(data):
    return data.replace(ROOT.encode(), b".")


def key_of(entry, version, config):
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    # The compile command made to preprocess: no object file, to standard output.
    command, skip = [], False
    for arg in args:
        if skip or arg == "-c":
            skip = False
            continue
        if arg == "-o":
            skip = True
            continue
        command.append(arg)
    text = subprocess.run(command + ["-E", "-dD", "-CC", "-o", "-"], cwd=entry["directory"],
                          capture_output=True, check=False)
    if text.returncode != 0:
        return None  # clang-tidy will say what is wrong
    digest = hashlib.sha256()
    for part in (version, config, relative(" ".join(command).encode()), relative(text.stdout)):
        digest.update(part)
        digest.update(b"\0")
    return digest.hexdigest()


def main():
    build, units = sys.argv[1], sys.argv[2:]
    with open(os.path.join(build, "compile_commands.json")) as file:
        entries = {os.path.realpath(os.path.join(e["directory"], e["file"])): e for e in json.load(file)}
    version = subprocess.run(["clang-tidy", "--version"], capture_output=True, check=True).stdout
    with open(".clang-tidy", "rb") as file:
        config = file.read()
    os.makedirs(CACHE, exist_ok=True)

    def check(unit):
        entry = entries.get(os.path.realpath(unit))
        key = key_of(entry, version, config) if entry else None
        if key and os.path.exists(os.path.join(CACHE, key)):
            return True, "", False
        result = subprocess.run(["clang-tidy", "-p", build, "--quiet", unit], capture_output=True,
                                text=True, check=False)
        if result.returncode == 0 and key:
            open(os.path.join(CACHE, key), "w").close()
        return result.returncode == 0, result.stdout + result.stderr, True

    with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        results = list(pool.map(check, units))
    read = sum(1 for _, _, was_read in results if was_read)
    print(f"clang-tidy: {len(units)} units, {len(units) - read} clean as before and not read again")
    failed = [output for clean, output, _ in results if not clean]
    for output in failed:
        print(output)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
