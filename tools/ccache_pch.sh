#!/bin/sh
# The compiler launcher: runs a compile through ccache (the first argument,
# then the compiler and its arguments). Where the compile makes a precompiled
# header, it then writes a checksum of the header beside it ("<out>.gch.sum"):
# ccache, told to (CCACHE_PCH_EXTSUM), hashes that small file for each compile
# that includes the header, rather than reading the whole header each time
# (the framework's are near 300 MB; reading one cost a compile that used it
# several processor-seconds, on a hit as on a miss).
out=
prev=
for arg in "$@"; do
  if [ "$prev" = "-o" ]; then
    out=$arg
  fi
  prev=$arg
done
case "$out" in
  *.gch)
    # A header that failed to compile leaves no checksum that could vouch for it.
    rm -f "$out.sum"
    "$@" || exit
    sum=$(b2sum "$out") || exit
    printf '%s\n' "${sum%% *}" >"$out.sum.new" && mv -f "$out.sum.new" "$out.sum"
    ;;
  *)
    exec "$@"
    ;;
esac
