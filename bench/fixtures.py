#!/usr/bin/env python3
"""The benchmarks' file trees, made like users' drives and the same for the same seed.

Names are what a CAD office keeps: numbered drawings (file00001.dwg, HOUSE-0042.DWG), valid
8.3 names in upper and lower case, mixed case, ten extensions in any case, long names with
spaces, names with several dots, and pairs that differ only in case; about two thirds of
them need an alias on the DOS side. Directory trees are three levels deep.

    fixtures.py [--seed N] flat DIR COUNT [BYTES]   COUNT files in DIR (BYTES each, default 0)
    fixtures.py [--seed N] tree DIR DIRS FILES      DIRS directories, FILES files spread over them
    fixtures.py [--seed N] wide DIR DIRS FILES      DIRS directories in DIR, FILES files in each
    fixtures.py [--seed N] text FILE MB             CR LF text lines of at most 76 characters
    fixtures.py [--seed N] big FILE MB              MB MiB of seeded random bytes
    fixtures.py check                               the generator's own determinism check

A fixture records what it was made from in DIR.fixture beside it and is made again only when
that differs (another seed, size or version of this script).
"""
import os
import random
import shutil
import sys
import tempfile

VERSION = 3
EXTENSIONS = ["dwg", "bak", "dxf", "lsp", "scr", "txt", "pgp", "shx", "sld", "mnu"]
WORDS = ["north", "south", "wing", "floor", "plan", "section", "detail", "roof", "site",
         "survey", "level", "stair", "facade", "elevation", "kitchen", "garage", "annex"]


def _case(rng, text):
    """The text in upper, lower or capitalised case, as users' files come."""
    r = rng.random()
    if r < 0.45:
        return text.upper()
    if r < 0.85:
        return text.lower()
    return text.capitalize()


def file_names(rng, count):
    """`count` distinct host file names in a users' mix."""
    names, seen = [], set()
    shares = [0.30, 0.45, 0.60, 0.70, 0.78, 0.95, 1.0]  # where each kind's share ends
    series = [0] * len(shares)  # each kind of name is numbered on its own, as drawing series are
    while len(names) < count:
        ext = _case(rng, rng.choice(EXTENSIONS))
        r = rng.random()
        kind = next(k for k, end in enumerate(shares) if r < end)
        series[kind] += 1
        n = series[kind]
        if kind == 0:    # numbered drawings, 9-character stems: file00001.dwg
            name = "file%05d.%s" % (n, ext.lower())
        elif kind == 1:  # HOUSE-0042.DWG: 10 characters, upper case
            name = "%s-%04d.%s" % (rng.choice(["HOUSE", "PLAN", "SITE", "DETAIL"]), n, ext.upper())
        elif kind == 2:  # valid 8.3 in upper case: A0000042.BAK
            name = "%s%07d.%s" % (rng.choice("ABCDPRSX"), n, ext.upper())
        elif kind == 3:  # valid 8.3 in lower case: plan0042.lsp
            name = "%s%04d.%s" % (rng.choice(["plan", "sect", "elev", "roof"]), n % 10000, ext.lower())
        elif kind == 4:  # mixed case, and now and then its upper-case twin
            stem = "Site%04d" % (n % 10000)
            name = "%s.%s" % (stem, ext.capitalize())
            twin = (stem + "." + ext).upper()
            if rng.random() < 0.5 and twin not in seen:
                seen.add(twin)
                names.append(twin)
        elif kind == 5:  # long names with spaces
            name = "%s %s %d rev %s - %s %s.%s" % (
                _case(rng, rng.choice(WORDS)), rng.choice(WORDS), n, rng.choice("ABCDEFG"),
                rng.choice(WORDS), rng.choice(WORDS), ext)
        else:            # several dots
            name = "detail.%04d.old.%s" % (n, ext)
        if name not in seen:
            seen.add(name)
            names.append(name)
    return names[:count]


def dir_names(rng, count):
    """`count` distinct directory names: job numbers, long project names, revisions."""
    names, seen, n = [], set(), 0
    while len(names) < count:
        n += 1
        r = rng.random()
        if r < 0.35:
            name = "JOB%04d" % n
        elif r < 0.60:
            name = "Project %d %s %s" % (n, _case(rng, rng.choice(WORDS)), rng.choice(WORDS))
        elif r < 0.80:
            name = "rev_%03d" % n
        else:
            name = "%s.%03d" % (_case(rng, rng.choice(WORDS))[:8], n)
        if name not in seen:
            seen.add(name)
            names.append(name)
    return names


def _touch(path, data):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    if data:
        os.write(fd, data)
    os.close(fd)


def make_flat(path, count, size, seed):
    rng = random.Random(seed)
    os.makedirs(path)
    for name in file_names(rng, count):
        _touch(os.path.join(path, name), rng.randbytes(size) if size else b"")


def fill_names(rng, count):
    """Names of a destination's own files, in the users' mix, interleaved with the names of
    file_names by their order but sharing no DOS name or alias stem with them (a "q" after
    the first character, which no name of that mix has)."""
    return [n[0] + "q" + n[1:] for n in file_names(rng, count)]


def make_fill(path, count, seed):
    rng = random.Random(seed)
    os.makedirs(path)
    for name in fill_names(rng, count):
        _touch(os.path.join(path, name), b"")


def spread(total, parts):
    """`total` split into `parts` shares that differ by one at most."""
    return [total // parts + (1 if i < total % parts else 0) for i in range(parts)] if parts else []


def make_tree(path, dirs, files, seed):
    """Three levels: a, a*a and the rest of `dirs` below the second level; `files` files
    spread evenly over all of them."""
    rng = random.Random(seed)
    a = max(1, round(dirs ** (1 / 3)))
    os.makedirs(path)
    first = [os.path.join(path, d) for d in dir_names(rng, min(a, dirs))]
    second = [os.path.join(p, d) for p in first for d in dir_names(rng, a)][:dirs - len(first)]
    third = [os.path.join(p, d) for p, share in zip(second, spread(dirs - len(first) - len(second), len(second)))
             for d in dir_names(rng, share)]
    all_dirs = first + second + third
    for d in all_dirs:
        os.mkdir(d)
    for d, share in zip(all_dirs, spread(files, len(all_dirs))):
        for name in file_names(rng, share):
            _touch(os.path.join(d, name), b"")


def make_wide(path, dirs, files, seed):
    rng = random.Random(seed)
    os.makedirs(path)
    for d in dir_names(rng, dirs):
        make_flat(os.path.join(path, d), files, 0, rng.getrandbits(32))


def text_line(rng, n):
    """Line n: its number, then words; now and then a highlighted heading. Short enough that
    every line is one row of a viewer, so that pages of the same height start at the same
    lines in every viewer."""
    words = " ".join(rng.choice(WORDS) for _ in range(rng.randint(2, 9)))
    head = "\\^Section %d^ " % n if n % 97 == 0 else ""
    return ("%08d %s%s" % (n, head, words))[:76] + "\r\n"


def make_text(path, mb, seed):
    rng = random.Random(seed)
    limit, size, n = mb * 1000 * 1000, 0, 0
    with open(path, "w", newline="") as f:
        while size < limit:
            n += 1
            line = text_line(rng, n)
            f.write(line)
            size += len(line)


def make_big(path, mb, seed):
    rng = random.Random(seed)
    with open(path, "wb") as f:
        for _ in range(mb):
            f.write(rng.randbytes(1 << 20))


MAKERS = {"flat": (make_flat, 2), "fill": (make_fill, 1), "tree": (make_tree, 2), "wide": (make_wide, 2), "text": (make_text, 1), "big": (make_big, 1)}


def ensure(kind, path, *sizes, seed=1):
    """Makes the fixture at `path` unless the one there was made from the same arguments."""
    maker, needed = MAKERS[kind]
    args = [int(s) for s in sizes]
    if kind == "flat" and len(args) == 1:
        args.append(0)
    if len(args) != needed:
        raise SystemExit("fixtures: %s takes %d sizes" % (kind, needed))
    recipe = "%d %s %s seed=%d\n" % (VERSION, kind, " ".join(map(str, args)), seed)
    stamp = path + ".fixture"
    if os.path.exists(stamp) and open(stamp).read() == recipe and os.path.exists(path):
        return path
    if os.path.exists(stamp):
        os.remove(stamp)
    if os.path.isdir(path):
        shutil.rmtree(path)
    elif os.path.exists(path):
        os.remove(path)
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    maker(path, *args, seed)
    with open(stamp, "w") as f:
        f.write(recipe)
    return path


def listing(path):
    """Every file under `path` with its size, relative and sorted: a fixture's identity."""
    out = []
    for root, dirs, files in os.walk(path):
        for name in dirs + files:
            full = os.path.join(root, name)
            out.append((os.path.relpath(full, path), os.path.getsize(full) if name in files else -1))
    return sorted(out)


def check():
    """The same seed makes the same tree, another seed another one, and the mix holds names
    of every kind."""
    with tempfile.TemporaryDirectory() as work:
        a, b, c = (os.path.join(work, x) for x in "abc")
        ensure("tree", a, 40, 500, seed=7)
        ensure("tree", b, 40, 500, seed=7)
        ensure("tree", c, 40, 500, seed=8)
        la, lb, lc = listing(a), listing(b), listing(c)
        assert la == lb, "the same seed made different trees"
        assert la != lc, "another seed made the same tree"
        assert sum(1 for _, size in la if size < 0) == 40 and len(la) == 540, len(la)
        names = file_names(random.Random(3), 2000)
        assert len(set(names)) == 2000
        exts = {n.rsplit(".", 1)[1].lower() for n in names}
        assert exts == set(EXTENSIONS), exts
        assert any(" " in n for n in names) and any(n.startswith("file0") for n in names)
        assert any(n != n.upper() and n.upper() in names for n in names), "no case twins"
        ensure("flat", os.path.join(work, "f"), 10, 4096, seed=7)
        assert all(s == 4096 for _, s in listing(os.path.join(work, "f")))
    print("fixtures: 1 passed, 0 failed")


def main(argv):
    seed = 1
    if len(argv) > 1 and argv[0] == "--seed":
        seed, argv = int(argv[1]), argv[2:]
    if argv == ["check"]:
        check()
    elif len(argv) >= 3 and argv[0] in MAKERS:
        ensure(argv[0], argv[1], *argv[2:], seed=seed)
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
