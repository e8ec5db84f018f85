#!/usr/bin/env bash
# layer_probes.sh BUILD_DIR PUBLIC_PROBE PRIVATE_PROBE...: the probe of the public headers
# builds; each probe of a layer-private header fails because the header is not found.
set -uo pipefail
build=$1 public=$2
shift 2
status=0
if ! out=$(cmake --build "$build" --target "$public" 2>&1); then
  echo "the layer's public headers do not build in a program:"; echo "$out"; status=1
fi
for probe in "$@"; do
  if out=$(cmake --build "$build" --target "$probe" 2>&1); then
    echo "$probe: a program compiles with a header of the layer's own"; status=1
  elif ! grep -q "No such file or directory" <<<"$out"; then
    echo "$probe failed for another reason:"; echo "$out"; status=1
  fi
done
[ $status -eq 0 ] && echo "$# private headers out of reach, the public ones usable"
exit $status
