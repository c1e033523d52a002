#!/usr/bin/env python3
"""Runs a command (ctest) and tells the CPU seconds of each process it starts, with what those reaped.

    taskset -c 14 python3 scripts/test-cpu.py --top 30 --out cpu.txt -- taskset -c 12,13 ctest -j 8 ...

Every test CTest runs is a child of it: the children are read from /proc ten times a second, each one's
user and system time with that of its descendants (a test program's peers, clients and tools), as last seen
before it ended (a test's last fraction of a second is missed, and tests shorter than that are not seen). Written: the whole command's
CPU (everything it and its descendants used, from the kernel at its end), then the tests by CPU, dearest
first, with their wall seconds and their command. Run the sampler on a core of its own: it reads /proc and
takes some of a core's time.
"""
import argparse
import os
import subprocess
import sys
import time

TICK = os.sysconf("SC_CLK_TCK")


def children(pid):
    found = []
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children") as f:
                found.extend(int(p) for p in f.read().split())
    except OSError:
        pass
    return found


def cpu_ticks(pid):
    """utime + stime + cutime + cstime, or None once the process is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            text = f.read()
    except OSError:
        return None
    # The name is in parentheses and may hold spaces: the fields follow its last ")".
    fields = text[text.rindex(")") + 2:].split()
    return sum(int(fields[i]) for i in (11, 12, 13, 14))


def tree_ticks(pid):
    """The CPU of the process and of its descendants that live or were waited for: each live one's own time
    and that of the children it waited for (a child's time moves to its parent's when it is waited for, so the
    sum holds as they end). None once the process is gone."""
    total = cpu_ticks(pid)
    if total is None:
        return None
    stack = children(pid)
    while stack:
        child = stack.pop()
        ticks = cpu_ticks(child)
        if ticks is not None:
            total += ticks
            stack.extend(children(child))
    return total


def command_line(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return [part.decode(errors="replace") for part in f.read().split(b"\0") if part]
    except OSError:
        return []


def test_name(argv):
    """The batch's or the case's name where the command tells it, else the command."""
    for part in argv:
        for prefix in ("--vexor_batch_name=", "--gtest_filter="):
            if part.startswith(prefix):
                kind = "report " if "vexor_case_report" in argv[0] else ""
                return kind + part[len(prefix):]
    return " ".join(os.path.basename(argv[0]) if i == 0 else a for i, a in enumerate(argv))[:160]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--top", type=int, default=30)
    parser.add_argument("--interval", type=float, default=0.1)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command")
    start = time.monotonic()
    process = subprocess.Popen(command)
    # pid -> [name, ticks, first seen, last seen]; a pid reused later is a new entry.
    seen = {}
    done = []
    status = None
    while status is None:
        now = time.monotonic()
        # CTest itself may be started through taskset or time: the tests are the children of the deepest
        # single-child chain's end.
        parent = process.pid
        chain = children(parent)
        while len(chain) == 1 and os.path.basename((command_line(chain[0]) or [""])[0]) in ("ctest", "time"):
            parent = chain[0]
            chain = children(parent)
        live = set(chain)
        for pid in live:
            ticks = tree_ticks(pid)
            if ticks is None:
                continue
            entry = seen.get(pid)
            if entry is None:
                seen[pid] = entry = [test_name(command_line(pid)), ticks, now, now]
            entry[1] = max(entry[1], ticks)
            entry[3] = now
        for pid in [p for p in seen if p not in live]:
            done.append(seen.pop(pid))
        time.sleep(args.interval)
        pid, status, usage = os.wait4(process.pid, os.WNOHANG)
        if pid == 0:
            status = None
    wall = time.monotonic() - start
    done.extend(seen.values())
    done.sort(key=lambda entry: -entry[1])
    counted = sum(entry[1] for entry in done) / TICK
    with open(args.out, "w") as out:
        out.write(f"# whole command: {usage.ru_utime:.1f} s user, {usage.ru_stime:.1f} s system, "
                  f"{wall:.1f} s wall; {len(done)} tests seen, {counted:.1f} CPU s counted in them (the rest: "
                  f"CTest itself, tests shorter than a sample, their last fraction of a second)\n")
        out.write("# cpu_s wall_s test\n")
        for name, ticks, first, last in done[: args.top] if args.top > 0 else done:
            out.write(f"{ticks / TICK:8.2f} {last - first:8.1f} {name}\n")
    sys.exit(os.waitstatus_to_exitcode(status))


if __name__ == "__main__":
    main()
