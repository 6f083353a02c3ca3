#!/bin/sh
# Checks the object code of x86 builds: AVX-512, AVX2 and BMI instructions appear only in the
# functions of the engines compiled for them, and popcnt only where AVX2 is there too. Anything
# else, a copy of an inline function that the linker may keep for every engine above all, must run
# on any x86 processor. (tzcnt is left out: compilers emit its encoding for bsf where the two agree.)
#   check_engine_code.sh OBJDUMP OBJECT...
objdump=$1
shift
"$objdump" -d --no-show-raw-insn -C "$@" | awk '
  /^[0-9a-f]+ <.*>:$/ {
    name = $0
    sub(/^[0-9a-f]+ </, "", name)
    sub(/>:$/, "", name)
    if (name ~ /avx512::/) allowed = "avx512 avx2 bmi"
    else if (name ~ /avx2_bmi::/) allowed = "avx2 bmi"
    else if (name ~ /avx2::|Avx2::/) allowed = "avx2"
    else allowed = ""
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
    avx = op ~ /^v/ || fields[2] ~ /%ymm/ || op == "popcnt"
    if ((avx512 && allowed !~ /avx512/) || (bmi && allowed !~ /bmi/) || (avx && allowed !~ /avx2/)) {
      print "instruction " op " in " name
      bad = 1
    }
  }
  END { exit bad }'
