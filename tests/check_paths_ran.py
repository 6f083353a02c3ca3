#!/usr/bin/env python3
"""Shows, from clang's source-based coverage, how often each line strategy of wordpick wrote on
each engine, and fails where a strategy that a build has for an engine this processor runs never
did: a path that prints the right bytes on a slower twin would otherwise go untested unseen.

Each strategy's loop has one line marked `// path: ...` in wordpick/kernels/ (on the line, or alone
on the line before it): a compacted block written, a line written a block at a time, a line tried
by a per-line strategy. The count of that line in every instantiation of the loop is summed by
engine (the namespace, wordpick::ENGINE::) and strategy, found by naming alone, so that a new
strategy needs nothing here: compaction's loop by the type it takes its kept starts from
(KeptCompacted, KeptNumbered, ...: `Kept` and the strategy's name), a loop of its own by its name
(`pick_` and the strategy's name), the per-line loop by its Strategy argument (the type, whose
name is the strategy's in camel case). A Kept type whose call has marked branches of its own
shows each as a row of its own, named by the strategy and the mark's words.

  check_paths_ran.py --source DIR --engines "avx512 avx2 ..." --print-engines PATH
                     [--llvm-cov llvm-cov] LABEL=PROFDATA:BINARY[:must] ...

The strategies' names come from the program (print_engines --strategies), not from its source.

A run marked `must` fails the check where a strategy the binary holds for a native engine ran
zero times; the others are only shown.
"""
import argparse
import json
import pathlib
import re
import subprocess
import sys

KEPT_IN = re.compile(r"::Kept(\w+?)<")
KEPT_CALL = re.compile(r"::Kept(\w+?)<[^<>]*>::operator\(\)")
OWN_LOOP = re.compile(r"::pick_(\w+?)<")
PER_LINE = re.compile(r"pick_lines_before<wordpick::\w+::Isa, wordpick::\w+::(\w+), ")
ENGINE = re.compile(r"(?:^|[ (])wordpick::(\w+)::")
CODE_REGION = 0


def snake(name):
    return re.sub(r"(?<!^)([A-Z])", r"_\1", name).lower()


def marked_lines(source):
    """The marked lines of each kernel file: {file name: [(line number, the mark's words)]}."""
    marks = {}
    for path in sorted((source / "wordpick" / "kernels").glob("*.h")):
        lines = path.read_text().splitlines()
        for number, text in enumerate(lines, 1):
            if "// path:" in text:
                alone = text.strip().startswith("// path:")
                words = text.split("// path:", 1)[1].strip()
                marks.setdefault(path.name, []).append((number + 1 if alone else number, words))
    return marks


def strategy_names(print_engines):
    listed = subprocess.run([print_engines, "--strategies"], check=True, capture_output=True, text=True).stdout
    return set(listed.split())


def strategy_of(name, strategies):
    """The strategy whose loop `name` is, or None."""
    if "pick_lines_compacted<" in name:
        found = KEPT_IN.search(name)
        return snake(found.group(1)) if found and snake(found.group(1)) in strategies else None
    found = OWN_LOOP.search(name)
    if found and found.group(1) in strategies:
        return found.group(1)
    found = PER_LINE.search(name)
    return snake(found.group(1)) if found else None


def kept_branches_of(name, strategies):
    """The strategy of the Kept type whose call `name` is: its marked branches are rows of their own."""
    found = KEPT_CALL.search(name)
    return snake(found.group(1)) if found and snake(found.group(1)) in strategies else None


def demangle(names):
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True, check=True)
    return out.stdout.splitlines()


def counts(llvm_cov, profdata, binary, marks, strategies):
    """{(engine, strategy): times its marked line ran} for every instantiation in `binary`."""
    exported = subprocess.run(
        [llvm_cov, "export", "-format=text", "-skip-expansions", "-instr-profile=" + profdata, binary,
         "-ignore-filename-regex=(/usr/|googletest|/tests/|/fuzz/)"],
        capture_output=True, text=True, check=True)
    functions = json.loads(exported.stdout)["data"][0]["functions"]
    names = demangle([f["name"] for f in functions])
    found = {}
    for function, name in zip(functions, names):
        strategy = strategy_of(name, strategies)
        branches_of = kept_branches_of(name, strategies)
        engine = ENGINE.search(name)
        if (strategy is None and branches_of is None) or engine is None:
            continue
        if strategy is not None:
            found.setdefault((engine.group(1), strategy), 0)  # a loop whose mark is lost shows as 0
        for file_id, filename in enumerate(function["filenames"]):
            for line, words in marks.get(pathlib.Path(filename).name, []):
                key = (engine.group(1), strategy if strategy is not None else f"{branches_of}, {words}")
                inner = None
                for region in function["regions"]:
                    start_line, start_col, end_line, end_col, count, region_file, _, kind = region
                    if region_file != file_id or kind != CODE_REGION:
                        continue
                    if not (start_line <= line <= end_line):
                        continue
                    extent = (end_line - start_line, end_col - start_col)
                    if inner is None or extent < inner[0]:
                        inner = (extent, count)
                if inner is not None:
                    found[key] = found.get(key, 0) + inner[1]
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True, type=pathlib.Path)
    parser.add_argument("--engines", required=True, help="the engines this processor runs")
    parser.add_argument("--print-engines", required=True, help="tests/print_engines of a build")
    parser.add_argument("--llvm-cov", default="llvm-cov")
    parser.add_argument("runs", nargs="+", help="LABEL=PROFDATA:BINARY[:must]")
    args = parser.parse_args()
    marks = marked_lines(args.source)
    strategies = strategy_names(args.print_engines)
    native = args.engines.split()
    failed = []
    for run in args.runs:
        label, rest = run.split("=", 1)
        parts = rest.split(":")
        must = parts[-1] == "must"
        found = counts(args.llvm_cov, parts[0], parts[1], marks, strategies)
        engines = [e for e in native if any(key[0] == e for key in found)]
        rows = sorted({key[1] for key in found})
        print(f"{label}: times each strategy's loop wrote, by engine (- where the binary has no such loop)")
        print("| strategy | " + " | ".join(engines) + " |")
        print("|---|" + "---|" * len(engines))
        for strategy in rows:
            cells = []
            for engine in engines:
                count = found.get((engine, strategy))
                cells.append("-" if count is None else str(count))
                if must and count == 0:
                    failed.append(f"{label}: {strategy} never ran on {engine}")
            print(f"| {strategy} | " + " | ".join(cells) + " |")
        if must and not engines:
            failed.append(f"{label}: no strategy of a native engine is in {parts[1]}")
        print()
    for line in failed:
        print(line)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
