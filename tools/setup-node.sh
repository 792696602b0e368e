#!/usr/bin/env bash
# Makes sure the Node.js that the editor page's build and tests need is here, with npm:
# the version plugin/ui/package.json names under "engines" or newer. With no Node.js at
# all it installs Debian's nodejs and npm when Debian's version is new enough; otherwise
# (no Node.js and Debian's too old, an older Node.js, no npm) it stops with one line naming
# what to install. Safe to run again.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

stop() {
  echo "setup: $*" >&2
  exit 1
}

# The major version of a version text: "v20.11.0", "20.19.2+dfsg-1", "1:18.19.0-1" give 20,
# 20, 18; a text without one gives 0.
major_of() {
  local major
  major="$(sed -e 's/^v//' -e 's/^[0-9]*://' -e 's/[^0-9].*//' <<<"$1")"
  echo "${major:-0}"
}

need="$(sed -n 's/.*"node": *">= *\([0-9][0-9]*\).*/\1/p' "$root/plugin/ui/package.json")"
[[ -n "$need" ]] || stop "plugin/ui/package.json names no Node.js version under \"engines\""
where="from nodejs.org or NodeSource's Debian packages"

if ! command -v node >/dev/null 2>&1; then
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  $SUDO apt-get update -qq
  offered="$(apt-cache policy nodejs | sed -n 's/^ *Candidate: *//p')"
  if (($(major_of "$offered") < need)); then
    stop "the editor page needs Node.js $need or newer with npm, and Debian offers ${offered:-none}: install Node.js $need ($where), then run this again"
  fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends nodejs npm
fi

have="$(node --version)"
if (($(major_of "$have") < need)); then
  stop "the editor page needs Node.js $need or newer, and this machine has $have: install Node.js $need ($where), then run this again"
fi
command -v npm >/dev/null 2>&1 || stop "Node.js $have has no npm: install the npm that goes with it, then run this again"
