#!/usr/bin/env python3
"""Times wordpick's default build, which chooses each batch's strategy among those of the two
fastest engines the processor runs by what it measures, and the build held to each engine given
(WORDTOOLS_ENGINE), which chooses among that engine's alone, against builds held to each strategy
(WORDTOOLS_STRATEGY) of that engine that takes the row, and optionally against the build of an
earlier commit, on the shapes of the benchmark and its real formats. Prints a Markdown table per
engine: each time over that of the fastest held build of its row, the medians of ratios paired
within rounds that alternate the order, CPU time (user and system) of runs pinned to one
processor; the output goes to /dev/null, or with --pipe to a pipe that `cat` reads on another
processor (--reader-cpu).

  bench/strategies.py [--engines "avx2_deposit avx2"] [--before REV] [--rounds N] [--cpu N]
                      [--pipe] [--reader-cpu N] [--rows "NAME;NAME..."]

The builds go to build-strategies/, the inputs to bench/data/ (made by bench/run.sh's generators,
and rewritten once by cat, so that every build reads the same page-cache layout).
"""
import argparse
import os
import pathlib
import re
import resource
import statistics
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
BUILDS = ROOT / "build-strategies"
DATA = ROOT / "bench" / "data"

# Each input: its generator and the generator's arguments.
INPUTS = {
    "short lines": ("gen_columns", "lines", "2000000"),
    "narrow lines": ("gen_columns", "narrow", "6000000"),
    "30 numeric columns": ("gen_columns", "wide", "500000"),
    "aligned, like ps aux": ("gen_columns", "aligned", "1000000"),
    "access log": ("gen_formats", "access", "1000000"),
    "ps aux": ("gen_formats", "ps", "1000000"),
    "ls -l": ("gen_formats", "ls", "1000000"),
    "syslog": ("gen_formats", "syslog", "1000000"),
    "numeric table": ("gen_formats", "numeric", "1000000"),
    "du": ("gen_formats", "du", "1000000"),
    "short lines, 1 MB": ("gen_columns", "lines", "14000"),
    "short lines, 64 KB": ("gen_columns", "lines", "900"),
    "access log, 1 MB": ("gen_formats", "access", "5600"),
}

# The rows: an input, and the columns asked of it.
ROWS = [
    ("short lines", "3 1"),
    ("short lines", "1 3"),
    ("short lines", "12"),
    ("short lines", "2 5 9"),
    ("short lines", " ".join(map(str, range(1, 21)))),
    ("narrow lines", "2"),
    ("narrow lines", "1"),
    ("narrow lines", "11 2"),
    ("30 numeric columns", "1 15 30"),
    ("aligned, like ps aux", "2 11"),
    ("access log", "1"),
    ("access log", "7"),
    ("access log", "9"),
    ("access log", "1 7 9"),
    ("access log", "9 1"),
    ("ps aux", "1"),
    ("ps aux", "2 11"),
    ("ps aux", "1 11"),
    ("ps aux", " ".join(map(str, range(1, 9)))),
    ("ls -l", "5 9"),
    ("ls -l", "9"),
    ("ls -l", "7"),
    ("syslog", "5"),
    ("syslog", "1 2 3 5"),
    ("syslog", "3 5 6"),
    ("syslog", " ".join(map(str, range(1, 9)))),
    ("numeric table", "10"),
    ("numeric table", "3 7"),
    ("numeric table", "1"),
    ("numeric table", "9"),
    ("du", "2"),
    ("du", "1"),
    ("short lines, 1 MB", "2 5 9"),
    ("short lines, 64 KB", "2 5 9"),
    ("access log, 1 MB", "1 7 9"),
]


def run(command, **kw):
    return subprocess.run(command, check=True, **kw)


def build(folder, *options, source=ROOT, target="wordpick"):
    run(["cmake", "-S", str(source), "-B", str(folder), "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF",
         *options], stdout=subprocess.DEVNULL)
    run(["cmake", "--build", str(folder), "-j4", "--target", target], stdout=subprocess.DEVNULL)
    return folder


def strategy_names(print_engines):
    return run([str(print_engines), "--strategies"], capture_output=True, text=True).stdout.split()


def input_file(generator):
    path = DATA / f"strategies-{generator[1]}-{generator[2]}.txt"
    if not path.exists():
        DATA.mkdir(parents=True, exist_ok=True)
        made = path.with_suffix(".made")
        with open(made, "wb") as out:
            run([str(BUILDS / "tools" / "bench" / generator[0]), *generator[1:]], stdout=out)
        with open(made, "rb") as src, open(path, "wb") as out:  # rewritten by cat: one layout
            run(["cat"], stdin=src, stdout=out)
        made.unlink()
    return path


def takes(print_engines, engine, columns, path):
    """The strategies of `engine` that take some batch of the first 4 MiB of `path`."""
    with open(path, "rb") as src:
        head = src.read(4 << 20)
    out = run([str(print_engines), "--engine", engine, "--strategy", *columns.split()], input=head,
              capture_output=True).stdout.decode()
    found = []
    for line in out.splitlines():
        words = line.split()
        if line.startswith("  ") and words[1] == engine and words[2] not in found:
            found.append(words[2])
    return found


def cpu_time(binary, columns, path, cpu, reader_cpu=None):
    with open(path, "rb") as src:
        if reader_cpu is None:
            out, reader = open(os.devnull, "wb"), None
        else:
            read_end, write_end = os.pipe()
            reader = subprocess.Popen(["taskset", "-c", str(reader_cpu), "cat"], stdin=read_end,
                                      stdout=subprocess.DEVNULL)
            os.close(read_end)
            out = os.fdopen(write_end, "wb")
        with out:
            child = subprocess.Popen(["taskset", "-c", str(cpu), str(binary), *columns.split()], stdin=src,
                                     stdout=out)
        _, status, usage = os.wait4(child.pid, 0)
        if reader:
            reader.wait()
    if status != 0:
        sys.exit(f"{binary} {columns} < {path} failed")
    return usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--engines", default="avx2_deposit avx2")
    parser.add_argument("--before", action="append", default=[],
                        help="a commit to time as well, as a build before (may be given more than once)")
    parser.add_argument("--rounds", type=int, default=11)
    parser.add_argument("--cpu", type=int, default=int(os.environ.get("BENCH_CPU", "0")))
    parser.add_argument("--pipe", action="store_true", help="write into a pipe that cat reads")
    parser.add_argument("--reader-cpu", type=int, default=int(os.environ.get("BENCH_READER_CPU", "1")))
    parser.add_argument("--rows", help="only the rows whose input is named so, separated by semicolons")
    args = parser.parse_args()
    tools = build(BUILDS / "tools", "-DWORDTOOLS_BENCHMARKS=ON", "-DBUILD_TESTING=ON", target="all")
    print_engines = tools / "tests" / "print_engines"
    names = strategy_names(print_engines)
    reader_cpu = args.reader_cpu if args.pipe else None
    default = build(BUILDS / "default") / "wordpick"
    before_sources = {}
    for rev in args.before:
        source = BUILDS / f"before-source-{rev}"
        if not source.exists():
            run(["git", "-C", str(ROOT), "worktree", "add", "--detach", str(source), rev], stdout=subprocess.DEVNULL)
        run(["git", "-C", str(source), "checkout", "-q", "--detach", rev])
        before_sources[rev] = source
    rows = [r for r in ROWS if not args.rows or r[0] in args.rows.split(";")]
    cpu_model = next(l for l in open("/proc/cpuinfo") if l.startswith("model name")).split(":", 1)[1].strip()
    into = f"a pipe read by cat on processor {args.reader_cpu}" if args.pipe else "/dev/null"
    print(f"Processor: {cpu_model}; {args.rounds} rounds, pinned to processor {args.cpu}; CPU time; output to {into}.")
    for engine in args.engines.split():
        cap = [f"-DWORDTOOLS_ENGINE={engine}"]
        chosen = build(BUILDS / f"{engine}-chosen", *cap) / "wordpick"
        befores = {f"before {rev}": build(BUILDS / f"{engine}-before-{rev}", *cap, source=source) / "wordpick"
                   for rev, source in before_sources.items()}
        held = {}
        print(f"\n{engine}: time over the fastest held strategy's (the one in bold: 1.00)\n")
        print("| input | columns | default | chosen | " + "".join(f"{b} | " for b in befores) + " | ".join(names) + " |")
        print("|---|---|---:|---:|" + "---:|" * len(befores) + "---:|" * len(names))
        for name, columns in rows:
            path = input_file(INPUTS[name])
            taking = takes(print_engines, engine, columns, path)
            for strategy in taking:
                if strategy not in held:
                    held[strategy] = build(BUILDS / f"{engine}-{strategy}", *cap, f"-DWORDTOOLS_STRATEGY={strategy}") / "wordpick"
            variants = {"default": default, "chosen": chosen, **befores,
                        **{s: held[s] for s in taking}}
            order = list(variants)
            times = {v: [] for v in order}
            # Small inputs take milliseconds, where a run's start-up and the clock's grain weigh.
            rounds = args.rounds if path.stat().st_size > (4 << 20) else 5 * args.rounds
            for round_ in range(rounds + 1):
                for variant in (order if round_ % 2 == 0 else order[::-1]):
                    t = cpu_time(variants[variant], columns, path, args.cpu, reader_cpu)
                    if round_ > 0:  # the first round warms the page cache and the processor
                        times[variant].append(t)
            # Paired ratios to the held build of least median time, then to whichever held build's
            # paired ratio is least, so that the fastest reads 1.00 by the same measure as the rest.
            pivot = min(taking, key=lambda s: statistics.median(times[s]))
            ratio = {v: statistics.median(a / b for a, b in zip(times[v], times[pivot])) for v in order}
            best = min(taking, key=lambda s: ratio[s])
            ratio = {v: r / ratio[best] for v, r in ratio.items()}
            shown = columns if len(columns) < 12 else f"$(seq 1 {len(columns.split())})"
            cells = []
            for v in ["default", "chosen", *befores] + names:
                if v not in ratio:
                    cells.append("")
                else:
                    cells.append(f"**{ratio[v]:.2f}**" if v == best else f"{ratio[v]:.2f}")
            print(f"| {name} | `{shown}` | " + " | ".join(cells) + " |", flush=True)


if __name__ == "__main__":
    main()
