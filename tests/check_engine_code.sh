#!/bin/sh
# Checks the object code of x86 builds: AVX-512, AVX2, BMI and popcnt instructions appear only in
# the functions of the engines compiled for them, or where the build's baseline has them. Anything
# else, a copy of an inline function that the linker may keep for every engine above all, must run
# on every processor the build is for. (tzcnt is left out: compilers emit its encoding for bsf
# where the two agree.) Where each engine's code is, and its target string, come from the engine
# table, as `print_engines --code-rules` prints it: a function whose name begins with one of its
# prefixes may hold the instructions that target string names. Its line `* TARGETS` is the
# baseline, what the flags let the compiler use everywhere (popcnt at -march=x86-64-v2; AVX2 and
# BMI too at -v3): every function may hold those, an engine's too.
#   check_engine_code.sh OBJDUMP PRINT_ENGINES OBJECT...
# PRINT_ENGINES may be a command with words, such as an emulator and the program.
objdump=$1
print_engines=$2
shift 2
rules=$($print_engines --code-rules) || exit 1
printf '%s\n' "$rules" | grep -qv '^\*' || { echo "no code rules from $print_engines"; exit 1; }
"$objdump" -d --no-show-raw-insn -C "$@" | awk -v rules="$rules" '
  function sets(target) {
    return (target ~ /avx512/ ? "avx512 " : "") (target ~ /avx2/ ? "avx2 " : "") (target ~ /bmi/ ? "bmi " : "") \
           (target ~ /popcnt/ ? "popcnt" : "")
  }
  BEGIN {
    lines_count = split(rules, lines, "\n")
    for (i = 1; i <= lines_count; ++i) {
      split(lines[i], words, " ")
      if (words[1] == "*") { baseline = sets(words[2]); continue }
      prefix[++count] = words[1]
      allowed[count] = sets(words[2])
    }
  }
  /^[0-9a-f]+ <.*>:$/ {
    name = $0
    sub(/^[0-9a-f]+ </, "", name)
    sub(/>:$/, "", name)
    # The name proper, not a return type or a template argument, must begin with the prefix.
    here = baseline
    for (i = 1; i <= count; ++i) {
      at = index(name, prefix[i])
      if (at == 1 || (at > 1 && substr(name, at - 1, 1) == " " && index(substr(name, 1, at), "<") == 0)) here = baseline " " allowed[i]
    }
    next
  }
  /^ +[0-9a-f]+:\t/ {
    split($0, fields, "\t")
    op = fields[2]
    sub(/ .*/, "", op)
    bmi = op ~ /^(andn|bextr|blsi|blsmsk|blsr|bzhi|mulx|pdep|pext|rorx|sarx|shlx|shrx|lzcnt)$/
    # AVX-512: its registers (zmm, the upper 16 xmm and ymm, the opmasks), its opmask instructions,
    # and the instructions only its encoding has.
    avx512 = fields[2] ~ /%zmm|%[xy]mm(1[6-9]|2[0-9]|3[01])|%k[0-7]|\{1to/ || op ~ /^k(mov|and|or|xor|not|test|shift|add|unpck)/ ||
             op ~ /^v(pcompress|compress|pexpand|expand|permb|permi2|permt2|pternlog|pmov[bwdq]2m|pmovm2|pbroadcastm|pshldv?|pshrdv?|pmultishiftqb|pconflict|plzcnt|popcnt|dbpsadbw)/
    avx = op ~ /^v/ || fields[2] ~ /%ymm/
    if ((avx512 && here !~ /avx512/) || (bmi && here !~ /bmi/) || (avx && here !~ /avx2/) ||
        (op == "popcnt" && here !~ /popcnt/)) {
      print "instruction " op " in " name
      bad = 1
    }
  }
  END { exit bad }'
