#!/usr/bin/env bash
# Holds the source tree to its layers and boundaries; each breach is one line, FILE:LINE: what.
#   - includes go down only: world/, files/, x/ and sound/ take nothing from core/, anim/ or
#     edit/; files/ is the bottom layer and takes only from itself; sound/ only from itself and
#     files/; x/ nothing from world/ or sound/; anim/ and edit/ nothing from each other
#   - <X11/...> is included in x/ alone
#   - world/ never calls rand( (its randomness is its own counter, so replays stay exact)
#   - no extern in a .cpp file (extern "C" aside: the fuzzer entries and the test shims need C names)
#   tools/checklayers.sh [ROOT]   (default: the tree this script belongs to); status 1 on a breach
set -uo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2

modules=(core world x files sound anim edit)
breaches=0
breach() {
  echo "$1: $2"
  breaches=$((breaches + 1))
}

# mayinclude FROM TO: whether a file of module FROM may include one of folder TO
mayinclude() {
  local from=$1 to=$2
  [ "$from" = "$to" ] && return 0
  case $from in
    files) return 1 ;;
    sound) [ "$to" = files ] ;;
    world) [[ ! " core anim edit " =~ " $to " ]] ;;
    x) [[ ! " core anim edit world sound " =~ " $to " ]] ;;
    anim) [ "$to" != edit ] ;;
    edit) [ "$to" != anim ] ;;
    *) return 0 ;;
  esac
}

# every C and C++ source of the tree, build directories left out
sources() {
  find . \( -name '.git' -o -name 'build*' -o -name out \) -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print | sed 's|^\./||' | sort
}

# the folder a quoted include names: its own folder's file when one is there beside the
# includer, else the first part of the name as given (the tree's root is on the include path)
includedfolder() {
  local file=$1 name=$2
  if [ -e "$(dirname "$file")/$name" ]; then
    local at
    at=$(realpath -m --relative-to=. "$(dirname "$file")/$name")
    echo "${at%%/*}"
  else
    echo "${name%%/*}"
  fi
}

for m in "${modules[@]}"; do
  [ -d "$m" ] || continue
  while IFS=: read -r file line text; do
    name=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' <<<"$text")
    [ -n "$name" ] || continue
    to=$(includedfolder "$file" "$name")
    mayinclude "$m" "$to" || breach "$file:$line" "$m/ may not include \"$name\""
  done < <(grep -rn --include='*.cpp' --include='*.h' --include='*.c' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$m" |
           sort -t: -k1,1 -k2,2n)
done

# the lines of a file that match, as LINE:TEXT, with // comments left out
code() { sed 's|//.*||' "$2" | grep -nE "$1"; }

while IFS= read -r file; do
  case $file in
    x/*) ;;
    *) while IFS=: read -r line _; do breach "$file:$line" "<X11/...> is included only in x/"; done \
         < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<X11/' "$file") ;;
  esac
  case $file in
    world/*) while IFS=: read -r line _; do breach "$file:$line" "rand( in world/"; done \
               < <(code '(^|[^A-Za-z0-9_])rand[[:space:]]*\(' "$file") ;;
  esac
  case $file in
    *.cpp) while IFS=: read -r line text; do
             [[ $text =~ extern[[:space:]]*\"C\" ]] || breach "$file:$line" "extern in a .cpp file"
           done < <(code '(^|[^A-Za-z0-9_])extern([^A-Za-z0-9_]|$)' "$file") ;;
  esac
done < <(sources)

if [ $breaches -gt 0 ]; then
  echo "$breaches layering breaches"
  exit 1
fi
