#!/bin/sh
# Each seed of fuzz_pick_lines named held-NAME holds the strategy NAME: its second byte's low six
# bits are that strategy's place in the program's list (print_engines --strategies), and its top
# two bits are 0. A list reordered, or a strategy left out, fails here rather than leave a seed
# quietly holding another.
#   check_fuzz_seeds.sh "EMULATOR PRINT_ENGINES" CORPUS_DIR
set -eu
names=$($1 --strategies)
count=$(printf '%s\n' "$names" | wc -l)
failed=0
for seed in "$2"/held-*; do
  want=$(basename "$seed" | sed 's/^held-//; s/-/_/g')
  byte=$(od -An -tu1 -j1 -N1 "$seed" | tr -d ' ')
  got=$(printf '%s\n' "$names" | sed -n "$(((byte & 63) % count + 1))p")
  if [ $((byte >> 6)) -ne 0 ] || [ "$got" != "$want" ]; then
    echo "$seed holds ${got:-no strategy} (byte $byte), not $want"
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "every held seed holds the strategy it is named for"
exit "$failed"
