#!/bin/sh
# Compiles every header of the programs on its own, as an editor or a newcomer opens one: each must
# include what it uses, kernels too, which are compiled once for each engine.
#   check_headers.sh SOURCE_DIR COMPILER [FLAG...]
source_dir=$1
shift
cd "$source_dir" || exit 1
status=0
for header in common/*.h wordpick/*.h wordpick/*/*.h wordtally/*.h; do
  # The emulation of AVX-512 is for x86 test builds, and builds on SIMDe, which only they need.
  if [ "$header" = common/avx512_emulated.h ] &&
    ! printf '#include <immintrin.h>\n#include <simde/x86/avx512.h>\n' |
    "$@" -std=c++20 -fsyntax-only -x c++ - 2>/dev/null; then
    continue
  fi
  if ! echo "#include \"$header\"" |
    "$@" -std=c++20 -Wall -Wextra -Werror -fsyntax-only -Icommon -Iwordpick -Iwordtally -x c++ -; then
    echo "$header does not compile on its own"
    status=1
  fi
done
exit $status
