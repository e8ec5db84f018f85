#!/usr/bin/env python3
"""Every comparison of the suite with its peers, interleaved, printed as one table.

    compare.py BUILD_DIR [GROUP...]     (bench/run builds and installs first; call that)

Groups: listing startup ops search esc downs viewer filecopy (default: all). Each round runs
our program and the peer back to back (the order swapped every other round), each as a fresh
process measured by bench_time: wall time, CPU time of all its threads (user + system, from
wait4), peak resident memory, bytes to the terminal. The table gives the medians.

Settings (environment): BENCH_DIR (scratch directory for the fixtures, kept between runs;
default /tmp/calvo-bench), BENCH_SEED (1), BENCH_ROUNDS (7; three times that for the runs
of a few ms in a pseudo terminal; BENCH_SLOW_ROUNDS, 5, for the 1 GiB copy, the bytes per
Down and 1000 PgDn), BENCH_LIST_N (50000), BENCH_LIST_MORE ("100000 300000": the larger listings),
BENCH_SMALL_N (1000), BENCH_DEST_SIZES ("10000 30000 100000": the destinations that hold
files of their own), BENCH_SEARCHES ("2000/20000 20000/200000 60000/600000": directories /
files of the searched trees), BENCH_TEXT_MB (100), BENCH_COPY_MB (1024), BENCH_DOWNS (20),
BENCH_PAGES (1000).
"""
import hashlib
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
from collections import namedtuple

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import fixtures  # noqa: E402


def setting(name, default):
    return int(os.environ.get(name, default))


BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build"))
GROUPS = sys.argv[2:]
WORK = os.path.abspath(os.environ.get("BENCH_DIR", "/tmp/calvo-bench"))
SEED = setting("BENCH_SEED", 1)
ROUNDS = setting("BENCH_ROUNDS", 7)
SLOW_ROUNDS = setting("BENCH_SLOW_ROUNDS", 5)
QUICK_ROUNDS = 3 * ROUNDS  # runs of a few ms in a pseudo terminal: see the note on the table
LIST_N = setting("BENCH_LIST_N", 50000)
SMALL_N = setting("BENCH_SMALL_N", 1000)
DEST_SIZES = [int(n) for n in os.environ.get("BENCH_DEST_SIZES", "10000 30000 100000").split()]
LIST_MORE = [int(n) for n in os.environ.get("BENCH_LIST_MORE", "100000 300000").split()]
SEARCHES = [tuple(int(x) for x in t.split("/"))
            for t in os.environ.get("BENCH_SEARCHES", "2000/20000 20000/200000 60000/600000").split()]
TEXT_MB = setting("BENCH_TEXT_MB", 100)
COPY_MB = setting("BENCH_COPY_MB", 1024)
DOWNS = setting("BENCH_DOWNS", 20)
PAGES = setting("BENCH_PAGES", 1000)

BENCH_TIME = os.path.join(BUILD, "bench", "harness", "bench_time")
LISTING = os.path.join(BUILD, "bench", "listing", "listing_bench")
FILECOPY = os.path.join(BUILD, "bench", "filecopy", "filecopy_bench")
SKIMMO = os.path.join(BUILD, "dist", "SKIMMO.EXE")
PROG = os.path.join(WORK, "prog")            # drive D: of the browser runs
HOME_DIR = os.path.join(PROG, "CALVO")       # the browser's program directory
SNAPS = os.path.join(WORK, "snaps")
BROWSER = os.path.join(HOME_DIR, "CALVORIN.EXE")
MAX_FILES = 1000                             # the browser's file list limit (its box at start)
DOS_NAME = re.compile(r"[A-Z0-9_~!#$%&'()@^`{}-]{1,8}(\.[A-Z0-9_~!#$%&'()@^`{}-]{1,3})?")
VIEW_ROWS = 23                               # Skimmo's text rows on the 80x25 screen

Sample = namedtuple("Sample", "wall cpu rss bytes")  # ms, ms, KiB, bytes


def base_env():
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("CALVO_", "NNN_", "LESS", "MC_")) and k != "NO_COLOR"}
    env.update(TERM="xterm-256color", HOME=os.path.join(WORK, "home"), LESSHISTFILE="-")
    env.setdefault("LANG", "C.UTF-8")
    return env


def measure(command, steps=None, env=None, cwd=None):
    """One fresh run under bench_time; steps make it a pseudo-terminal run."""
    args = [BENCH_TIME] + (["--pty", "80", "25"] + steps if steps is not None else []) + ["--"] + command
    done = subprocess.run(args, env=env or base_env(), cwd=cwd, capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit("bench: %s failed:\n%s" % (" ".join(command[:3]), done.stderr[-2000:]))
    wall, cpu, rss, nbytes, code = (int(x) for x in done.stdout.split())
    if steps is None and code != 0:
        raise SystemExit("bench: %s ended with %d:\n%s" % (" ".join(command[:3]), code, done.stderr[-2000:]))
    return Sample(wall / 1000, cpu / 1000, rss, nbytes)


def drives(c):
    env = base_env()
    env["CALVO_DRIVES"] = "C=%s;D=%s" % (c, PROG)
    return env


def start_at(dos_dir):
    """The browser's next start: in dos_dir (CVDfault.Cfg), its first entry highlighted."""
    with open(os.path.join(HOME_DIR, "CVDfault.Cfg"), "w", newline="") as f:
        f.write("C:\r\n%s\r\n*.*\r\n1\r\n1\r\n1\r\n" % dos_dir)


def browser_pty(c, dos_dir, files, after_start=()):
    """The browser in a pseudo terminal, timed to its first full frame; the box of the file
    list limit (shown when the directory holds that many files) is answered with Enter, and
    the time to the box and from the Enter to the filled panes are added."""
    start_at(dos_dir)
    steps = (["see=Max # of Files", r"type=\r"] if files >= MAX_FILES else []) + ["see=Drawing Browser"]
    return measure([BROWSER], steps + list(after_start), env=drives(c), cwd=HOME_DIR)


def browser_headless(c, dos_dir, keys):
    start_at(dos_dir)
    with open(os.path.join(WORK, "keys"), "w") as f:
        f.write(keys)
    env = drives(c)
    env.update(CALVO_SCREEN="headless", CALVO_KEYS=os.path.join(WORK, "keys"), CALVO_SNAPSHOTS=SNAPS)
    return measure([BROWSER], env=env, cwd=HOME_DIR)


def nnn_pty(directory, files, after_start=()):
    return measure(["nnn", directory], ["see=1/%d " % files] + list(after_start), cwd=directory)


def idle_keys(*keys):
    """A key script in which each key waits until the one before it was handled."""
    return "<idle>".join(keys)


class Figure:
    """One row of the table: ours and the peer, run `rounds` times interleaved."""

    def __init__(self, name, ours, peer, peer_name, target, rounds=None, prepare=None,
                 check=None, value="time", per=1, cpu=True, cleanup=None):
        self.name, self.ours, self.peer, self.peer_name = name, ours, peer, peer_name
        self.target, self.rounds = target, rounds or ROUNDS
        self.prepare = prepare or (lambda side: None)
        self.check = check or (lambda side: None)
        self.cleanup = cleanup or (lambda: None)
        self.value, self.per = value, per
        self.cpu = cpu and value == "time"  # CPU is of the whole run: shown where that is the figure
        self.samples = {"ours": [], "peer": []}

    def run(self):
        for r in range(self.rounds):
            for side in (("ours", "peer") if r % 2 == 0 else ("peer", "ours")):
                self.prepare(side)
                self.samples[side].append((self.ours if side == "ours" else self.peer)())
                self.check(side)
        self.cleanup()
        print("  %-58s done" % self.name, file=sys.stderr, flush=True)

    def median(self, side, field):
        return statistics.median(getattr(s, field) for s in self.samples[side])


class Derived(Figure):
    """A row made from the samples of another figure (the peak memory of its runs)."""

    def __init__(self, name, source, peer_name, target, value):
        super().__init__(name, None, None, peer_name, target, value=value)
        self.samples, self.rounds = source.samples, source.rounds

    def run(self):
        pass


# --- the fixtures -----------------------------------------------------------------------------

def path(*parts):
    return os.path.join(WORK, *parts)


def make_program_dir():
    os.makedirs(HOME_DIR, exist_ok=True)
    os.makedirs(SNAPS, exist_ok=True)
    os.makedirs(path("home"), exist_ok=True)
    shutil.copy2(os.path.join(BUILD, "dist", "CALVORIN.EXE"), BROWSER)
    with open(os.path.join(HOME_DIR, "CALVO.CFG"), "wb") as f:  # AutoCAD in C:\ACAD, defaults
        f.write(bytes([7]) + b"C:\\ACAD" + bytes(72) + bytes([1, 0, 1, 1]))


def fixture(kind, where, *sizes):
    print("  fixture %s %s %s" % (kind, where, " ".join(map(str, sizes))), file=sys.stderr, flush=True)
    return fixtures.ensure(kind, where, *sizes, seed=SEED)


# --- the comparisons --------------------------------------------------------------------------

def listing_figures():
    def listing(n):
        big = fixture("flat", path("listing", "BIG" if n == LIST_N else "BIG%dK" % (n // 1000)), n)
        env = drives(path("listing"))
        # FindFirst with every attribute also finds . and ..
        ours = lambda: measure([LISTING, "C:\\%s\\*.*" % os.path.basename(big), str(n + 2)], env=env)
        find = lambda: measure(["find", big, "-maxdepth", "1", "-printf", "%s %T@ %m\n"])
        return big, ours, find
    big, ours, find = listing(LIST_N)

    def forget_record(side):
        try:
            os.removexattr(big, "user.calvo.attrs")
        except OSError:
            pass
    figures = [Figure("listing %d entries, fresh process, first listing" % LIST_N, ours, find,
                      "find -maxdepth 1 -printf", "<= 1.2 x, wall and CPU"),
               # What the very first program to list the directory meets: every file's attribute
               # read on its own (the search leaves the record for the next one).
               Figure("the same, the directory without its attribute record", ours, find,
                      "find -maxdepth 1 -printf", "-", prepare=forget_record)]
    for n in LIST_MORE:
        _, ours, find = listing(n)
        figures.append(Figure("listing %d entries, fresh process, first listing" % n, ours, find,
                              "find -maxdepth 1 -printf", "CPU <= 1.1 x"))
    return figures


def startup_figures():
    big = fixture("flat", path("listing", "BIG"), LIST_N)
    small = fixture("flat", path("small", "DWG"), SMALL_N)
    large = Figure("browser start-up, %d-entry directory" % LIST_N,
                   lambda: browser_pty(path("listing"), "C:\\BIG\\", LIST_N),
                   lambda: nnn_pty(big, LIST_N), "nnn", "<= 1 x")
    little = Figure("browser start-up, %d-file directory" % SMALL_N,
                    lambda: browser_pty(path("small"), "C:\\DWG\\", SMALL_N),
                    lambda: nnn_pty(small, SMALL_N), "nnn", "<= 1.1 x", rounds=QUICK_ROUNDS)
    rss = Derived("peak RSS, browser after start-up (%d files)" % SMALL_N, little, "nnn",
                  "< 3100 KiB", "rss")
    return [large, little, rss]


def ops_figures():
    # As many files as the browser's list holds: all of them are tagged, and the key scripts
    # answer the limit's box.
    template = fixture("flat", path("ops", "TEMPLATE"), MAX_FILES, 4096)
    originals = {n: file_digest(os.path.join(template, n)) for n in os.listdir(template)}
    box = ["<Enter>"]  # the file list limit's box at the start, on SRC's files
    tag_all = ["<Space>"]
    leave = ["<Esc>", "<Esc>"]  # the exit window, then leave
    # The destination is chosen with Up; one of MAX_FILES files or more shows the box too.
    copy_move = lambda key, held: idle_keys(*box, *tag_all, "<Alt-C>", key, "<Up>",
                                            *(box if held >= MAX_FILES else []), "<Alt-C>", "N",
                                            "<Enter>", "<Enter>", *leave)
    delete = idle_keys(*box, *tag_all, "<Enter>", "<Del>", "Y", "N", "<Esc>", *leave)
    what = "%d tagged 4 KiB files" % MAX_FILES
    figures = []
    for held in [0] + DEST_SIZES:
        # Drive C: holds SRC and DST; DST is empty or holds `held` files of its own, which the
        # rounds leave in place (prepare takes the copies away again).
        c = path("ops", "c" if not held else "c%d" % held)
        src, dst = os.path.join(c, "SRC"), os.path.join(c, "DST")
        if held:
            fixture("fill", dst, held)
        own = sorted(fixtures.fill_names(random.Random(SEED), held))

        def fresh(side, src=src, dst=dst, own=set(own)):  # SRC with the files, DST its own alone
            shutil.rmtree(src, ignore_errors=True)
            os.makedirs(dst, exist_ok=True)
            for n in os.listdir(dst):
                if n not in own:
                    os.remove(os.path.join(dst, n))
            subprocess.run(["cp", "-a", template, src], check=True)

        def expect(copied, moved_or_deleted, src=src, dst=dst, own=set(own)):
            def check(side):
                names = os.listdir(dst)
                made = [n for n in names if n not in own]
                if len(names) - len(made) != len(own):
                    raise SystemExit("bench: %s lost files of DST's own" % side)
                if copied:
                    check_copies(side, dst, made, originals)
                elif made:
                    raise SystemExit("bench: %s left %d files in DST" % (side, len(made)))
                left = os.listdir(src) if os.path.isdir(src) else []
                if moved_or_deleted and left:
                    raise SystemExit("bench: %s left %d files in SRC" % (side, len(left)))
                if not moved_or_deleted and sorted(left) != sorted(originals):
                    raise SystemExit("bench: %s changed SRC" % side)
            return check

        into = "" if not held else " into a directory of %d files" % held
        names = lambda src=src: sorted(os.path.join(src, n) for n in os.listdir(src))
        run = lambda keys, c=c: lambda: browser_headless(c, "C:\\SRC\\", keys)
        figures += [
            Figure("copy " + what + into, run(copy_move("C", held)),
                   lambda src=src, dst=dst: measure(["cp", "-r", src + "/.", dst]), "cp -r", "<= 1.5 x",
                   prepare=fresh, check=expect(True, False)),
            Figure("move " + what + into, run(copy_move("M", held)),
                   lambda dst=dst, names=names: measure(["mv", "-t", dst] + names()), "mv", "<= 1.5 x",
                   prepare=fresh, check=expect(True, True))]
        if not held:
            figures.append(Figure("delete " + what, run(delete),
                                  lambda src=src: measure(["rm", "-rf", src]), "rm -rf", "<= 1.5 x",
                                  prepare=fresh, check=expect(False, True)))
    return figures


def file_digest(p):
    with open(p, "rb") as f:
        return hashlib.sha1(f.read()).hexdigest()


def check_copies(side, dst, made, originals):
    """Every original arrived once with its contents, under its host name (or, where that is
    no DOS name, under the DOS name the layer gave it)."""
    by_digest = {d: n for n, d in originals.items()}
    arrived = {}
    for n in made:
        source = by_digest.get(file_digest(os.path.join(dst, n)))
        if source is None or source in arrived:
            raise SystemExit("bench: %s made %s, which is no original's copy" % (side, n))
        if n != source and (side == "peer" or not DOS_NAME.fullmatch(n)):
            raise SystemExit("bench: %s named the copy of %s %s" % (side, source, n))
        arrived[source] = n
    if len(arrived) != len(originals):
        raise SystemExit("bench: %s copied %d of %d files" % (side, len(arrived), len(originals)))


def search_figures():
    done = os.path.join(SNAPS, "done.snap")

    def prepare(side):
        if os.path.exists(done):
            os.remove(done)

    def check(side):
        if side == "ours" and (not os.path.exists(done) or
                               " No *.ZZZ Files" not in open(done, encoding="utf-8").read()):
            raise SystemExit("bench: the file search did not end on the whole tree")
    keys = idle_keys("<Alt-F>", ".<Del>ZZZ<Enter>", "<snap done><Esc>", "<Esc>")
    figures = []
    for dirs, files in SEARCHES:
        tree = fixture("tree", path("search", "TREE" if (dirs, files) == (20000, 200000) else
                                    "TREE%d_%d" % (dirs, files)), dirs, files)
        figures.append(Figure("Alt-F search, %d dirs / %d files, no match" % (dirs, files),
                              lambda tree=tree: browser_headless(tree, "C:\\", keys),
                              lambda tree=tree: measure(["find", tree, "-iname", "*.zzz"]), "find -iname",
                              "<= 1.2 x, wall and CPU", prepare=prepare, check=check))
    return figures


def esc_figures():
    small = fixture("flat", path("small", "DWG"), SMALL_N)
    ours = lambda: browser_pty(path("small"), "C:\\DWG\\", SMALL_N,
                               ["mark", r"type=\e", "see=Exit Window", r"type=\e", "exit"])
    mc = lambda: measure(["mc", "-u", small, small], ["see=Quit", "mark", r"type=\e[21~", "exit"], cwd=small)
    return [Figure("Esc, Esc to leave the browser (first Esc to exit)", ours, mc, "mc F10", "< 60 ms",
                   rounds=QUICK_ROUNDS, cpu=False)]


def downs_figures():
    small = fixture("flat", path("small", "DWG"), SMALL_N)
    keys = ["mark"] + [r"type=\e[B", "reply=30"] * DOWNS
    ours = lambda: browser_pty(path("small"), "C:\\DWG\\", SMALL_N, [r"type=\r", "quiet=100"] + keys)
    nnn = lambda: nnn_pty(small, SMALL_N, ["quiet=100"] + keys)
    return [Figure("bytes to the terminal per Down, file pane (%d keys)" % DOWNS, ours, nnn, "nnn",
                   "<= 110 B", rounds=SLOW_ROUNDS, value="bytes", per=DOWNS)]


def viewer_figures():
    text = fixture("text", path("text", "BIG.TXT"), TEXT_MB)
    where = os.path.dirname(text)
    env = base_env()
    env["CALVO_DRIVES"] = "C=" + where
    first_page = "see=%08d" % VIEW_ROWS
    skimmo = lambda args, steps: measure([SKIMMO, "BIG.TXT"] + args, steps, env=env, cwd=where)
    less = lambda args, steps: measure(["less"] + args + [text], steps, cwd=where)
    opened = Figure("Skimmo start-up, %d MB text file" % TEXT_MB,
                    lambda: skimmo([], [first_page]), lambda: less([], [first_page]), "less", "-",
                    rounds=QUICK_ROUNDS)
    rss = Derived("peak RSS, Skimmo on that file", opened, "less", "<= less", "rss")
    # Page PAGES' last line; less starts with its first line at the top.
    last_line = "see=%08d" % (PAGES * VIEW_ROWS)
    skip = Figure('Skimmo "/P %d" (to that page)' % PAGES,
                  lambda: skimmo(["/P", str(PAGES)], [last_line]),
                  lambda: less(["+%d" % ((PAGES - 1) * VIEW_ROWS + 1)], [last_line]),
                  "less +LINE", "<= 1 x", rounds=QUICK_ROUNDS)
    # PgDn after PgDn, each when the page before it is shown; less scrolls by Skimmo's page.
    # After PAGES keys Skimmo says that its last page number is reached; less shows the
    # line (a screen of 24 lines below the top line 1 + PAGES * 23) that only then appears.
    pgdn = lambda key: ["mark"] + ["type=" + key, "reply=3"] * PAGES
    paging = Figure("Skimmo %d x PgDn" % PAGES,
                    lambda: skimmo([], [first_page] + pgdn(r"\e[6~") + ["see=Maximum Page Number Reached"]),
                    lambda: less(["-z%d" % VIEW_ROWS], [first_page] + pgdn(" ") +
                                 ["see=%08d" % (PAGES * VIEW_ROWS + 24)]),
                    "less -z23, Space", "<= 1 x", rounds=SLOW_ROUNDS)
    return [opened, rss, skip, paging]


def filecopy_figures():
    big = fixture("big", path("copy", "BIG.BIN"), COPY_MB)
    where = os.path.dirname(big)
    env = base_env()
    env.update(CALVO_DRIVES="C=" + where, CALVO_SCREEN="headless", CALVO_KEYS="/dev/null",
               CALVO_SNAPSHOTS=SNAPS)
    copies = [os.path.join(where, n) for n in ("FC.BIN", "CP.BIN")]

    def clear(side=None):
        for p in copies:
            if os.path.exists(p):
                os.remove(p)

    def old_files(side):
        # A small file of the same name, which the copy replaces (FileCopy writes beside it
        # and renames the copy into place).
        clear()
        for p in copies:
            with open(p, "w") as f:
                f.write("old contents\n")

    def check(side):
        made = copies[0 if side == "ours" else 1]
        if os.path.getsize(made) != os.path.getsize(big):
            raise SystemExit("bench: the %s copy has the wrong size" % side)
    subprocess.run(["cat", big], stdout=subprocess.DEVNULL, check=True)  # into the page cache
    return [Figure("FileCopy of a %d MiB file%s" % (COPY_MB, onto),
                   lambda: measure([FILECOPY, "C:\\BIG.BIN", "C:\\FC.BIN"], env=env, cwd=where),
                   lambda: measure(["cp", big, copies[1]]), "cp", "<= 1.11 x (>= 0.9 x cp's rate)",
                   rounds=SLOW_ROUNDS, prepare=prepare, check=check, cleanup=clear)
            for onto, prepare in (("", clear), (" onto an existing file", old_files))]


ALL = {"listing": listing_figures, "startup": startup_figures, "ops": ops_figures,
       "search": search_figures, "esc": esc_figures, "downs": downs_figures,
       "viewer": viewer_figures, "filecopy": filecopy_figures}


# --- the table --------------------------------------------------------------------------------

def shown(figure, side):
    if figure.value == "rss":
        return "%d KiB" % figure.median(side, "rss")
    if figure.value == "bytes":
        return "%.1f B" % (figure.median(side, "bytes") / figure.per)
    return "%.1f ms" % figure.median(side, "wall")


def ratio(a, b):
    return "%.2f" % (a / b) if b else "-"


def table(figures):
    head = ["figure", "ours", "peer", "ratio", "ours CPU", "peer CPU", "CPU ratio", "N", "target"]
    rows = []
    for f in figures:
        field = {"rss": "rss", "bytes": "bytes"}.get(f.value, "wall")
        row = [f.name, shown(f, "ours"), "%s %s" % (f.peer_name, shown(f, "peer")),
               ratio(f.median("ours", field), f.median("peer", field))]
        if f.cpu:
            oc, pc = f.median("ours", "cpu"), f.median("peer", "cpu")
            row += ["%.1f ms" % oc, "%.1f ms" % pc, ratio(oc, pc)]
        else:
            row += ["-", "-", "-"]
        rows.append(row + [str(f.rounds), f.target])
    widths = [max(len(r[i]) for r in rows + [head]) for i in range(len(head))]
    line = lambda r: "| " + " | ".join(c.ljust(w) for c, w in zip(r, widths)) + " |"
    print(line(head))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))


NOTE = """
Medians of N interleaved rounds, each run a fresh process; ratio = ours / peer. CPU = user +
system time of the whole run and all its threads (wait4). A pseudo terminal's output reaches
its reader through a kernel worker, which on a virtual machine costs from 1 to about 9 ms per
frame waited for, on both sides alike: runs of a few ms have 3 x the rounds, and their CPU
column is the steadier figure. Seed %d, fixtures in %s.
"""


def main():
    unknown = [g for g in GROUPS if g not in ALL]
    if unknown:
        raise SystemExit("bench: unknown group %s; groups: %s" % (" ".join(unknown), " ".join(ALL)))
    os.makedirs(WORK, exist_ok=True)
    make_program_dir()
    figures = []
    for name in GROUPS or list(ALL):
        print("%s:" % name, file=sys.stderr, flush=True)
        made = ALL[name]()
        for f in made:
            f.run()
        figures += made
    print(NOTE % (SEED, WORK))
    table(figures)


if __name__ == "__main__":
    main()
