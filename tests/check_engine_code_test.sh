#!/bin/sh
# The object-code check's rules on made-up disassembly: each row is the build's baseline, a
# function, one instruction in it, and whether check_engine_code.sh must pass or fail it. The
# engines' rules are those of the engine table for three of them.
#   check_engine_code_test.sh CHECK_ENGINE_CODE
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
while IFS='|' read -r baseline function instruction verdict; do
  [ -n "$verdict" ] || continue
  cat >"$work/rules" <<RULES
* $baseline
wordpick::sse2:: sse2
wordpick::avx2:: avx2,popcnt
wordpick::avx2_bmi:: avx2,bmi,bmi2,popcnt
RULES
  printf '#!/bin/sh\ncat "%s"\n' "$work/rules" >"$work/print_engines"
  printf '#!/bin/sh\nprintf "0000000000000000 <%%s>:\\n   0:\\t%%s\\n" "%s" "%s"\n' "$function" "$instruction" >"$work/objdump"
  chmod +x "$work/print_engines" "$work/objdump"
  if sh "$check" "$work/objdump" "$work/print_engines" object.o >/dev/null; then got=passes; else got=fails; fi
  if [ "$got" != "$verdict" ]; then
    echo "baseline '$baseline', $instruction in $function: $got, should have $verdict"
    failed=1
  fi
done <<'ROWS'
|word_rule::first_start(unsigned long)|popcnt %rdi,%rax|fails
|wordpick::sse2::pick_lines(char const*)|popcnt %rdi,%rax|fails
|wordpick::avx2::pick_lines(char const*)|vpaddb %ymm1,%ymm2,%ymm3|passes
|wordpick::avx2::pick_lines(char const*)|pdep %rax,%rbx,%rcx|fails
|void std::__introsort_loop<char*, long>(char*, char*, long)|vmovdqu %ymm0,(%rdi)|fails
popcnt|word_rule::first_start(unsigned long)|popcnt %rdi,%rax|passes
popcnt|wordpick::sse2::pick_lines(char const*)|popcnt %rdi,%rax|passes
popcnt|void std::__introsort_loop<char*, long>(char*, char*, long)|vmovdqu %ymm0,(%rdi)|fails
popcnt|wordpick::avx2_bmi::pick_lines(char const*)|vpermb %zmm1,%zmm2,%zmm3|fails
avx2,bmi,bmi2,popcnt|void std::__introsort_loop<char*, long>(char*, char*, long)|vmovdqu %ymm0,(%rdi)|passes
avx2,bmi,bmi2,popcnt|wordpick::make_selection(std::span<unsigned long const>)|shlx %rax,%rbx,%rcx|passes
avx2,bmi,bmi2,popcnt|wordpick::sse2::pick_lines(char const*)|pdep %rax,%rbx,%rcx|passes
avx2,bmi,bmi2,popcnt|word_rule::first_start(unsigned long)|vpcompressb %zmm1,%zmm2{%k1}|fails
avx2,bmi,bmi2,popcnt|wordpick::avx2_bmi::pick_lines(char const*)|kmovq %k1,%rax|fails
ROWS
[ "$failed" = 0 ] && echo "the object-code check passes and fails as its rules say"
exit "$failed"
