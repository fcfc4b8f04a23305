#!/usr/bin/env python3
"""Plays the built game on a private X server with real key and mouse events."""

import argparse
import ctypes
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

TITLE = "Тилвекс"
OUTER_SIZE = (264, 302)
SCREEN = (800, 600)
CELL = 64
BOARD = 4 * CELL
# Cell i shows tile i + 1; 0 stands for the empty cell.
SOLVED = tuple(range(1, 16)) + (0,)
# Generous: the machine running the suite may be busy with builds.
PATIENCE = 30.0
# A case gives up by itself before CTest's timeout kills it without a clean-up.
CASE_LIMIT = 100
# The unprivileged player of a system-wide install, when the suite runs as root.
NOBODY = 65534
# Longer than any path the kernel will name for a program.
PATH_MAX = 4096


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, probe, timeout=PATIENCE, interval=0.05):
    """Polls probe until it returns something truthy; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


def die_with_parent():
    # Children must not outlive a driver killed by the CTest timeout.
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def on_signal(signum, _frame):
    if signum == signal.SIGALRM:
        raise Failure(f"the case took longer than {CASE_LIMIT} s")
    raise Failure(f"stopped by signal {signum}")


class Session:
    """A private display with the game copied alone into a fresh folder.

    deep: the game lies in a folder whose path is longer than PATH_MAX and
    starts from there as ./tilvex. system_wide: the game lies in a folder its
    player cannot write (root's, played by nobody, when run as root).
    xdg_config: XDG_CONFIG_HOME is set; HOME is always a fresh folder.
    """

    def __init__(self, program, window_manager=False, settings=None, deep=False,
                 system_wide=False, xdg_config=False):
        self.program = program
        self.window_manager = window_manager
        self.settings = settings
        self.deep = deep
        self.system_wide = system_wide
        self.xdg_config = xdg_config
        self.deep_fd = None
        self.processes = []
        self.folder = None
        self.display = None
        self.workdir = None
        self.game = None
        self.window = None
        self.board_origin = None
        self.cell_pictures = None
        self.solved_pixels = None

    # --- lifetime -------------------------------------------------------

    def __enter__(self):
        try:
            self.folder = tempfile.mkdtemp(prefix="tilvex-e2e-")
            os.mkdir(self.home)
            if self.deep:
                self.make_deep_folder()
            elif self.system_wide:
                self.make_system_wide()
            else:
                shutil.copy2(self.program, self.game_path)
            if self.settings is not None:
                with open(self.settings_path, "wb") as file:
                    file.write(self.settings)
            # The game starts elsewhere, so a file written to the working
            # folder instead of beside the program is noticed.
            self.workdir = os.path.join(self.folder, "elsewhere")
            os.mkdir(self.workdir)
            self.start_display()
            if self.window_manager:
                self.start_window_manager()
            self.start_game()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *_exc):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.processes.clear()
        if self.deep_fd is not None:
            os.close(self.deep_fd)
            self.deep_fd = None
        if self.folder and self.system_wide:
            # Writable again, or its files could not be removed.
            games = os.path.dirname(self.game_path)
            if os.path.isdir(games):
                os.chmod(games, 0o755)
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)
            self.folder = None
        return False

    @property
    def game_path(self):
        if self.system_wide:
            return os.path.join(self.folder, "games", "tilvex")
        return os.path.join(self.folder, "tilvex")

    @property
    def home(self):
        return os.path.join(self.folder, "home")

    @property
    def config_home(self):
        if self.xdg_config:
            return os.path.join(self.folder, "config")
        return os.path.join(self.home, ".config")

    @property
    def settings_path(self):
        if self.deep or self.system_wide:
            return os.path.join(self.config_home, "tilvex", "Tilvex.ini")
        return os.path.join(self.folder, "Tilvex.ini")

    def make_deep_folder(self):
        """Folders nested by relative steps, which no absolute path could reach."""
        previous = os.getcwd()
        os.chdir(self.folder)
        try:
            length = len(self.folder)
            while length <= PATH_MAX:
                name = "d" * 200
                os.mkdir(name)
                os.chdir(name)
                length += 1 + len(name)
            shutil.copy2(self.program, "tilvex")
            self.deep_fd = os.open(".", os.O_RDONLY | os.O_DIRECTORY)
        finally:
            os.chdir(previous)

    def make_system_wide(self):
        """The game in a folder of its own that its player may read but not write."""
        games = os.path.dirname(self.game_path)
        os.mkdir(games)
        shutil.copy2(self.program, self.game_path)
        if os.geteuid() == 0:
            os.chmod(self.folder, 0o755)
            os.chmod(games, 0o755)
            os.chown(self.home, NOBODY, NOBODY)
        else:
            os.chmod(games, 0o555)

    def listdir(self, where):
        """Entries of a folder; "deep" for the deep one."""
        return sorted(os.listdir(self.deep_fd if where == "deep" else where))

    def spawn(self, argv, cwd=None, log=None, pass_fds=(), stdout=None, user=None):
        out = open(os.path.join(self.folder, log), "wb") if log else stdout or subprocess.DEVNULL
        as_user = {"user": user, "group": user, "extra_groups": []} if user is not None else {}
        process = subprocess.Popen(argv, env=self.env(), cwd=cwd or self.folder,
                                   stdin=subprocess.DEVNULL, stdout=out,
                                   stderr=subprocess.STDOUT, pass_fds=pass_fds,
                                   preexec_fn=die_with_parent, **as_user)
        if log:
            out.close()
        self.processes.append(process)
        return process

    def env(self):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("QT_", "XDG_", "WAYLAND_"))}
        runtime = os.path.join(self.folder, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env.update({"XDG_RUNTIME_DIR": runtime, "LC_ALL": "C.UTF-8",
                    "QT_QPA_PLATFORM": "xcb", "HOME": self.home})
        if self.xdg_config:
            env["XDG_CONFIG_HOME"] = self.config_home
        if self.display:
            env["DISPLAY"] = self.display
        return env

    def start_display(self):
        read_end, write_end = os.pipe()
        try:
            self.spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                        f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp", "-noreset"],
                       log="xvfb.log", pass_fds=(write_end,))
        finally:
            os.close(write_end)
        with os.fdopen(read_end, "rb") as pipe:
            ready, _, _ = select.select([pipe], [], [], PATIENCE)
            check(ready, "Xvfb did not report its display")
            number = pipe.readline().strip()
        check(number.isdigit(), f"Xvfb failed to start: {self.log('xvfb.log')}")
        self.display = ":" + number.decode()

    def start_window_manager(self):
        self.spawn(["openbox", "--sm-disable"], log="openbox.log")
        wait_for("the window manager",
                 lambda: "window id" in self.x(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]))

    def start_game(self):
        if self.deep:
            # Only a relative path reaches it: start it from its own folder.
            previous = os.getcwd()
            os.fchdir(self.deep_fd)
            try:
                self.game = self.spawn(["./tilvex"], cwd=".", log="tilvex.log")
            finally:
                os.chdir(previous)
        else:
            player = NOBODY if self.system_wide and os.geteuid() == 0 else None
            self.game = self.spawn([self.game_path], cwd=self.workdir, log="tilvex.log",
                                   user=player)
        # The game's only window at start; its caption is for the cases to judge.
        self.window = wait_for("the main window", lambda: self.find_window())
        self.focus(self.window)
        # Every tile is the same panel, so the solved board's cells are the
        # key to reading any later board.
        self.board_origin = wait_for("the solved board", self.locate_board)
        picture = self.screenshot()
        self.cell_pictures = {self.cell_picture(picture, i): SOLVED[i] for i in range(16)}
        self.solved_pixels = self.board_pixels(picture)
        check(len(self.cell_pictures) == 16, "two cells of the solved board look alike")

    def log(self, name):
        try:
            with open(os.path.join(self.folder, name), "rb") as file:
                return file.read().decode(errors="replace").strip()
        except OSError:
            return ""

    # --- the X server ---------------------------------------------------

    def x(self, argv):
        """Output of an X tool, empty when it fails (xdotool finding nothing, say)."""
        done = subprocess.run(argv, env=self.env(), capture_output=True, timeout=PATIENCE)
        return done.stdout.decode(errors="replace") if done.returncode == 0 else ""

    def find_window(self, name=None):
        """The game's visible top-level window captioned name (any if None), or None."""
        if self.game.poll() is not None:
            raise Failure(f"the game ended with status {self.game.returncode}: "
                          f"{self.log('tilvex.log')}")
        found = self.x(["xdotool", "search", "--onlyvisible", "--pid", str(self.game.pid)])
        for window in found.split():
            if name is None or self.title(window) == name:
                return window
        return None

    def wait_window(self, name):
        return wait_for(f'the window "{name}"', lambda: self.find_window(name))

    def wait_gone(self, window):
        visible = lambda: window in self.x(["xdotool", "search", "--onlyvisible",
                                             "--pid", str(self.game.pid)]).split()
        wait_for(f'the window "{self.title(window)}" to close', lambda: not visible())

    def title(self, window):
        out = self.x(["xprop", "-id", str(window), "-notype", "_NET_WM_NAME"])
        match = re.search(r'= "(.*)"$', out.strip())
        return match.group(1) if match else None

    def geometry(self, window):
        """Absolute left, top, width and height of window's client area."""
        out = self.x(["xwininfo", "-id", str(window)])
        fields = {}
        for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            match = re.search(rf"{key}:\s+(-?\d+)", out)
            check(match, f"xwininfo did not report {key}: {out!r}")
            fields[key] = int(match.group(1))
        return tuple(fields.values())

    def frame_extents(self, window):
        out = self.x(["xprop", "-id", str(window), "-notype", "_NET_FRAME_EXTENTS"])
        match = re.search(r"= (\d+), (\d+), (\d+), (\d+)", out)
        return tuple(int(g) for g in match.groups()) if match else None

    def outer_geometry(self, window):
        """Left, top, width and height of window with its frame, if it has one."""
        x, y, width, height = self.geometry(window)
        if not self.window_manager:
            return x, y, width, height
        extents = self.frame_extents(window)
        check(extents, "the window manager set no _NET_FRAME_EXTENTS")
        left, right, top, bottom = extents
        return x - left, y - top, width + left + right, height + top + bottom

    def outer_size(self, window):
        return self.outer_geometry(window)[2:]

    def focus(self, window):
        verb = "windowactivate" if self.window_manager else "windowfocus"
        self.x(["xdotool", verb, "--sync", str(window)])

    def key(self, *keys):
        self.x(["xdotool", "key", "--delay", "30", *keys])

    def type_text(self, text):
        self.x(["xdotool", "type", "--delay", "30", text])

    def click_cell(self, index):
        left, top, _, _ = self.geometry(self.window)
        x = left + self.board_origin[0] + (index % 4) * CELL + CELL // 2
        y = top + self.board_origin[1] + (index // 4) * CELL + CELL // 2
        self.x(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"])

    # --- the board on screen --------------------------------------------

    def screenshot(self):
        """The screen as packed RGB rows, with the main window's client origin on it."""
        origin = self.geometry(self.window)[:2]
        raw = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"],
                             env=self.env(), capture_output=True, timeout=PATIENCE).stdout
        match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", raw)
        check(match, "import delivered no picture")
        return int(match.group(1)), raw[match.end():], origin

    @staticmethod
    def client_rows(picture, left, top, width, height):
        """Rows of a rectangle of the main window's client area, 3 bytes a pixel."""
        screen_width, pixels, (wx, wy) = picture
        stride = screen_width * 3
        return [pixels[(wy + top + row) * stride + (wx + left) * 3:
                       (wy + top + row) * stride + (wx + left + width) * 3]
                for row in range(height)]

    def cell_picture(self, picture, index):
        left = self.board_origin[0] + (index % 4) * CELL
        top = self.board_origin[1] + (index // 4) * CELL
        return b"".join(self.client_rows(picture, left, top, CELL, CELL))

    def locate_board(self):
        """The board's offset in the client area, found from its shape when solved.

        The fifteen tiles share one bevel and the empty corner is plain, so
        the offset is where every tile's edges agree and the corner is flat.
        """
        _, _, width, height = self.geometry(self.window)
        if width < BOARD or height < BOARD:
            return None
        rows = self.client_rows(self.screenshot(), 0, 0, width, height)
        for top in range(height - BOARD + 1):
            for left in range(width - BOARD + 1):
                if self.looks_solved(rows, left, top):
                    return left, top
        return None

    @staticmethod
    def looks_solved(rows, left, top):
        def edge(index, row):
            x = (left + (index % 4) * CELL) * 3
            return rows[top + (index // 4) * CELL + row][x:x + CELL * 3]

        def column(index, col):
            x = (left + (index % 4) * CELL + col) * 3
            return b"".join(rows[top + (index // 4) * CELL + r][x:x + 3] for r in range(CELL))

        first_top, first_bottom = edge(0, 0), edge(0, CELL - 1)
        first_left = column(0, 0)
        if first_top == first_bottom:
            return False
        for index in range(1, 15):
            if (edge(index, 0) != first_top or edge(index, CELL - 1) != first_bottom
                    or column(index, 0) != first_left):
                return False
        corner = {edge(15, row) for row in range(CELL)}
        return len(corner) == 1 and len(set(corner.pop())) <= 3 and \
            edge(15, 0) != first_top

    def board_pixels(self, picture=None):
        picture = picture or self.screenshot()
        return b"".join(self.cell_picture(picture, i) for i in range(16))

    def board(self):
        """The numbers the cells show, 0 for the empty one; None while one is unknown."""
        picture = self.screenshot()
        cells = tuple(self.cell_pictures.get(self.cell_picture(picture, i)) for i in range(16))
        return None if None in cells else cells

    def wait_board(self, what, wanted):
        last = [None]

        def probe():
            last[0] = self.board()
            return wanted(last[0]) if last[0] else False

        try:
            return wait_for(what, probe) and last[0]
        except Failure as failure:
            raise Failure(f"{failure}; the board last read {show(last[0])}") from None

    def wait_exit(self):
        try:
            return self.game.wait(timeout=PATIENCE)
        except subprocess.TimeoutExpired:
            raise Failure("the game did not end") from None


def show(board):
    if not board:
        return "nothing readable"
    return " / ".join(" ".join(f"{n:2}" if n else " ." for n in board[r * 4:r * 4 + 4])
                      for r in range(4))


def settings_record(iterations, from_current, show_shuffling):
    return struct.pack("<iiB", iterations, from_current, show_shuffling)


# --- the cases -------------------------------------------------------------


X11_ICON_SIZES = [16, 24, 32, 48, 64, 128]


def check_window(session):
    window = session.window
    check(session.title(window) == TITLE, f'caption "{session.title(window)}"')
    left, top, width, height = session.outer_geometry(window)
    check((width, height) == OUTER_SIZE, f"outer size {(width, height)}, wanted {OUTER_SIZE}")
    # Centred, give or take the pixel that halving an odd size loses.
    off_centre = (2 * left + width - SCREEN[0], 2 * top + height - SCREEN[1])
    check(all(abs(d) <= 2 for d in off_centre),
          f"the window sits at {left},{top}, not centred on the {SCREEN} screen")
    check(session.board() == SOLVED, f"start board {show(session.board())}")
    # Panels and task switchers get a picture drawn for each size, none scaled;
    # Qt hands X11 those up to 128 pixels.
    icons = re.findall(r"Icon \((\d+) x (\d+)\)",
                       session.x(["xprop", "-id", window, "_NET_WM_ICON"]))
    check(sorted(int(w) for w, h in icons if w == h) == X11_ICON_SIZES,
          f"window icon sizes {icons}")

    session.x(["xdotool", "windowsize", window, "400", "350"])
    wait_for(f"the outer size to return to {OUTER_SIZE}",
             lambda: session.outer_size(window) == OUTER_SIZE)
    wait_for("the board to show again after the resize", lambda: session.board() == SOLVED)


def case_window(args):
    with Session(args.program) as session:
        check_window(session)


MWM_FUNC_MAXIMIZE = 0x10
MWM_DECOR_MAXIMIZE = 0x40


def case_window_managed(args):
    with Session(args.program, window_manager=True) as session:
        check(session.frame_extents(session.window) is not None,
              "the window manager did not frame the window")
        # What the window manager is asked for: no maximise button or action.
        out = session.x(["xprop", "-id", session.window, "-notype", "_MOTIF_WM_HINTS"])
        hints = [int(v, 16) for v in re.findall(r"0x[0-9a-f]+", out)]
        check(len(hints) == 5, f"no Motif window manager hints: {out!r}")
        check(not hints[1] & MWM_FUNC_MAXIMIZE and not hints[2] & MWM_DECOR_MAXIMIZE,
              f"the window offers to maximise: {out.strip()}")
        check_window(session)


# The cells the first shuffle after start-up takes its tiles from, in turn;
# with 32 steps, the count of a fresh install, it leaves the board walked(SOLVED, FIRST_WALK).
FIRST_WALK = (11, 7, 6, 2, 6, 5, 9, 5, 9, 13, 9, 13, 9, 10, 6, 10,
              11, 15, 14, 10, 9, 10, 9, 13, 9, 13, 12, 8, 9, 13, 12, 8)


def walked(board, cells):
    """board after the tile in each of cells in turn slides into the empty cell."""
    board = list(board)
    for cell in cells:
        empty = board.index(0)
        board[empty], board[cell] = board[cell], 0
    return tuple(board)


PROGRESS = re.compile(r"Расчёт \((\d+)%\)")


def case_new_game(args):
    with Session(args.program) as session:
        captions = CaptionSpy(session)
        session.key("ctrl+n")
        # Too quick to see every step; but the caption must change and come back.
        caption = captions.next()
        while caption != TITLE:
            check(PROGRESS.fullmatch(caption), f'caption "{caption}" during a new game')
            caption = captions.next()
        wanted = walked(SOLVED, FIRST_WALK)
        session.wait_board(f"the board {show(wanted)}", lambda b: b == wanted)


def case_escape_exits(args):
    with Session(args.program) as session:
        # Other keys close nothing and move no tile; the click after them is
        # handled after them, so the board it leaves shows what they did.
        session.key("q", "Left", "Up", "Right", "Down")
        session.click_cell(11)
        session.wait_board("tile 12 to slide down", lambda b: b == walked(SOLVED, (11,)))
        session.key("Escape")
        status = session.wait_exit()
        check(status == 0, f"the game ended with status {status}")


def case_progress(args):
    # The longest walk, drawn step by step: long enough to watch it run.
    with Session(args.program, settings=settings_record(262144, 0, True)) as session:
        captions = CaptionSpy(session)
        session.key("ctrl+n")
        # xprop reads the caption when told of a change, so it may see one
        # value twice and skip others; the count only must never go back.
        percents = []
        while len(set(percents)) < 3:
            caption = captions.next()
            match = PROGRESS.fullmatch(caption)
            check(match, f'caption "{caption}" while the walk runs')
            percents.append(int(match.group(1)))
        check(percents == sorted(percents) and percents[-1] < 100,
              f"the progress ran {percents}")
        # Every step is drawn, so the board moves while the caption counts.
        first = session.board_pixels()
        check(first != session.solved_pixels, "the board stayed solved while the walk ran")
        wait_for("the board to move again", lambda: session.board_pixels() != first)
        caption = session.title(session.window)
        check(caption.startswith("Расчёт ("), f'caption "{caption}" after the board moved')


class CaptionSpy:
    """Each new caption of the main window, as xprop -spy reports its changes."""

    def __init__(self, session):
        spy = session.spawn(["stdbuf", "-oL", "xprop", "-spy", "-notype", "-id",
                             session.window, "_NET_WM_NAME"], stdout=subprocess.PIPE)
        self.fd = spy.stdout.fileno()
        self.pending = b""
        self.last = None
        # xprop starts with the value it finds.
        first = self.next()
        check(first == TITLE, f'caption "{first}" before the first key')

    def next(self, timeout=PATIENCE):
        deadline = time.monotonic() + timeout
        # Raw reads: a buffered reader would hide lines from select.
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self.fd], [], [], max(left, 0))
            check(ready, f'no caption change within {timeout:.0f} s after "{self.last}"')
            chunk = os.read(self.fd, 4096)
            check(chunk, "xprop stopped watching the caption")
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        match = re.search(r'= "(.*)"$', line.decode(errors="replace").strip())
        check(match, f"xprop reported {line!r}")
        self.last = match.group(1)
        return self.last


def case_moves(args):
    with Session(args.program) as session:
        # Diagonal to the empty corner, and two cells away in its row: no move.
        session.click_cell(10)
        session.click_cell(13)
        one_move = walked(SOLVED, (11,))
        # Clicks are handled in order, so a stray move above would show here.
        session.click_cell(11)
        session.wait_board("tile 12 to slide down", lambda b: b == one_move)
        check(session.find_window("Confirm") is None, "a prompt came up before the win")

        session.click_cell(15)
        confirm = session.wait_window("Confirm")
        session.focus(confirm)
        session.key("Escape")
        session.wait_gone(confirm)
        # A new game in place of Cancel would have shuffled the board before
        # this click is handled.
        session.click_cell(11)
        session.wait_board("the solved board to take a move again", lambda b: b == one_move)


def read_file(path):
    try:
        with open(path, "rb") as file:
            return file.read()
    except FileNotFoundError:
        return None


def case_settings(args):
    with Session(args.program) as session:
        check(read_file(session.settings_path) is None, "a settings file before any save")
        session.key("ctrl+o")
        dialog = session.wait_window("Настройка")
        session.focus(dialog)
        # The field's text is selected on show, so typing replaces it.
        session.type_text("8")
        session.key("Return")
        session.wait_gone(dialog)
        saved = settings_record(8, 0, False)
        written = read_file(session.settings_path)
        check(written == saved, f"the settings file holds {written!r}, wanted {saved!r}")
        check(not os.listdir(session.workdir), "a file was written to the working folder")

        # The saved count is in force at once: the walk stops after 8 steps.
        session.focus(session.window)
        session.key("ctrl+n")
        wanted = walked(SOLVED, FIRST_WALK[:8])
        session.wait_board(f"the board {show(wanted)}", lambda b: b == wanted)

        session.key("ctrl+o")
        dialog = session.wait_window("Настройка")
        session.focus(dialog)
        session.type_text("7")
        session.key("Return")
        error = session.wait_window("Error")
        session.focus(error)
        session.key("Escape")
        session.wait_gone(error)
        check(session.find_window("Настройка") == dialog, "the dialog closed after the error")
        session.focus(dialog)
        session.key("Escape")
        session.wait_gone(dialog)
        written = read_file(session.settings_path)
        check(written == saved, f"a rejected count changed the file to {written!r}")


def save_steps(session, steps):
    """Sets the step count in the settings dialog; fails on an error dialog."""
    session.focus(session.window)
    session.key("ctrl+o")
    dialog = session.wait_window("Настройка")
    session.focus(dialog)
    session.type_text(steps)
    session.key("Return")
    wait_for("the settings dialog to close or an error",
             lambda: session.find_window("Error") or not session.find_window("Настройка"))
    check(session.find_window("Error") is None, "the save showed an error")


def check_per_user_file(session, wanted):
    written = read_file(session.settings_path)
    check(written == wanted, f"{session.settings_path} holds {written!r}, wanted {wanted!r}")
    # Folders made for the settings are the player's alone.
    folder = os.path.dirname(session.settings_path)
    mode = os.stat(folder).st_mode & 0o777
    check(mode == 0o700, f"{folder} was made with mode {mode:o}")


def case_deep_folder(args):
    root_file = "/Tilvex.ini"
    root_had_one = os.path.lexists(root_file)
    with Session(args.program, deep=True, xdg_config=True) as session:
        folder = session.folder
        save_steps(session, "8")
        check_per_user_file(session, settings_record(8, 0, False))
        check(session.listdir("deep") == ["tilvex"],
              f"the game's folder holds {session.listdir('deep')}")
        found = []
        for where, folders, files in os.walk(folder):
            folders[:] = [f for f in folders if not f.startswith("ddd")]
            found += [os.path.join(where, f) for f in files if f == "Tilvex.ini"]
        check(found == [session.settings_path], f"settings files: {found}")
    check(root_had_one or not os.path.lexists(root_file), f"the game wrote {root_file}")
    check(not os.path.lexists(folder), f"{folder} was not removed")


def case_system_wide(args):
    with Session(args.program, system_wide=True) as session:
        check(read_file(session.settings_path) is None, "a settings file before any save")
        save_steps(session, "8")
        check_per_user_file(session, settings_record(8, 0, False))
        games = os.path.dirname(session.game_path)
        check(session.listdir(games) == ["tilvex"], f"the game's folder holds "
              f"{session.listdir(games)}")
        session.focus(session.window)
        session.key("Escape")
        check(session.wait_exit() == 0, "the game did not end cleanly")

        # The next start plays with the saved count: the walk stops after 8 steps.
        session.start_game()
        session.key("ctrl+n")
        wanted = walked(SOLVED, FIRST_WALK[:8])
        session.wait_board(f"the board {show(wanted)}", lambda b: b == wanted)

# --- keys by position, layouts, the menu and the dialogs under a window manager ---


class Keyboard:
    """Real key events by keycode through XTest, and the layout group, via libX11.

    A keycode names a physical key, whatever the layout types with it; xdotool
    would instead remap a spare keycode to a keysym the layout lacks.
    """

    USE_CORE_KEYBOARD = 0x0100

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XkbKeycodeToKeysym.restype = ctypes.c_ulong
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display.encode())
        check(self.display, f"cannot open the display {display}")

    def close(self):
        if self.display:
            self.x11.XCloseDisplay(ctypes.c_void_p(self.display))
            self.display = None

    def sync(self):
        self.x11.XSync(ctypes.c_void_p(self.display), 0)

    def keycode(self, keysym_name):
        """The keycode that types keysym_name in the keymap in force."""
        keysym = {"Control_L": 0xffe3, "Alt_L": 0xffe9, "Escape": 0xff1b, "Return": 0xff0d,
                  "Right": 0xff53, "Down": 0xff54}[keysym_name]
        code = self.x11.XKeysymToKeycode(ctypes.c_void_p(self.display), ctypes.c_ulong(keysym))
        check(code, f"the keymap has no key for {keysym_name}")
        return code

    def chord(self, *keycodes):
        """Presses the keys in order and releases them in reverse, as fingers do."""
        for code in keycodes:
            self.xtst.XTestFakeKeyEvent(ctypes.c_void_p(self.display), code, 1, 0)
        for code in reversed(keycodes):
            self.xtst.XTestFakeKeyEvent(ctypes.c_void_p(self.display), code, 0, 0)
        self.sync()

    def tap(self, *names):
        for name in names:
            self.chord(self.keycode(name))

    def group(self):
        state = ctypes.create_string_buffer(32)  # XkbStateRec; group is its first byte
        check(self.x11.XkbGetState(ctypes.c_void_p(self.display),
                                   ctypes.c_uint(self.USE_CORE_KEYBOARD), state) == 0,
              "XkbGetState failed")
        return state.raw[0]

    def lock_group(self, group):
        self.x11.XkbLockGroup(ctypes.c_void_p(self.display),
                              ctypes.c_uint(self.USE_CORE_KEYBOARD), ctypes.c_uint(group))
        self.sync()
        wait_for(f"the layout group {group}", lambda: self.group() == group)

    def keysym(self, keycode, group):
        return self.x11.XkbKeycodeToKeysym(ctypes.c_void_p(self.display), ctypes.c_uint(keycode),
                                           ctypes.c_int(group), ctypes.c_int(0))


# X keycodes (evdev + 8) of the keys at these places of a US keyboard.
KEY_AT_B, KEY_AT_G, KEY_AT_N, KEY_AT_O = 56, 42, 57, 32
XK_n, XK_o = 0x6e, 0x6f
XK_Cyrillic_i, XK_Cyrillic_pe, XK_Cyrillic_te, XK_Cyrillic_shcha = 0x6c9, 0x6d0, 0x6d4, 0x6dd


class Keys:
    """The session's keyboard, closed with it."""

    def __init__(self, session):
        self.session = session
        self.keyboard = Keyboard(session.display)

    def __enter__(self):
        return self.keyboard

    def __exit__(self, *_exc):
        self.keyboard.close()
        return False


def set_layout(session, keyboard, layouts, expected):
    """Sets the layouts and checks what the N and O keys type in each group."""
    done = subprocess.run(["setxkbmap", "-layout", layouts], env=session.env(),
                          capture_output=True, timeout=PATIENCE)
    check(done.returncode == 0, f"setxkbmap {layouts}: {done.stderr.decode(errors='replace')}")
    for group, (at_n, at_o) in enumerate(expected):
        typed = (keyboard.keysym(KEY_AT_N, group), keyboard.keysym(KEY_AT_O, group))
        check(typed == (at_n, at_o),
              f"{layouts} group {group + 1}: the N and O keys type {typed}, wanted {(at_n, at_o)}")


def popups(session):
    """The game's visible windows besides the main one: open menus and dialogs."""
    found = session.x(["xdotool", "search", "--onlyvisible", "--pid", str(session.game.pid)])
    return [w for w in found.split() if w != session.window]


def wait_game_menu(session):
    """Waits for the game menu ("&Игра", the first) to drop down under the menu bar."""
    left = session.geometry(session.window)[0]

    def probe():
        for window in popups(session):
            if session.geometry(window)[0] < left + 40:
                return window
        return None
    return wait_for('the "Игра" menu to open', probe)


def expect_new_game(session, before, why):
    """Waits for a new game: a board that is neither the one before nor the solved one
    the walk may start from (the first game's board is known exactly)."""
    wanted = walked(SOLVED, FIRST_WALK) if before == SOLVED else None
    session.wait_board(f"a new game after {why}",
                       lambda b: b == wanted if wanted else b not in (before, SOLVED))
    return session.board()


def check_shortcuts(session, keyboard, where, alt_opens_menu):
    control = keyboard.keycode("Control_L")
    before = session.board()
    keyboard.chord(control, KEY_AT_N)
    expect_new_game(session, before, f"Ctrl and the N key under {where}")
    keyboard.chord(control, KEY_AT_O)
    dialog = wait_for(f'"Настройка" after Ctrl and the O key under {where}',
                      lambda: session.find_window("Настройка"))
    keyboard.tap("Escape")
    session.wait_gone(dialog)
    if alt_opens_menu:
        # The access key follows the letter: И is on the B key.
        keyboard.chord(keyboard.keycode("Alt_L"), KEY_AT_B)
        menu = wait_game_menu(session)
        keyboard.tap("Escape")
        session.wait_gone(menu)


def case_shortcuts_ru(args):
    with Session(args.program, window_manager=True) as session, Keys(session) as keyboard:
        set_layout(session, keyboard, "ru", [(XK_Cyrillic_te, XK_Cyrillic_shcha)])
        check_shortcuts(session, keyboard, "ru", alt_opens_menu=True)


def case_shortcuts_us_ru(args):
    with Session(args.program, window_manager=True) as session, Keys(session) as keyboard:
        set_layout(session, keyboard, "us,ru",
                   [(XK_n, XK_o), (XK_Cyrillic_te, XK_Cyrillic_shcha)])
        keyboard.lock_group(0)
        check_shortcuts(session, keyboard, "us,ru in the us group", False)
        keyboard.lock_group(1)
        check_shortcuts(session, keyboard, "us,ru in the ru group", True)



def leave_keyboard_menu(session, keyboard):
    """In the menu bar's keyboard mode with no menu open, the first Esc only leaves
    the mode; the new game after it shows that the game is still running."""
    keyboard.tap("Escape")
    keyboard.chord(keyboard.keycode("Control_L"), KEY_AT_N)
    expect_new_game(session, SOLVED, "Esc in the menu bar's keyboard mode")


def escape_after_alt_tap(session, keyboard):
    keyboard.tap("Alt_L")
    leave_keyboard_menu(session, keyboard)


def escape_after_access_key(session, keyboard):
    set_layout(session, keyboard, "ru", [(XK_Cyrillic_te, XK_Cyrillic_shcha)])
    keyboard.chord(keyboard.keycode("Alt_L"), KEY_AT_B)
    menu = wait_game_menu(session)
    # The first Esc closes the menu and leaves its title highlighted.
    keyboard.tap("Escape")
    session.wait_gone(menu)
    leave_keyboard_menu(session, keyboard)


def escape_after_about(session, keyboard):
    # Along the menu bar to "&?" and down into its menu, "&О программе" first.
    keyboard.tap("Alt_L", "Right", "Down", "Return")
    about = session.wait_window("О программе")
    keyboard.tap("Escape")
    session.wait_gone(about)


def escape_after_settings(session, keyboard):
    set_layout(session, keyboard, "ru", [(XK_Cyrillic_te, XK_Cyrillic_shcha)])
    # "&Игра", then "&Параметры": И and П are on the B and G keys.
    keyboard.chord(keyboard.keycode("Alt_L"), KEY_AT_B)
    wait_game_menu(session)
    keyboard.chord(KEY_AT_G)
    dialog = session.wait_window("Настройка")
    keyboard.tap("Escape")
    session.wait_gone(dialog)


def escape_after_new_game(session, keyboard):
    keyboard.chord(keyboard.keycode("Control_L"), KEY_AT_N)
    expect_new_game(session, SOLVED, "Ctrl+N")


def escape_after_clicks(session, _keyboard):
    # The game menu opened and closed by the mouse, then a tile moved.
    left, top, _, _ = session.geometry(session.window)
    session.x(["xdotool", "mousemove", "--sync", str(left + 20), str(top + 8), "click", "1"])
    menu = wait_game_menu(session)
    session.x(["xdotool", "click", "1"])
    session.wait_gone(menu)
    session.click_cell(11)
    session.wait_board("tile 12 to slide down", lambda b: b == walked(SOLVED, (11,)))


ESCAPE_PATHS = {
    "alt_tap": escape_after_alt_tap,
    "access_key": escape_after_access_key,
    "about": escape_after_about,
    "settings": escape_after_settings,
    "new_game": escape_after_new_game,
    "clicks": escape_after_clicks,
}


def escape_case(path):
    def case(args):
        with Session(args.program, window_manager=True) as session, Keys(session) as keyboard:
            path(session, keyboard)
            check(not popups(session), "a menu or dialog is still open")
            keyboard.tap("Escape")
            status = session.wait_exit()
            check(status == 0, f"the game ended with status {status}")
    return case



MWM_FUNC_MINIMIZE = 0x08
MWM_DECOR_MINIMIZE = 0x20


def check_dialog_frame(session, dialog, name):
    """A fixed-size dialog asks for close only and sits centred, its frame counted."""
    out = session.x(["xprop", "-id", dialog, "-notype", "_MOTIF_WM_HINTS", "WM_NORMAL_HINTS",
                     "_NET_WM_ALLOWED_ACTIONS"])
    motif = re.search(r"_MOTIF_WM_HINTS = (.*)", out)
    hints = [int(v, 16) for v in re.findall(r"0x[0-9a-f]+", motif.group(1))] if motif else []
    check(len(hints) == 5, f"{name}: no Motif window manager hints: {out!r}")
    asked = (hints[1] & (MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE),
             hints[2] & (MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE))
    check(asked == (0, 0), f"{name} asks for minimise or maximise: {motif.group(0)}")
    sizes = re.findall(r"(minimum|maximum) size: (\d+) by (\d+)", out)
    check(len(sizes) == 2 and sizes[0][1:] == sizes[1][1:],
          f"{name}: not one fixed size in the size hints: {out!r}")
    # openbox 3.6 always lets a dialog minimise, whatever the hints ask;
    # what it takes from the fixed size is resizing and maximising.
    actions = re.search(r"_NET_WM_ALLOWED_ACTIONS = (.*)", out)
    check(actions, f"{name}: the window manager listed no allowed actions")
    offered = {a.strip() for a in actions.group(1).split(",")}
    unwanted = offered & {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
                          "_NET_WM_ACTION_RESIZE"}
    check(not unwanted and "_NET_WM_ACTION_CLOSE" in offered,
          f"{name}: the window manager offers {sorted(offered)}")
    # The frame settles after the window maps; the centre must follow it.
    def off_centre():
        extents = session.frame_extents(dialog)
        if not extents:
            return None
        left, top, width, height = session.outer_geometry(dialog)
        return (2 * left + width - SCREEN[0], 2 * top + height - SCREEN[1])
    try:
        wait_for(f"{name} to sit centred", lambda: all(abs(d) <= 2 for d in off_centre() or (9,)),
                 timeout=5)
    except Failure:
        raise Failure(f"{name} sits off the centre by {off_centre()} half-pixels") from None


def case_dialogs_managed(args):
    with Session(args.program, window_manager=True) as session:
        session.key("ctrl+o")
        settings = session.wait_window("Настройка")
        check_dialog_frame(session, settings, "the settings")
        session.focus(settings)
        session.type_text("7")
        session.key("Return")
        error = session.wait_window("Error")
        check_dialog_frame(session, error, "the error message")
        session.focus(error)
        session.key("Escape")
        session.wait_gone(error)
        session.focus(settings)
        session.key("Escape")
        session.wait_gone(settings)

        session.focus(session.window)
        session.key("alt", "Right", "Down", "Return")
        about = session.wait_window("О программе")
        check_dialog_frame(session, about, "the about box")
        session.focus(about)
        session.key("Escape")
        session.wait_gone(about)

        session.click_cell(11)
        session.click_cell(15)
        confirm = session.wait_window("Confirm")
        check_dialog_frame(session, confirm, "the victory question")


def case_held_new_game(args):
    """Ctrl+N held through a drawn shuffle: the repeats queued meanwhile make
    one more game, not one each, so Esc pressed during that one closes the
    game when it ends."""
    # Long enough to hold the key inside it, short enough to wait for.
    with Session(args.program, settings=settings_record(8192, 0, True)) as session:
        # The server repeats a held key, quickly: over 30 repeats in the hold below.
        session.x(["xset", "r", "on", "r", "rate", "200", "30"])
        check(re.search(r"auto repeat:\s+on", session.x(["xset", "q"])),
              "the X server does not repeat held keys")

        def percent():
            match = PROGRESS.fullmatch(session.title(session.window) or "")
            return int(match.group(1)) if match else None

        session.x(["xdotool", "keydown", "ctrl+n"])
        try:
            wait_for("the shuffle to start", lambda: percent() is not None)
            # Held, not waited on: the time the player keeps the key down.
            time.sleep(1.2)
        finally:
            session.x(["xdotool", "keyup", "ctrl+n"])
        first = percent()
        check(first is not None and first < 100, "the shuffle ended before the key was released")
        # The next game starts over from a low count.
        highest = [first]

        def next_game_started():
            now = percent()
            if now is None:
                return False
            started = now < highest[0]
            highest[0] = max(highest[0], now)
            return started

        wait_for("the next game", next_game_started, timeout=CASE_LIMIT / 2)
        session.key("Escape")
        # One game more than the first at most: the one running closes the game.
        status = session.wait_exit()
        check(status == 0, f"the game ended with status {status}")


CASES = {
    "window": case_window,
    "window_managed": case_window_managed,
    "new_game": case_new_game,
    "moves": case_moves,
    "progress": case_progress,
    "settings": case_settings,
    "escape_exits": case_escape_exits,
    "deep_folder": case_deep_folder,
    "system_wide": case_system_wide,
    "shortcuts_ru": case_shortcuts_ru,
    "shortcuts_us_ru": case_shortcuts_us_ru,
    "dialogs_managed": case_dialogs_managed,
    "held_new_game": case_held_new_game,
    **{f"escape_after_{name}": escape_case(path) for name, path in ESCAPE_PATHS.items()},
}


def run_case(cases, description):
    """Runs the case the command line names, within CASE_LIMIT; the exit status."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--program", required=True, help="the built game")
    parser.add_argument("case", choices=sorted(cases))
    args = parser.parse_args()
    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGALRM):
        signal.signal(signum, on_signal)
    signal.alarm(CASE_LIMIT)
    started = time.monotonic()
    try:
        cases[args.case](args)
    except Failure as failure:
        print(f"FAIL {args.case}: {failure}", file=sys.stderr)
        return 1
    print(f"PASS {args.case} in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(run_case(CASES, __doc__))
