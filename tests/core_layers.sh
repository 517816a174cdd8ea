#!/usr/bin/env bash
# The core's folders may include only from themselves and the folders below
# them; this fails, naming the file, when one includes from a folder above.
set -u
core=$1
declare -A allowed=(
  [numeric]="numeric"
  [linalg]="linalg numeric"
  [data]="data numeric"
  [fitting]="fitting data linalg numeric"
  [inference]="inference linalg numeric"
  [nonlinear]="nonlinear inference linalg numeric"
  [axis]="axis data numeric"
  [reports]="reports nonlinear inference fitting data linalg numeric"
  [graph]="graph reports nonlinear inference fitting axis data linalg numeric"
)
status=0
for folder in "${!allowed[@]}"; do
  for file in "$core/$folder"/*.h "$core/$folder"/*.cpp; do
    [ -e "$file" ] || continue
    while IFS= read -r used; do
      case " ${allowed[$folder]} " in
        *" $used "*) ;;
        *) echo "$file includes from $used/, which $folder/ may not use"; status=1 ;;
      esac
    done < <(sed -n 's|^#include "\([a-z_0-9]*\)/.*|\1|p' "$file" | sort -u)
  done
done
for folder in "$core"/*/; do
  name=$(basename "$folder")
  [ -n "${allowed[$name]+x}" ] || { echo "core/$name/ has no place in the layer order"; status=1; }
done
exit $status
