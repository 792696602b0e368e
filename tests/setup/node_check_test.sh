#!/usr/bin/env bash
# The set-up's Node.js check (tools/setup-node.sh) against stand-in commands: node, npm,
# apt-cache and apt-get are small scripts on a PATH that holds nothing else but the few
# tools the check uses, so each case sets exactly what the machine has.
# Usage: node_check_test.sh tools/setup-node.sh
set -uo pipefail
check="$1"
need="$(sed -n 's/.*"node": *">= *\([0-9][0-9]*\).*/\1/p' "$(dirname "$check")/../plugin/ui/package.json")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# A stand-in command printing a line.
stand_in() {
  printf '#!/bin/bash\necho "%s"\n' "$2" >"$work/bin/$1"
  chmod +x "$work/bin/$1"
}

# One case: node's version ("" for none), npm there (yes/no), the nodejs version Debian
# offers, then the status and the text the one error line must hold ("" for none) and
# whether apt-get installs (yes/no).
run_case() {
  local node="$1" npm="$2" offered="$3" want_status="$4" want_text="$5" want_install="$6"
  rm -rf "$work/bin" "$work/installed"
  mkdir -p "$work/bin"
  for tool in sed dirname id; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
  [[ -n "$node" ]] && stand_in node "$node"
  [[ "$npm" == yes ]] && stand_in npm "10.0.0"
  printf '#!/bin/bash\nexec "$@"\n' >"$work/bin/sudo"
  stand_in apt-cache "  Candidate: $offered"
  # apt-get install puts Debian's node (the offered version) and npm in place.
  cat >"$work/bin/apt-get" <<STANDIN
#!/bin/bash
if [[ "\$1" == install ]]; then
  echo "\$*" >"$work/installed"
  printf '#!/bin/bash\necho "v$offered"\n' >"$work/bin/node"
  printf '#!/bin/bash\necho 10.0.0\n' >"$work/bin/npm"
  $(command -v chmod) +x "$work/bin/node" "$work/bin/npm"
fi
STANDIN
  chmod +x "$work/bin/apt-get" "$work/bin/sudo"

  local err status installed=no
  err="$(PATH="$work/bin" /bin/bash "$check" 2>&1 >/dev/null)"
  status=$?
  [[ -f "$work/installed" ]] && installed=yes
  local lines=0
  [[ -n "$err" ]] && lines="$(printf '%s\n' "$err" | wc -l)"
  local ok=yes
  [[ "$status" -eq "$want_status" && "$installed" == "$want_install" ]] || ok=no
  if [[ -z "$want_text" ]]; then
    [[ -z "$err" ]] || ok=no
  else
    [[ "$lines" -eq 1 && "$err" == *"$want_text"* ]] || ok=no
  fi
  if [[ "$ok" == no ]]; then
    echo "FAIL node='$node' npm=$npm offered='$offered': status $status (want $want_status)," \
      "installed $installed (want $want_install), error text: $err" >&2
    failures=$((failures + 1))
  fi
}

run_case "v$need.11.0"  yes "18.19.0+dfsg-6~deb12u2" 0 "" no
run_case "v$((need + 2)).1.0" yes "" 0 "" no
run_case "v18.19.0"     yes "18.19.0+dfsg-6~deb12u2" 1 "needs Node.js $need or newer, and this machine has v18.19.0" no
run_case "v9.11.2"      yes "" 1 "this machine has v9.11.2" no
run_case "v$need.1.0"   no  "" 1 "has no npm" no
run_case ""             no  "18.19.0+dfsg-6~deb12u2" 1 "Debian offers 18.19.0+dfsg-6~deb12u2" no
run_case ""             no  "(none)" 1 "Debian offers (none)" no
run_case ""             no  "1:$need.19.2+dfsg-1" 0 "" yes
[[ -n "$need" ]] || { echo "no Node.js version in package.json" >&2; failures=$((failures + 1)); }
exit $((failures > 0))
