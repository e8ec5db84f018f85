#!/usr/bin/env bash
# helpfiles.sh SOURCE_DIR: dist/CALVOHLP.TXT and dist/CALVOHLP.DAT are exactly what
# tools/helpfiles.py makes, so the shipped help never drifts from its generator.
set -euo pipefail
src=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
python3 "$src/tools/helpfiles.py" "$out/CALVOHLP.TXT" "$out/CALVOHLP.DAT"
status=0
for f in CALVOHLP.TXT CALVOHLP.DAT; do
  if ! cmp "$src/dist/$f" "$out/$f"; then
    echo "dist/$f differs from what tools/helpfiles.py makes (run it to write dist/ again)"
    status=1
  fi
done
exit $status
