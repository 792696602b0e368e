#!/usr/bin/env bash
# The compiler launcher (tools/ccache_pch.sh) with a stand-in ccache and compiler: what it
# runs, its status, and the checksum it leaves beside a precompiled header. ccache hashes that
# checksum in place of the header, so a checksum that outlives the header it was made from
# would hand later compiles objects built against another header.
# Usage: ccache_pch_test.sh tools/ccache_pch.sh
set -uo pipefail
launcher="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL $*" >&2
  failures=$((failures + 1))
}

# The stand-in ccache runs the compiler it is given; the stand-in compiler writes its
# CONTENT to the file after -o (or fails with status FAIL_WITH), and records its arguments.
printf '#!/bin/sh\nexec "$@"\n' >"$work/ccache"
cat >"$work/cc" <<'STANDIN'
#!/bin/bash
printf '%s\n' "$@" >"$(dirname "$0")/args"
[[ -n "${FAIL_WITH:-}" ]] && exit "$FAIL_WITH"
while (($#)); do
  if [[ "$1" == -o ]]; then printf '%s' "$CONTENT" >"$2"; fi
  shift
done
STANDIN
chmod +x "$work/ccache" "$work/cc"
compile() { /bin/sh "$launcher" "$work/ccache" "$work/cc" -c "a b.cxx" -o "$@"; }

# An object: compiled, its arguments passed whole, no checksum.
CONTENT=object compile "$work/x.o"
status=$?
[[ "$status" -eq 0 && "$(cat "$work/x.o")" == object ]] || fail "an object: status $status"
[[ ! -e "$work/x.o.sum" ]] || fail "an object got a checksum"
[[ "$(sed -n 2p "$work/args")" == "a b.cxx" ]] || fail "an argument with a space was split: $(cat "$work/args")"

# Precompiled headers: each one made leaves the checksum of what it holds; a new header
# (other contents) a new checksum; a failed compile no checksum at all, and its status.
gch="$work/cmake_pch.hxx.gch"
sum_of() { b2sum "$1" | cut -d' ' -f1; }
CONTENT=first compile "$gch"
status=$?
[[ "$status" -eq 0 && "$(cat "$gch.sum" 2>/dev/null)" == "$(sum_of "$gch")" ]] || fail "a header: status $status, checksum $(cat "$gch.sum" 2>/dev/null)"
first="$(cat "$gch.sum" 2>/dev/null)"
CONTENT=second compile "$gch"
[[ "$(cat "$gch.sum" 2>/dev/null)" == "$(sum_of "$gch")" && "$(cat "$gch.sum")" != "$first" ]] ||
  fail "a header made again with other contents kept the checksum $first"
FAIL_WITH=3 CONTENT=third compile "$gch"
status=$?
[[ "$status" -eq 3 ]] || fail "a failed header compile: status $status, not the compiler's 3"
[[ ! -e "$gch.sum" ]] || fail "a failed header compile left the checksum $(cat "$gch.sum")"

if ((failures)); then
  echo "$failures case(s) failed" >&2
  exit 1
fi
echo "compiler launcher: all cases passed"
