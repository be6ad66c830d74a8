#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# A large folder's change as a user sees it: from a double-click on the folder in a file
# browser's folder view to the moment the folder's file rows are drawn on screen, set against
# a bare readdir scan of the same folder taken in the same run, right before each click (the
# median of three).
#
# It starts a private desktop session of its own (Xvfb, a session bus, the accessibility bus
# and openbox, as `scripts/bench --desktop` does, with Qt's accessibility on) and drives, run
# by run in turn, each program restarted so that every run is a first visit:
#   ambrel    this tree's program (or each path given with --ambrel, to alternate two builds),
#             started in a parent folder holding `big` (the N files) and `small` (10 files);
#             `big` is double-clicked in its folder list and its file list is watched;
#   qt        bench/qt_model_browser, Qt's file system model in one list view;
#   pcmanfm   pcmanfm-qt in its detailed list view (the Debian package, installed by hand for
#             the measurement only).
# The double-click goes through XTest (press and release twice, a few ms apart). Rows drawn
# is when a small screen region where the new rows appear, polled with XGetImage from just
# before the click, first shows what it then keeps: the region is unchanged and the program
# idle for --stable seconds. The region is away from the pointer and from Ambrel's clock.
# Each run prints: drawn (ms from the second release to the region first showing what it
# keeps), first (ms to its first change: Qt's model shows rows unsorted before it sorts them),
# the bare scan (ms), drawn over scan, resident memory (the program's VmRSS after the rows are
# drawn above its VmRSS before the click, in bytes per entry) and the mean time between polls
# (the resolution); then the medians.
#
#   /usr/bin/python3 bench/desktop_listing.py --files 100000 --runs 5
#   /usr/bin/python3 bench/desktop_listing.py --files 1000000 --runs 5 --programs ambrel \
#       --ambrel build/default/bin/ambrel --ambrel /other/tree/build/default/bin/ambrel
#   /usr/bin/python3 bench/desktop_listing.py --files 20000 --runs 1 --shots /tmp/shots
# (--shots keeps screenshots of each program's first run, the region and the click marked.)
# Needs python3-xlib, xvfb, openbox, dbus-daemon, at-spi2-core and a C compiler (for the bare
# scan); ImageMagick's import and convert for --shots; pcmanfm-qt for `pcmanfm`.
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from Xlib import X, display
from Xlib.ext import xtest

ROOT = Path(__file__).resolve().parent.parent

INSTRUMENTS = ["Piano", "Kick", "Snare", "Bass", "Pad", "Choir", "Brass", "Harp", "Tom"]
BEYOND = ["Flûte", "Glöckchen", "Cymbale_été", "Тарелка", "太鼓"]
NOTES = ["C4", "D#3", "F2", "A3", "G5"]


def make_library(folder, count):
    """Empty files named like a sample library's (bench::makeLibrary's names)."""
    for i in range(count):
        stem = BEYOND[i // 10 % 5] if i % 10 == 9 else INSTRUMENTS[i % 9]
        name = f"{stem}_{NOTES[i // 9 % 5]}_v{i % 4 + 1}_{i}" + (".wav" if i % 3 else ".txt")
        os.close(os.open(os.path.join(folder, name), os.O_CREAT | os.O_WRONLY | os.O_CLOEXEC, 0o644))


def make_takes(folder, count):
    for i in range(count):
        name = f"take{i}" + (".wav" if i % 3 else ".txt")
        os.close(os.open(os.path.join(folder, name), os.O_CREAT | os.O_WRONLY | os.O_CLOEXEC, 0o644))


BARE_SCAN_C = r"""
#include <dirent.h>
#include <stdio.h>
#include <time.h>
int main(int argc, char** argv)
{
    struct timespec a, b;
    clock_gettime(CLOCK_MONOTONIC, &a);
    DIR* d = opendir(argv[1]);
    if (!d)
        return 1;
    long count = 0;
    struct dirent* e;
    while ((e = readdir(d)))
        count += e->d_type == DT_REG;
    closedir(d);
    clock_gettime(CLOCK_MONOTONIC, &b);
    printf("%ld %.9f\n", count, (b.tv_sec - a.tv_sec) + (b.tv_nsec - a.tv_nsec) / 1e9);
    return 0;
}
"""


def build_bare_scan(work):
    exe = work / "bare_scan"
    cc = shutil.which("cc") or shutil.which("gcc")
    if not cc:
        sys.exit("desktop_listing: needs a C compiler (cc) for the bare scan")
    subprocess.run([cc, "-O2", "-x", "c", "-", "-o", str(exe)], input=BARE_SCAN_C, text=True, check=True)
    return exe


def bare_scan(exe, folder):
    count, seconds = subprocess.run([str(exe), folder], capture_output=True, text=True, check=True).stdout.split()
    return int(count), float(seconds)


class Session:
    """A private X server, session bus, accessibility bus and window manager."""

    def __init__(self, work):
        self.work = work
        self.procs = []
        self.env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "SESSION_MANAGER", "XDG_SESSION_TYPE"):
            self.env.pop(name, None)

    def start(self):
        r, w = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(w), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                    "xvfb.log", pass_fds=(w,))
        os.close(w)
        with os.fdopen(r) as f:
            number = f.readline().strip()
        if not number:
            sys.exit("desktop_listing: Xvfb did not start (see xvfb.log)")
        self.env["DISPLAY"] = ":" + number
        bus = self.work / "bus"
        self._spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + str(bus)],
                    "dbus.log")
        for _ in range(200):
            if bus.exists():
                break
            time.sleep(0.025)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + str(bus)
        self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], "atspi.log")
        self._spawn(["openbox"], "openbox.log")
        self.env.update(QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
                        XDG_RUNTIME_DIR=str(self.work / "runtime"))
        (self.work / "runtime").mkdir(mode=0o700, exist_ok=True)
        time.sleep(1)
        return display.Display(self.env["DISPLAY"])

    def _spawn(self, argv, log, pass_fds=()):
        with open(self.work / log, "wb") as out:
            self.procs.append(subprocess.Popen(argv, stdout=out, stderr=subprocess.STDOUT, env=self.env,
                                               pass_fds=pass_fds, start_new_session=True))

    def stop(self):
        for p in reversed(self.procs):
            p.terminate()
        for p in reversed(self.procs):
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()


# Where each program's rows are, relative to its window's top left corner (the client window,
# not the window manager's frame), at the fonts and styles Debian's Qt picks under Xvfb:
#   click(parent) is the point on `big`'s row;
#   region is (x, y, width, height) of the rows watched, clear of the pointer and of the clock.
class Ambrel:
    name = "ambrel"

    def __init__(self, exe):
        self.exe = exe
        self.name = "ambrel" if exe == default_ambrel() else "ambrel:" + exe

    def argv(self, parent):
        return [self.exe]

    def click(self, parent):
        # The folder list starts with the root and one row per folder down to the start
        # folder, then the start folder's subfolders: `big` is the first of them. Its rows
        # are 18 pixels from y 124 (menu bar 20, list at 104, frame 1).
        depth = len(Path(parent).parts) - 1
        return 90, 124 + 18 * (depth + 1) + 9

    # The file list's first six rows (its inner box starts at x 321, y 124), short of its
    # scroll bar.
    region = (324, 126, 240, 104)


class QtBrowser:
    name = "qt"

    def __init__(self, exe):
        self.exe = exe

    def argv(self, parent):
        return [self.exe, parent]

    def click(self, parent):
        return 60, 10  # `big`, the first row

    # Rows three to eight: the parent folder has two rows, and the pointer rests on the first.
    region = (4, 50, 300, 100)


class PcmanFm:
    name = "pcmanfm"

    SETTINGS = """[Behavior]
SingleClick=false
[FolderView]
Mode=detailed
ShowHidden=false
SortOrder=ascending
SortColumn=name
SortFolderFirst=true
[Window]
FixedWidth=800
FixedHeight=600
RememberWindowSize=false
AlwaysShowTabs=false
ShowMenuBar=true
SidePaneMode=0
[Thumbnail]
ShowThumbnails=false
"""

    def __init__(self, exe):
        self.exe = exe

    def argv(self, parent):
        return [self.exe, parent]

    def prepare(self, config):
        folder = config / "pcmanfm-qt" / "default"
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "settings.conf").write_text(self.SETTINGS)

    def click(self, parent):
        return 170, 90  # `big`, the first row of the detailed list (rows of 17 pixels from 82)

    # Rows four to nine, over the name and type columns.
    region = (180, 150, 300, 100)


def default_ambrel():
    return str(ROOT / "build" / "default" / "bin" / "ambrel")


def client_window(d, pid, timeout=30):
    """The top-level window of process `pid`, once mapped: (window, x, y) on the screen."""
    root = d.screen().root
    clients = d.intern_atom("_NET_CLIENT_LIST")
    wm_pid = d.intern_atom("_NET_WM_PID")
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        prop = root.get_full_property(clients, X.AnyPropertyType)
        for wid in prop.value if prop else []:
            w = d.create_resource_object("window", wid)
            try:
                p = w.get_full_property(wm_pid, X.AnyPropertyType)
                if p and p.value[0] == pid and w.get_attributes().map_state == X.IsViewable:
                    t = w.translate_coords(root, 0, 0)
                    return w, -t.x, -t.y
            except Exception:
                pass
        time.sleep(0.05)
    return None


def grab(root, box):
    x, y, w, h = box
    return root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def rss_bytes(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    return 0


def wait_settled(root, box, pid, stable, timeout, changed_from=None):
    """Polls `box` until it and the process have been still for `stable` seconds (after a change
    from `changed_from` when given). Returns the frames seen, [(time, pixels)], first included,
    and the mean time between polls; None past `timeout` seconds."""
    frames = [(time.monotonic(), grab(root, box))]
    polls = 1
    last_change = frames[0][0]
    cpu = [(last_change, cpu_seconds(pid))]
    deadline = last_change + timeout
    while True:
        now = time.monotonic()
        pixels = grab(root, box)
        polls += 1
        if pixels != frames[-1][1]:
            frames.append((now, pixels))
            last_change = now
        if now - cpu[-1][0] >= 0.1:
            cpu.append((now, cpu_seconds(pid)))
        since = [c for t, c in cpu if now - t <= stable]
        idle = len(since) > 1 and since[-1] - since[0] < 0.05 * stable
        moved = changed_from is None or any(p != changed_from for _, p in frames)
        if moved and idle and now - last_change >= stable and now - cpu[0][0] >= stable:
            return frames, (now - frames[0][0]) / polls
        if now > deadline:
            return None
        time.sleep(0.001)


def double_click(d, x, y):
    root = d.screen().root
    xtest.fake_input(d, X.MotionNotify, x=x, y=y, root=root)
    d.sync()
    time.sleep(0.2)
    for press in range(2):
        xtest.fake_input(d, X.ButtonPress, 1)
        d.sync()
        time.sleep(0.005)
        xtest.fake_input(d, X.ButtonRelease, 1)
        d.sync()
        if press == 0:
            time.sleep(0.03)
    return time.monotonic()


def screenshot(env, path, box=None, point=None):
    if not shutil.which("import"):
        return
    subprocess.run(["import", "-window", "root", str(path)], env=env, check=False)
    draw = []
    if box:
        x, y, w, h = box
        draw += ["-fill", "none", "-stroke", "magenta", "-draw", f"rectangle {x - 1},{y - 1} {x + w},{y + h}"]
    if point:
        x, y = point
        draw += ["-fill", "none", "-stroke", "orange", "-draw", f"circle {x},{y} {x + 4},{y}"]
    if draw and shutil.which("convert"):
        subprocess.run(["convert", str(path)] + draw + [str(path)], check=False)


def one_run(d, session, program, parent, big, files, scan_exe, args, shots):
    config = Path(tempfile.mkdtemp(prefix="config-", dir=session.work))
    if hasattr(program, "prepare"):
        program.prepare(config)
    env = dict(session.env, HOME=str(config), XDG_CONFIG_HOME=str(config), XDG_CACHE_HOME=str(config / "cache"),
               XDG_DATA_HOME=str(config / "data"))
    with open(session.work / f"{program.name.replace('/', '_')}.log", "ab") as log:
        proc = subprocess.Popen(program.argv(parent), cwd=parent, env=env, stdout=log, stderr=subprocess.STDOUT,
                                start_new_session=True)
    try:
        found = client_window(d, proc.pid)
        if not found:
            return None, "no window"
        _, wx, wy = found
        root = d.screen().root
        cx, cy = program.click(parent)
        click = (wx + cx, wy + cy)
        rx, ry, rw, rh = program.region
        box = (wx + rx, wy + ry, rw, rh)
        # The start folder is shown and the program idle before anything is timed.
        if wait_settled(root, box, proc.pid, 1.0, 60) is None:
            return None, "did not settle at start"
        if shots:
            screenshot(session.env, shots / f"{program.name.replace('/', '_')}-before.png", box, click)
        before_rss = rss_bytes(proc.pid)
        bare_scan(scan_exe, big)  # the same warm cache for the scan as for the program
        # One scan can stray by a sixth either way: the median of three is the run's floor.
        scans = [bare_scan(scan_exe, big) for _ in range(3)]
        count = scans[0][0]
        scan = statistics.median(seconds for _, seconds in scans)
        if count != files:
            return None, f"bare scan counted {count}"
        before = grab(root, box)
        t0 = double_click(d, *click)
        settled = wait_settled(root, box, proc.pid, args.stable, args.timeout, changed_from=before)
        if settled is None:
            return None, "rows not drawn in time"
        frames, poll = settled
        final = frames[-1][1]
        if final == before:
            return None, "region came back to its first look"
        drawn = next(t for t, p in frames if p == final) - t0
        first = next(t for t, p in frames if p != before) - t0
        rss = rss_bytes(proc.pid) - before_rss
        if shots:
            screenshot(session.env, shots / f"{program.name.replace('/', '_')}-after.png", box, click)
        return dict(drawn=drawn, first=first, scan=scan, rss=rss / files, poll=poll), None
    finally:
        if proc.poll() is None:
            os.kill(proc.pid, signal.SIGTERM)
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        shutil.rmtree(config, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description="Times a double-click on a large folder to its rows drawn.")
    ap.add_argument("--files", type=int, default=100_000, help="entries in `big` (default 100000)")
    ap.add_argument("--runs", type=int, default=5, help="runs per program (default 5)")
    ap.add_argument("--programs", default="ambrel,qt,pcmanfm", help="which, in turn (default all three)")
    ap.add_argument("--ambrel", action="append", help="Ambrel executable; give it twice to alternate two builds")
    ap.add_argument("--qt", default=str(ROOT / "build" / "default" / "bench" / "qt_model_browser"))
    ap.add_argument("--pcmanfm", default="pcmanfm-qt")
    ap.add_argument("--folder", default="/dev/shm", help="where the folders are made (default /dev/shm, a tmpfs)")
    ap.add_argument("--stable", type=float, default=2.0, help="seconds still that end a wait (default 2)")
    ap.add_argument("--timeout", type=float, default=1200.0, help="seconds before a run is given up (default 1200)")
    ap.add_argument("--shots", type=Path, help="folder for screenshots of each program's first run")
    args = ap.parse_args()

    programs = []
    for name in args.programs.split(","):
        if name == "ambrel":
            programs += [Ambrel(os.path.abspath(p)) for p in (args.ambrel or [default_ambrel()])]
        elif name == "qt":
            programs.append(QtBrowser(args.qt))
        elif name == "pcmanfm":
            programs.append(PcmanFm(shutil.which(args.pcmanfm) or args.pcmanfm))
        else:
            sys.exit(f"desktop_listing: unknown program {name}")
    for p in programs:
        if not (os.access(p.exe, os.X_OK)):
            sys.exit(f"desktop_listing: {p.exe} is not there (build it, or install pcmanfm-qt)")
    if args.shots:
        args.shots.mkdir(parents=True, exist_ok=True)

    work = Path(tempfile.mkdtemp(prefix="desktop-listing-"))
    parent = tempfile.mkdtemp(prefix="ambrel-listing-", dir=args.folder)
    session = Session(work)
    try:
        big = os.path.join(parent, "big")
        os.mkdir(big)
        os.mkdir(os.path.join(parent, "small"))
        make_library(big, args.files)
        make_takes(os.path.join(parent, "small"), 10)
        scan_exe = build_bare_scan(work)
        d = session.start()
        print(f"Double-click to rows drawn, {args.files} entries in {big}; {args.runs} runs each", flush=True)
        print(f"  {'program':<24} {'run':>3} {'drawn ms':>10} {'first ms':>10} {'scan ms':>9} {'ratio':>8}"
              f" {'RSS B/entry':>12} {'poll ms':>8}", flush=True)
        results = {p.name: [] for p in programs}
        for run in range(args.runs):
            for p in programs:
                r, why = one_run(d, session, p, parent, big, args.files, scan_exe, args,
                                 args.shots if run == 0 else None)
                if r is None:
                    print(f"  {p.name:<24} {run + 1:>3}  failed: {why}", flush=True)
                    continue
                results[p.name].append(r)
                print(f"  {p.name:<24} {run + 1:>3} {r['drawn'] * 1e3:>10.1f} {r['first'] * 1e3:>10.1f}"
                      f" {r['scan'] * 1e3:>9.2f} {r['drawn'] / r['scan']:>8.2f} {r['rss']:>12.1f}"
                      f" {r['poll'] * 1e3:>8.2f}", flush=True)
        print("Medians (the run column counts the runs that finished)", flush=True)
        for p in programs:
            rs = results[p.name]
            if not rs:
                print(f"  {p.name:<24} no run finished")
                continue
            med = {k: statistics.median(r[k] for r in rs) for k in ("drawn", "first", "scan", "rss", "poll")}
            ratio = statistics.median(r["drawn"] / r["scan"] for r in rs)
            print(f"  {p.name:<24} {len(rs):>3} {med['drawn'] * 1e3:>10.1f} {med['first'] * 1e3:>10.1f}"
                  f" {med['scan'] * 1e3:>9.2f} {ratio:>8.2f} {med['rss']:>12.1f} {med['poll'] * 1e3:>8.2f}", flush=True)
    finally:
        session.stop()
        shutil.rmtree(parent, ignore_errors=True)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
