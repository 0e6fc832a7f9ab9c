#!/usr/bin/env bash
# Unpacks the Debian source package PACKAGE into DIR/PACKAGE (once), for the web build, which
# needs libraries in WebAssembly form. apt works on a state of its own under DIR: a source list
# made from the machine's Debian sources for this release, its own lists and cache, so the
# machine's apt configuration and state are left as they are.
# Usage: tools/web/debian_source.sh PACKAGE DIR
set -euo pipefail
package=$1
dir=$(mkdir -p "$2" && cd "$2" && pwd)
[ -f "$dir/$package/.unpacked" ] && exit 0

apt_dir="$dir/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts"
# The machine's sources of this release (its suite and the suite's -updates, -security) as
# source-package sources, from one-line "deb" entries and deb822 stanzas alike. Other vendors'
# sources are left out: they seldom carry sources, and what the page is built from is Debian's.
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$codename" ] || { echo "debian_source: this machine names no Debian release" >&2; exit 1; }
python3 - "$apt_dir/sources.list" "$codename" <<'PY'
import glob, re, sys
out, codename = sys.argv[1], sys.argv[2]
def ours(suite):
    return suite == codename or suite.startswith(codename + "-") or suite.startswith(codename + "/")
lines = []
for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
    try:
        text = open(path).read()
    except OSError:
        continue
    for line in text.splitlines():
        words = line.split("#", 1)[0].split()
        if not words or words[0] != "deb":
            continue
        # Options in brackets come between "deb" and the address.
        body = " ".join(words[1:])
        options_text = body[:body.index("]") + 1] if body.startswith("[") and "]" in body else ""
        rest = body[len(options_text):].split()
        if len(rest) >= 2 and ours(rest[1]):
            lines.append(" ".join(["deb-src"] + ([options_text] if options_text else []) + rest))
for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
    try:
        stanzas = re.split(r"\n\s*\n", open(path).read())
    except OSError:
        continue
    for stanza in stanzas:
        fields = {}
        for line in stanza.splitlines():
            if line.startswith("#") or ":" not in line:
                continue
            key, value = line.split(":", 1)
            fields[key.strip().lower()] = value.strip()
        if "deb" not in fields.get("types", "").split() or fields.get("enabled", "yes").lower() == "no":
            continue
        options = f" [signed-by={fields['signed-by']}]" if "signed-by" in fields else ""
        for uri in fields.get("uris", "").split():
            for suite in fields.get("suites", "").split():
                if ours(suite):
                    lines.append(f"deb-src{options} {uri} {suite} {fields.get('components', '')}".rstrip())
if not lines:
    sys.exit("debian_source: no Debian package sources for this release on this machine")
open(out, "w").write("\n".join(lines) + "\n")
PY
apt_options=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/parts"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
)
# As root apt fetches as its sandbox user, who may not write into a build folder.
[ "$(id -u)" -eq 0 ] && apt_options+=(-o "APT::Sandbox::User=root")
apt-get "${apt_options[@]}" update -qq
rm -rf "${dir:?}/$package" "$dir/unpack"
mkdir -p "$dir/unpack"
(cd "$dir/unpack" && apt-get "${apt_options[@]}" source -qq "$package" >/dev/null)
source_dir=$(find "$dir/unpack" -mindepth 1 -maxdepth 1 -type d | head -n1)
[ -n "$source_dir" ] || { echo "debian_source: no source unpacked for $package" >&2; exit 1; }
mv "$source_dir" "$dir/$package"
rm -rf "$dir/unpack"
touch "$dir/$package/.unpacked"
