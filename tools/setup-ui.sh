#!/usr/bin/env bash
# Installs the editor page's Node packages (the bundler and the browser driver) at the
# versions pinned in plugin/ui/package-lock.json. Safe to run again: skipped while the
# installed tree is newer than the lock file. No browser is downloaded; the page's tests
# drive Debian's chromium (tools/setup-debian.sh installs it).
set -euo pipefail
ui="$(cd "$(dirname "$0")/../plugin/ui" && pwd)"
cd "$ui"
installed="node_modules/.package-lock.json"
if [[ -f "$installed" && "$installed" -nt package-lock.json && "$installed" -nt package.json ]]; then
  exit 0
fi
npm ci --no-audit --no-fund --loglevel=error
