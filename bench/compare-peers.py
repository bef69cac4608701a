#!/usr/bin/env python3
"""Vistrella against the players a user would otherwise pick, side by side on this machine.

Measured in interleaved rounds (every program once per round, the median of the rounds is
reported) and printed as ratios Vistrella / peer:

  start    start to the first window, and to the menu (or idle window) drawn
  idle     PSS and CPU of the idle program over --idle-seconds after the menu is drawn
  avi      a local AVI: launch to its first picture, then CPU and PSS while it plays
           for --play-seconds (process and all its children: Vistrella + its engine),
           against MPlayer alone (SMPlayer, VLC, mpv playing only with --peers-play)
  scene    the player scene on a 640x360 FLV against MPlayer on the same file

How the moments are seen from outside (the same way for every program):
  first window  the first viewable window (100x100 or more) carrying the process id
  menu drawn    screen polling (xwd): the moment the window's picture last changed before
                it held still for --settle seconds and was not a single colour
  first picture screen polling: a run of the test picture's magenta pixels in the window
                (the generated media carry a magenta bar)
For Vistrella "launch of a local AVI" is the click on its entry in Local Content to the
first picture (the program is already running); for the peers it is the process start
with the file on its command line. MPlayer alone is run with the very arguments Vistrella
gave its engine in the same round (read from /proc/<engine>/cmdline), without -wid and
with -x/-y set to the size of Vistrella's video surface.

The peers are Debian's smplayer, vlc and mpv (and mplayer, which Vistrella needs anyway).
They are for this benchmark only; the project's set-up does not install them:
    apt-get install -y --no-install-recommends smplayer vlc mpv
A peer that is not installed is skipped, and the output says so. VLC refuses to run as
root: when run as root, VLC is started as the user "nobody".

Vistrella runs from copies of the program folder (default build/dist): a fresh copy and a
fresh home folder for each first start (that launch then goes on to the player scene), one
prepared copy and home for the later starts (that launch is measured idle, then plays the
AVI). Every program is started once, untimed, before the rounds (warm disk caches, the
peers' first-run files made); a peer's "later start" is its start in a round. The screen
polling costs some CPU on the same machine while starts are timed; the CPU and PSS windows
are not polled. Vistrella's
[hosts] point at a small loopback server made here (the version check answers "0", every
other request is 404), so no start waits on the network.

Without a display (no DISPLAY), the script starts its own Xvfb (1280x800x24).
A full pass (5 rounds) takes about 25 minutes; a quick pass:
    bench/compare-peers.py --rounds 1 --idle-seconds 10 --play-seconds 10
Not a test: ctest never runs it.
"""
import argparse
import http.server
import os
import re
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

CLK_TCK = os.sysconf("SC_CLK_TCK")
HERE = os.path.dirname(os.path.abspath(__file__))
ALL_PARTS = ["start", "idle", "avi", "scene"]
ALL_PEERS = ["smplayer", "vlc", "mpv", "mplayer"]


def log(*args):
    print(*args, file=sys.stderr, flush=True)


# --- processes -----------------------------------------------------------------------

def children_of():
    """pid -> list of child pids, for every process now."""
    kids = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        ppid = int(stat[stat.rfind(")") + 2:].split()[1])
        kids.setdefault(ppid, []).append(int(name))
    return kids


def tree(pid):
    kids = children_of()
    result, todo = [], [pid]
    while todo:
        p = todo.pop()
        result.append(p)
        todo.extend(kids.get(p, []))
    return result


def cpu_ticks(pids):
    """utime + stime of each pid that still runs."""
    ticks = {}
    for p in pids:
        try:
            with open(f"/proc/{p}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        fields = stat[stat.rfind(")") + 2:].split()
        ticks[p] = int(fields[11]) + int(fields[12])
    return ticks


def pss_kb(pids):
    total = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
                        break
        except OSError:
            pass
    return total


def measure_load(pid, seconds):
    """CPU (% of one core) and PSS (MB) of pid and its children over seconds. Processes
    that start meanwhile count from their start; PSS is taken at the end."""
    before = cpu_ticks(tree(pid))
    start = time.monotonic()
    time.sleep(seconds)
    pids = tree(pid)
    after = cpu_ticks(pids)
    wall = time.monotonic() - start
    used = sum(t - before.get(p, 0) for p, t in after.items())
    return 100.0 * used / CLK_TCK / wall, pss_kb(pids) / 1024.0


class Launched:
    def __init__(self, argv, env, cwd=None, stdin=subprocess.DEVNULL):
        self.started = time.monotonic()
        self.proc = subprocess.Popen(argv, env=env, cwd=cwd, stdin=stdin,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     start_new_session=True)
        self.pid = self.proc.pid

    def since(self, moment):
        return moment - self.started

    def stop(self):
        if self.proc.poll() is None:
            try:
                os.killpg(self.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(self.pid, signal.SIGKILL)
                self.proc.wait()
        # The engine or helpers may have left the group: end what remains of this run.
        for p in tree(self.pid)[1:]:
            try:
                os.kill(p, signal.SIGKILL)
            except ProcessLookupError:
                pass


# --- the screen ----------------------------------------------------------------------

def x_run(*argv):
    return subprocess.run(argv, capture_output=True, text=True).stdout


def windows_of(pids):
    """Viewable windows carrying one of pids: list of (id, x, y, w, h), largest first."""
    found = []
    for p in pids:
        for wid in x_run("xdotool", "search", "--onlyvisible", "--pid", str(p)).split():
            info = x_run("xwininfo", "-id", wid)
            try:
                x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
                y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
                w = int(re.search(r"Width:\s+(\d+)", info).group(1))
                h = int(re.search(r"Height:\s+(\d+)", info).group(1))
            except AttributeError:
                continue
            if "IsViewable" in info and w >= 100 and h >= 100:
                found.append((wid, x, y, w, h))
    found.sort(key=lambda r: r[3] * r[4], reverse=True)
    return found


def grab(rect):
    """The pixels of rect (x, y, w, h) of the screen (cut at its edges) as rows joined, the
    bytes per pixel and the width of a row in pixels."""
    data = subprocess.run(["xwd", "-root", "-silent"], capture_output=True).stdout
    if len(data) < 100:
        return b"", 4, 0
    header = struct.unpack(">25I", data[:100])
    header_size, ncolors = header[0], header[19]
    width, height, bpp, bpl = header[4], header[5], header[11], header[12]
    # xwd stores 4 or 3 bytes a pixel (blue, green, red first on little-endian servers).
    if bpp not in (24, 32):
        raise SystemExit(f"compare-peers: the display needs 24 or 32 bits per pixel (xwd says {bpp})")
    size = bpp // 8
    pixels = header_size + 12 * ncolors
    x, y, w, h = rect
    x0, y0 = max(0, x), max(0, y)
    x1, y1 = min(width, x + w), min(height, y + h)
    rows = []
    for row in range(y0, y1):
        start = pixels + row * bpl + x0 * size
        rows.append(data[start:start + (x1 - x0) * size])
    return b"".join(rows), size, max(0, x1 - x0)


def has_magenta(grabbed):
    """Whether the picture shows the test media's magenta: a run of sampled pixels with
    red and blue alike and well above green. By hue, not brightness, since the engine's
    picture settings (-brightness) may darken it."""
    picture, size, width = grabbed
    stride = width * size
    for y in range(0, len(picture) // stride if stride else 0, 3):
        row = picture[y * stride:(y + 1) * stride]
        run = 0
        for x in range(0, stride - size + 1, 2 * size):
            b, g, r = row[x], row[x + 1], row[x + 2]
            if r >= g + 16 and b >= g + 16 and 3 * abs(r - b) <= r + b:
                run += 1
                if run >= 8:
                    return True
            else:
                run = 0
    return False


def single_colour(grabbed):
    picture, size, _ = grabbed
    return len(set(picture[i:i + 3] for i in range(0, len(picture), size * 97))) <= 2


def wait_first_window(run, timeout=30.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if run.proc.poll() is not None:
            return None, None
        wins = windows_of(tree(run.pid))
        if wins:
            return time.monotonic(), wins[0]
        time.sleep(0.01)
    return None, None


def wait_settled(pid, settle, timeout=30.0):
    """The moment the largest window's picture last changed before holding still for
    settle seconds (and not being a single colour), and that window."""
    deadline = time.monotonic() + timeout
    last, changed, win, looked = None, None, None, 0.0
    while time.monotonic() < deadline:
        # Asking X for the windows costs more than a grab: every half second is enough.
        if time.monotonic() - looked >= 0.5 or win is None:
            looked = time.monotonic()
            wins = windows_of(tree(pid))
            if wins and (win is None or wins[0][1:] != win[1:]):
                win, last = wins[0], None
        if win:
            now = time.monotonic()
            picture = grab(win[1:])
            if picture != last:
                last, changed = picture, now
            elif now - changed >= settle and not single_colour(picture):
                return changed, win
        time.sleep(0.02)
    return None, win


def wait_magenta(pid, timeout=30.0, rect=None):
    deadline = time.monotonic() + timeout
    area, looked = rect, 0.0
    while time.monotonic() < deadline:
        if rect is None and (area is None or time.monotonic() - looked >= 0.5):
            looked = time.monotonic()
            wins = windows_of(tree(pid))
            area = wins[0][1:] if wins else None
        if area and has_magenta(grab(area)):
            return time.monotonic()
        time.sleep(0.01)
    return None


# --- media and helpers ---------------------------------------------------------------

def make_media(folder, seconds):
    picture = ("testsrc=size=640x360:rate=25:duration={d},"
               "drawbox=x=0:y=0:w=640:h=48:color=0xFF00FF@1:t=fill").format(d=seconds)
    sound = "sine=frequency=440:sample_rate=44100:duration={d}".format(d=seconds)
    files = {}
    for name, video in (("bench.avi", ["-c:v", "mpeg4", "-q:v", "5"]),
                        ("bench.flv", ["-c:v", "flv1", "-q:v", "5"])):
        path = os.path.join(folder, name)
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", picture,
                        "-f", "lavfi", "-i", sound] + video +
                       ["-c:a", "libmp3lame", "-b:a", "96k", path], check=True)
        files[name.split(".")[1]] = path
    return files


class VersionServer(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path.endswith("/version.txt"):
            body = b"0"
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        else:
            self.send_error(404)

    do_POST = do_GET

    def log_message(self, *args):
        pass


def start_server():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), VersionServer)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def start_display():
    if os.environ.get("DISPLAY"):
        return None
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x800x24",
                             "-nolisten", "tcp"], pass_fds=(write,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            raise SystemExit("compare-peers: Xvfb did not start")
        number += chunk
    os.close(read)
    os.environ["DISPLAY"] = ":" + number.decode().strip()
    log(f"running on a virtual display {os.environ['DISPLAY']} (Xvfb 1280x800x24)")
    return xvfb


# --- the programs --------------------------------------------------------------------

class Bench:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.server = start_server()
        self.media = make_media(work, max(args.play_seconds, args.idle_seconds) + 20)
        self.engine_args = None      # Vistrella's engine arguments of the latest AVI run
        self.engine_size = None      # and the size of its video surface
        self.results = {}            # (metric, program) -> [values]
        self.runtime = os.path.join(work, "runtime")
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        self.later_folder = None

    def record(self, metric, program, value):
        if value is not None:
            self.results.setdefault((metric, program), []).append(value)

    def env(self, home):
        env = dict(os.environ)
        env.update(HOME=home, XDG_RUNTIME_DIR=self.runtime,
                   XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"))
        os.makedirs(home, exist_ok=True)
        return env

    # Vistrella ---------------------------------------------------------------------

    def program_folder(self, name):
        folder = os.path.join(self.work, name)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(os.path.join(folder, "data"))
        dist = self.args.program
        shutil.copy2(os.path.join(dist, "vistrella"), folder)
        svg = os.path.join(dist, "data", "vistrella.svg")
        if os.path.exists(svg):
            shutil.copy2(svg, os.path.join(folder, "data"))
        os.symlink(os.path.realpath(os.path.join(dist, "data", "mplayer")),
                   os.path.join(folder, "data", "mplayer"))
        root = f"http://127.0.0.1:{self.server.server_port}"
        with open(os.path.join(folder, "vistrella.ini"), "w") as f:
            f.write(f"[hosts]\nserviceRoot={root}\nMenuRequestUrl={root}/request.php\n"
                    f"DailymotionFeedUrl={root}/dm.rss\nYouTubeFeedUrl={root}/yt.rss\n"
                    f"GubaFeedUrl={root}/guba.rss\n")
        with open(os.path.join(folder, "data", "harddisk.xml"), "w") as f:
            f.write('<?xml version="1.0" encoding="utf-8"?>\n<playlist>\n')
            for title, path in (("bench avi", self.media["avi"]), ("bench flv", self.media["flv"])):
                f.write(f"  <item>\n    <filename>{path}</filename>\n    <picture />\n"
                        f"    <title>{title}</title>\n  </item>\n")
            f.write("</playlist>\n")
        return folder

    def vistrella(self, folder, home):
        return Launched([os.path.join(folder, "vistrella")], self.env(home), cwd=folder)

    def click(self, win, x, y):
        subprocess.run(["xdotool", "mousemove", str(win[1] + x), str(win[2] + y), "click", "1"])

    def open_local_entry(self, run, win, row):
        """From the drawn main menu: Local Content, then the entry of that row (0, 1)."""
        # Places in the 550x390 window of the main menu and the Local Content list.
        self.click(win, 235, 231)
        changed, _ = wait_settled(run.pid, 0.5, timeout=15)
        if changed is None:
            return None
        self.click(win, 250, 110 + 66 * row)
        return time.monotonic()

    def start_to_menu(self, run, metric_prefix, program):
        first, win = wait_first_window(run)
        if first is None:
            log(f"  {program}: no window")
            return None
        drawn, win = wait_settled(run.pid, self.args.settle)
        self.record(metric_prefix + "first window (s)", program, run.since(first))
        if drawn is None:
            log(f"  {program}: the window never settled")
            return None
        self.record(metric_prefix + "menu drawn (s)", program, run.since(drawn))
        return win

    def vistrella_first_start_and_scene(self, parts):
        folder = self.program_folder("first")
        home = os.path.join(self.work, "home-first")
        shutil.rmtree(home, ignore_errors=True)
        run = self.vistrella(folder, home)
        try:
            win = self.start_to_menu(run, "first start: ", "Vistrella")
            if win is None or "scene" not in parts:
                return
            if self.open_local_entry(run, win, 1) is None or wait_magenta(run.pid, rect=win[1:]) is None:
                log("  Vistrella: the FLV did not show in the player scene")
                return
            cpu, pss = measure_load(run.pid, self.args.play_seconds)
            self.record("scene: FLV playing CPU (%)", "Vistrella", cpu)
            self.record("scene: FLV playing PSS (MB)", "Vistrella", pss)
        finally:
            run.stop()

    def vistrella_later_start(self, parts):
        if self.later_folder is None:
            self.later_folder = self.program_folder("later")
        home = os.path.join(self.work, "home-later")
        run = self.vistrella(self.later_folder, home)
        try:
            win = self.start_to_menu(run, "later start: ", "Vistrella")
            if win is None:
                return
            if "idle" in parts:
                cpu, pss = measure_load(run.pid, self.args.idle_seconds)
                self.record("idle CPU (%)", "Vistrella", cpu)
                self.record("idle PSS (MB)", "Vistrella", pss)
            if "avi" not in parts:
                return
            clicked = self.open_local_entry(run, win, 0)
            shown = wait_magenta(run.pid, rect=win[1:]) if clicked else None
            if shown is None:
                log("  Vistrella: the AVI did not show")
                return
            self.record("avi: launch to first picture (s)", "Vistrella", shown - clicked)
            self.capture_engine(run.pid)
            cpu, pss = measure_load(run.pid, self.args.play_seconds)
            self.record("avi: playing CPU (%)", "Vistrella", cpu)
            self.record("avi: playing PSS (MB)", "Vistrella", pss)
        finally:
            run.stop()

    def capture_engine(self, pid):
        for p in tree(pid)[1:]:
            try:
                with open(f"/proc/{p}/cmdline", "rb") as f:
                    argv = [a.decode() for a in f.read().split(b"\0") if a]
            except OSError:
                continue
            if argv and os.path.basename(argv[0]) == "mplayer" and "-wid" in argv:
                wid = argv[argv.index("-wid") + 1]
                info = x_run("xwininfo", "-id", wid)
                size = (re.search(r"Width:\s+(\d+)", info), re.search(r"Height:\s+(\d+)", info))
                if self.engine_args is None:
                    log("  Vistrella's engine arguments: " + " ".join(argv[1:]))
                self.engine_args = argv[1:]
                if all(size):
                    self.engine_size = (size[0].group(1), size[1].group(1))
                return

    # MPlayer alone with the program's engine arguments ------------------------------

    def mplayer_argv(self, media):
        if self.engine_args is None:
            log("  MPlayer: Vistrella's engine arguments unknown; plain -vo x11 -zoom used")
            return ["mplayer", "-vo", "x11", "-zoom", "-x", "544", "-y", "306", media]
        argv, skip = ["mplayer"], False
        for a in self.engine_args:
            if skip:
                skip = False
                continue
            if a == "-wid":
                skip = True
                continue
            if a == "--":
                break
            argv.append(a)
        if self.engine_size:
            argv += ["-x", self.engine_size[0], "-y", self.engine_size[1]]
        return argv + ["--", media]

    def mplayer_play(self, metric, media, launch_metric=None):
        home = os.path.join(self.work, "home-mplayer")
        # -slave reads commands from stdin: keep a pipe open for the whole run.
        run = Launched(self.mplayer_argv(media), self.env(home), stdin=subprocess.PIPE)
        try:
            shown = wait_magenta(run.pid)
            if shown is None:
                log("  MPlayer: no picture")
                return
            if launch_metric:
                self.record(launch_metric, "MPlayer", run.since(shown))
            cpu, pss = measure_load(run.pid, self.args.play_seconds)
            self.record(metric + " CPU (%)", "MPlayer", cpu)
            self.record(metric + " PSS (MB)", "MPlayer", pss)
        finally:
            run.stop()

    # The other peers ---------------------------------------------------------------

    def peer_argv(self, peer, media=None):
        if peer == "smplayer":
            return ["smplayer"] + ([media] if media else [])
        if peer == "vlc":
            argv = ["vlc", "--no-qt-privacy-ask", "--no-metadata-network-access"]
            if os.geteuid() == 0:
                argv = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"] + argv
            return argv + ([media] if media else [])
        if peer == "mpv":
            return ["mpv"] + ([media] if media else ["--idle=yes", "--force-window=yes"])
        raise ValueError(peer)

    def peer_home(self, peer):
        home = os.path.join(self.work, "home-" + peer)
        os.makedirs(home, exist_ok=True)
        if peer == "vlc" and os.geteuid() == 0:
            subprocess.run(["chown", "-R", "nobody:nogroup", home])
        return home

    def peer_idle(self, peer, name, parts):
        run = Launched(self.peer_argv(peer), self.env(self.peer_home(peer)))
        try:
            if self.start_to_menu(run, "later start: ", name) is None or "idle" not in parts:
                return
            cpu, pss = measure_load(run.pid, self.args.idle_seconds)
            self.record("idle CPU (%)", name, cpu)
            self.record("idle PSS (MB)", name, pss)
        finally:
            run.stop()

    def peer_avi(self, peer, name, play):
        run = Launched(self.peer_argv(peer, self.media["avi"]), self.env(self.peer_home(peer)))
        try:
            shown = wait_magenta(run.pid)
            if shown is None:
                log(f"  {name}: no picture")
                return
            self.record("avi: launch to first picture (s)", name, run.since(shown))
            if play:
                cpu, pss = measure_load(run.pid, self.args.play_seconds)
                self.record("avi: playing CPU (%)", name, cpu)
                self.record("avi: playing PSS (MB)", name, pss)
        finally:
            run.stop()

    # Rounds ------------------------------------------------------------------------

    def one_round(self, peers, parts):
        names = {"smplayer": "SMPlayer", "vlc": "VLC", "mpv": "mpv"}
        started = ("start" in parts or "idle" in parts)
        if started or "scene" in parts:
            self.vistrella_first_start_and_scene(parts)
        if started or "avi" in parts:
            self.vistrella_later_start(parts)
        if "mplayer" in peers:
            if "avi" in parts:
                self.mplayer_play("avi: playing", self.media["avi"], "avi: launch to first picture (s)")
            if "scene" in parts:
                self.mplayer_play("scene: FLV playing", self.media["flv"])
        for peer in ("smplayer", "vlc", "mpv"):
            if peer not in peers:
                continue
            if started:
                self.peer_idle(peer, names[peer], parts)
            if "avi" in parts:
                # Playing cost is compared with MPlayer alone; the other peers' playing
                # is measured only on request (it adds half a minute each a round).
                self.peer_avi(peer, names[peer], play=self.args.peers_play)

    def warm_up(self, peers):
        """One untimed start of each program, so that the rounds find warm disk caches and
        the peers' first-run files already made."""
        log("warming up")
        run = self.vistrella(self.program_folder("warm"), os.path.join(self.work, "home-warm"))
        self.start_to_menu(run, "warm: ", "Vistrella")
        run.stop()
        for peer in ("smplayer", "vlc", "mpv"):
            if peer in peers:
                run = Launched(self.peer_argv(peer), self.env(self.peer_home(peer)))
                self.start_to_menu(run, "warm: ", peer)
                run.stop()
        self.results = {}


def report(bench, rounds):
    metrics = []
    for metric, _ in bench.results:
        if metric not in metrics:
            metrics.append(metric)
    order = ["Vistrella", "MPlayer", "SMPlayer", "VLC", "mpv"]
    print(f"\nMedians of {rounds} interleaved round(s); ratio = Vistrella / that program.\n")
    for metric in metrics:
        print(metric)
        own = bench.results.get((metric, "Vistrella"))
        own_median = statistics.median(own) if own else None
        for name in order:
            values = bench.results.get((metric, name))
            if not values:
                continue
            median = statistics.median(values)
            shown = " ".join(f"{v:.3f}" for v in values)
            ratio = ""
            if name != "Vistrella" and own_median is not None:
                ratio = f"  ratio {own_median / median:6.2f}x" if median > 0 else "  ratio    n/a (0)"
            print(f"  {name:10} median {median:9.3f}{ratio}   [{shown}]")
    first = bench.results.get(("first start: menu drawn (s)", "Vistrella"))
    later = bench.results.get(("later start: menu drawn (s)", "Vistrella"))
    if first and later:
        print(f"\nVistrella first start / later start, menu drawn: "
              f"{statistics.median(first) / statistics.median(later):.2f}x")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", default=os.path.join(HERE, "..", "build", "dist"),
                        help="the program folder to copy Vistrella from (default build/dist)")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--parts", default=",".join(ALL_PARTS),
                        help="comma-separated subset of " + ",".join(ALL_PARTS))
    parser.add_argument("--peers", default=",".join(ALL_PEERS),
                        help="comma-separated subset of " + ",".join(ALL_PEERS))
    parser.add_argument("--idle-seconds", type=float, default=30)
    parser.add_argument("--play-seconds", type=float, default=30)
    parser.add_argument("--peers-play", action="store_true",
                        help="also measure CPU and PSS while SMPlayer, VLC and mpv play the AVI")
    parser.add_argument("--settle", type=float, default=1.5,
                        help="how long a window's picture must hold still to count as drawn")
    args = parser.parse_args()
    args.program = os.path.abspath(args.program)
    parts = [p for p in args.parts.split(",") if p]
    unknown = set(parts) - set(ALL_PARTS)
    if unknown:
        parser.error("unknown parts: " + ",".join(sorted(unknown)))
    if not os.access(os.path.join(args.program, "vistrella"), os.X_OK):
        parser.error(f"no program in {args.program} (build the target vistrella first)")
    for tool in ("ffmpeg", "xdotool", "xwininfo", "xwd", "mplayer"):
        if not shutil.which(tool):
            raise SystemExit(f"compare-peers: {tool} is needed")
    peers = []
    for peer in [p for p in args.peers.split(",") if p]:
        if peer not in ALL_PEERS:
            parser.error("unknown peer " + peer)
        if shutil.which(peer):
            peers.append(peer)
        else:
            print(f"skipped: {peer} is not installed")

    xvfb = start_display()
    work = tempfile.mkdtemp(prefix="compare-peers-")
    os.chmod(work, 0o755)  # VLC, run as another user when root, reads the media here
    try:
        bench = Bench(args, work)
        print(f"program: {args.program}; parts: {','.join(parts)}; peers: {','.join(peers) or '-'}; "
              f"rounds: {args.rounds}; idle {args.idle_seconds:g} s, play {args.play_seconds:g} s; "
              f"{os.cpu_count()} CPUs; load average at start {os.getloadavg()[0]:.2f}", flush=True)
        bench.warm_up(peers)
        for number in range(1, args.rounds + 1):
            log(f"round {number} of {args.rounds} (load average {os.getloadavg()[0]:.2f})")
            bench.one_round(peers, parts)
        if bench.engine_args:
            print("Vistrella's engine arguments (MPlayer alone runs with these, without -wid):")
            print("  " + " ".join(bench.engine_args))
        report(bench, args.rounds)
        print(f"load average at the end: {' '.join(f'{v:.2f}' for v in os.getloadavg())}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
        if xvfb:
            xvfb.terminate()
            xvfb.wait()


if __name__ == "__main__":
    main()
