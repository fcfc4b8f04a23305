"""What the end-to-end drivers share: the built game on a private display, real input,
and reading its windows and its board from the screen.

A driver defines its cases as functions of the parsed arguments and ends with
sys.exit(main(CASES, __doc__)); CTest asks it for its cases with --list.
"""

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
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "..", "tools"))
from privatedisplay import (PATIENCE, PLAIN_WESTON, Failure, PrivateDisplay,  # noqa: E402,F401
                            check, wait_for)

TITLE = "Тилвекс"
OUTER_SIZE = (264, 302)
SCREEN = (800, 600)
# A cell's side at scale 1.
CELL = 64
BOARD = 4 * CELL
# Cell i shows tile i + 1; 0 stands for the empty cell.
SOLVED = tuple(range(1, 16)) + (0,)
# A case gives up by itself before CTest's timeout kills it without a clean-up.
CASE_LIMIT = 100
# The unprivileged player of a system-wide install, when the suite runs as root.
NOBODY = 65534
# Longer than any path the kernel will name for a program.
PATH_MAX = 4096


class Session(PrivateDisplay):
    """The game copied alone into a fresh folder and started on a private X server.

    window_manager: the name of one of WINDOW_MANAGERS (True: openbox) to frame
    the windows, or none. deep: the game lies in a folder whose path is longer
    than PATH_MAX and starts from there as ./tilvex. system_wide: the game lies
    in a folder its player cannot write (root's, played by nobody, when run as
    root). xdg_config: XDG_CONFIG_HOME is set; HOME is always a fresh folder.
    A subclass that runs the game elsewhere overrides start_display and start_game.
    """

    # The program's file, as a player has it.
    PROGRAM_FILE = "tilvex"

    def __init__(self, program, window_manager=None, settings=None, deep=False,
                 system_wide=False, xdg_config=False, screen=SCREEN, scale=1):
        super().__init__(prefix="tilvex-e2e-")
        self.program = program
        self.window_manager = "openbox" if window_manager is True else window_manager
        self.settings = settings
        self.deep = deep
        self.system_wide = system_wide
        self.xdg_config = xdg_config
        self.screen = screen
        # Qt's scale factor for the game, and the side of a cell on screen at it.
        self.scale = scale
        self.cell = round(CELL * scale)
        self.deep_fd = None
        self.workdir = None
        self.game = None
        self.window = None
        self.board_origin = None
        self.cell_pictures = None
        self.solved_pixels = None

    # --- lifetime -------------------------------------------------------

    def __enter__(self):
        try:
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
            self.start_game()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *_exc):
        self.stop_processes()
        if self.deep_fd is not None:
            os.close(self.deep_fd)
            self.deep_fd = None
        if self.folder and self.system_wide:
            # Writable again, or its files could not be removed.
            games = os.path.dirname(self.game_path)
            if os.path.isdir(games):
                os.chmod(games, 0o755)
        self.close()
        return False

    @property
    def game_path(self):
        if self.system_wide:
            return os.path.join(self.folder, "games", self.PROGRAM_FILE)
        return os.path.join(self.folder, self.PROGRAM_FILE)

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

    def env(self):
        env = {k: v for k, v in super().env().items()
               if not k.startswith(("QT_", "WAYLAND_"))
               and (not k.startswith("XDG_") or k == "XDG_RUNTIME_DIR")}
        env.update({"LC_ALL": "C.UTF-8", "QT_QPA_PLATFORM": "xcb", "HOME": self.home})
        if self.scale != 1:
            env["QT_SCALE_FACTOR"] = str(self.scale)
        if self.xdg_config:
            env["XDG_CONFIG_HOME"] = self.config_home
        return env

    def start_display(self):
        self.start_x(self.screen)
        if self.window_manager:
            self.start_window_manager(self.window_manager)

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
        self.learn_board()

    def learn_board(self):
        """Reads the solved board off the screen. Every tile is the same panel,
        so the solved board's cells are the key to reading any later board."""
        self.board_origin = wait_for("the solved board", self.locate_board)
        picture = self.screenshot()
        self.cell_pictures = {self.cell_picture(picture, i): SOLVED[i] for i in range(16)}
        self.solved_pixels = self.board_pixels(picture)
        check(len(self.cell_pictures) == 16, "two cells of the solved board look alike")

    # --- the X server ---------------------------------------------------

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

    @property
    def managed(self):
        """Whether a window manager frames the game's X11 windows."""
        return bool(self.window_manager)

    def outer_geometry(self, window):
        """Left, top, width and height of window with its frame, if it has one."""
        x, y, width, height = self.geometry(window)
        if not self.managed:
            return x, y, width, height
        extents = self.frame_extents(window)
        check(extents, "the window manager set no _NET_FRAME_EXTENTS")
        left, right, top, bottom = extents
        return x - left, y - top, width + left + right, height + top + bottom

    def outer_size(self, window):
        return self.outer_geometry(window)[2:]

    def focus(self, window):
        verb = "windowactivate" if self.managed else "windowfocus"
        self.x(["xdotool", verb, "--sync", str(window)])

    def screen_env(self):
        """Where input goes and pictures are taken: the X server the player looks at,
        which a nested compositor draws its clients' windows into."""
        env = self.env()
        env.pop("XAUTHORITY", None)
        env["DISPLAY"] = self.display
        return env

    def screen_x(self, argv):
        return self.x(argv, env=self.screen_env())

    def key(self, *keys):
        self.screen_x(["xdotool", "key", "--delay", "30", *keys])

    def type_text(self, text):
        self.screen_x(["xdotool", "type", "--delay", "30", text])

    def pointer(self):
        """Where the pointer is on the screen, as x, y; None when it cannot be told."""
        here = re.match(r"x:(-?\d+) y:(-?\d+)", self.screen_x(["xdotool", "getmouselocation"]))
        return (int(here[1]), int(here[2])) if here else None

    def click(self, x, y, repeat=1):
        """Clicks the first button at x, y of the screen, repeat times in a row."""
        # A synced move waits in vain for a pointer that is already there.
        move = [] if self.pointer() == (x, y) else ["mousemove", "--sync", str(x), str(y)]
        self.screen_x(["xdotool", *move, "click", "--repeat", str(repeat), "--delay", "80", "1"])

    def click_cell(self, index):
        left, top, _, _ = self.geometry(self.window)
        self.click(left + self.board_origin[0] + (index % 4) * self.cell + self.cell // 2,
                   top + self.board_origin[1] + (index // 4) * self.cell + self.cell // 2)

    # --- the board on screen --------------------------------------------

    def screenshot(self):
        """The screen as packed RGB rows, with the main window's client origin on it."""
        def taken():
            origin = self.geometry(self.window)[:2]
            raw = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"],
                                 env=self.screen_env(), capture_output=True,
                                 timeout=PATIENCE).stdout
            match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", raw)
            check(match, "import delivered no picture")
            # A window manager that places the window meanwhile would shift every
            # cell read from the picture.
            if self.geometry(self.window)[:2] != origin:
                return None
            return int(match.group(1)), raw[match.end():], origin
        return wait_for("a picture of the screen with the main window held still", taken)

    @staticmethod
    def client_rows(picture, left, top, width, height):
        """Rows of a rectangle of the main window's client area, 3 bytes a pixel."""
        screen_width, pixels, (wx, wy) = picture
        stride = screen_width * 3
        return [pixels[(wy + top + row) * stride + (wx + left) * 3:
                       (wy + top + row) * stride + (wx + left + width) * 3]
                for row in range(height)]

    def cell_picture(self, picture, index):
        left = self.board_origin[0] + (index % 4) * self.cell
        top = self.board_origin[1] + (index // 4) * self.cell
        return b"".join(self.client_rows(picture, left, top, self.cell, self.cell))

    def locate_board(self):
        """The board's offset in the client area, found from its shape when solved.

        The fifteen tiles share one bevel and the empty corner is plain, so
        the offset is where every tile's edges agree and the corner is flat.
        """
        _, _, width, height = self.geometry(self.window)
        board = 4 * self.cell
        if width < board or height < board:
            return None
        rows = self.client_rows(self.screenshot(), 0, 0, width, height)
        for top in range(height - board + 1):
            for left in range(width - board + 1):
                if self.looks_solved(rows, left, top):
                    return left, top
        return None

    def looks_solved(self, rows, left, top):
        cell = self.cell

        def edge(index, row):
            x = (left + (index % 4) * cell) * 3
            return rows[top + (index // 4) * cell + row][x:x + cell * 3]

        def column(index, col):
            x = (left + (index % 4) * cell + col) * 3
            return b"".join(rows[top + (index // 4) * cell + r][x:x + 3] for r in range(cell))

        first_top, first_bottom = edge(0, 0), edge(0, cell - 1)
        first_left = column(0, 0)
        if first_top == first_bottom:
            return False
        # A tile's edge stands out from what lies above the board; a plain
        # band above it would match a board read a pixel too high.
        x = left * 3
        if top > 0 and rows[top - 1][x:x + cell * 3] == first_top:
            return False
        for index in range(1, 15):
            if (edge(index, 0) != first_top or edge(index, cell - 1) != first_bottom
                    or column(index, 0) != first_left):
                return False
        corner = {edge(15, row) for row in range(cell)}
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


class OutputReading:
    """For a Session whose game is a client of a compositor that draws into a
    window of the private X server (self.window): the game's windows are read
    from what the compositor drew, compared with the empty desktop it drew first."""

    empty_desktop = None

    def start_client(self, env, black_desktop=False):
        """Starts the game with env once the compositor shows its empty desktop,
        drawn in something else than black unless black_desktop."""
        # The compositor draws the pointer where it last was: keep it off the board.
        self.park()
        last = [None]

        def drawn():
            rows, last[0] = last[0], self.output_rows()
            black = not any(any(row) for row in last[0])
            return last[0] == rows and (black_desktop or not black)
        wait_for("the compositor's empty desktop", drawn)
        self.empty_desktop = last[0]
        self.game = self.spawn([self.game_path], cwd=self.workdir, log="tilvex.log", env=env)
        self.board_origin = wait_for("the whole solved board", self.locate_board)
        picture = self.screenshot()
        self.cell_pictures = {self.cell_picture(picture, i): SOLVED[i] for i in range(16)}
        check(len(self.cell_pictures) == 16, "two cells of the solved board look alike")

    def output_rows(self):
        _, _, width, height = self.geometry(self.window)
        return self.client_rows(self.screenshot(), 0, 0, width, height)

    def find_window(self, name=None):
        # Nothing to find on the X server: the game's windows live in the compositor.
        self.alive(self.game, "tilvex.log")
        return None

    def board(self):
        # A game that died of a protocol error fails at once, with its last words.
        self.alive(self.game, "tilvex.log")
        return super().board()

    def locate_board(self):
        """The board's offset on the compositor's output, found from its shape when solved."""
        self.alive(self.game, "tilvex.log")
        rows = self.output_rows()
        height, width, cell = len(rows), len(rows[0]) // 3, self.cell
        for top in range(height - 4 * cell + 1):
            row = rows[top]
            for left in range(width - 4 * cell + 1):
                # Cheap first: the first two tiles share their top edge.
                x = left * 3
                if row[x:x + cell * 3] != row[x + cell * 3:x + cell * 6]:
                    continue
                if self.looks_solved(rows, left, top):
                    return left, top
        return None

    @staticmethod
    def pixel(rows, x, y):
        return rows[y][x * 3:x * 3 + 3]

    def window_frame(self):
        """Left, top, right and bottom (exclusive) of the game's main window on the
        output, found by walking out from the board until the empty desktop shows."""
        rows = self.output_rows()
        height, width = len(rows), len(rows[0]) // 3
        left, top = self.board_origin
        x, y = left + 2 * self.cell, top + 2 * self.cell
        edges = []
        for dx, dy in ((-1, 0), (0, -1), (1, 0), (0, 1)):
            px, py = x, y
            while (0 <= px < width and 0 <= py < height and
                   self.pixel(rows, px, py) != self.pixel(self.empty_desktop, px, py)):
                px, py = px + dx, py + dy
            edges.append(px if dx else py)
        return edges[0] + 1, edges[1] + 1, edges[2], edges[3]

    def click(self, x, y, repeat=1):
        left, top, _, _ = self.geometry(self.window)
        self.point(x - left, y - top)
        self.screen_x(["xdotool", "click", "--repeat", str(repeat), "--delay", "80", "1"])
        # The compositor draws the pointer: off the board once it has clicked.
        self.park()

    def drag(self, x, y, dx, dy, modifier=None):
        """Drags with the left button from x, y on the compositor's output by dx, dy,
        or with the right button while modifier is held, the way a window manager
        resizes a window from anywhere in it."""
        button = "3" if modifier else "1"
        self.point(x, y)
        if modifier:
            self.screen_x(["xdotool", "keydown", modifier])
        self.screen_x(["xdotool", "mousedown", button])
        # In steps, as a hand moves: a compositor may take the first motion only
        # as the start of the drag.
        for step in (1, 2, 3, 4):
            self.point(x + dx * step // 4, y + dy * step // 4)
        self.screen_x(["xdotool", "mouseup", button])
        if modifier:
            self.screen_x(["xdotool", "keyup", modifier])
        self.park()

    def point(self, x, y):
        """Moves the pointer to x, y on the compositor's output."""
        left, top, _, _ = self.geometry(self.window)
        target = (left + x, top + y)
        # Not xdotool's --sync, which waits many seconds for a pointer already
        # in place or one the nested compositor's window holds on to.
        self.screen_x(["xdotool", "mousemove", str(target[0]), str(target[1])])
        wait_for("the pointer to arrive", lambda: self.pointer() == target)

    def park(self):
        """Rests the pointer in the output's last pixel, where no window of the
        game reaches and the X server still sends keys to the compositor."""
        _, _, width, height = self.geometry(self.window)
        self.point(width - 1, height - 1)


def show(board):
    if not board:
        return "nothing readable"
    return " / ".join(" ".join(f"{n:2}" if n else " ." for n in board[r * 4:r * 4 + 4])
                      for r in range(4))


def settings_record(iterations, from_current, show_shuffling):
    return struct.pack("<iiB", iterations, from_current, show_shuffling)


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


def read_file(path):
    try:
        with open(path, "rb") as file:
            return file.read()
    except FileNotFoundError:
        return None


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


def popups(session):
    """The game's visible windows besides the main one: open menus and dialogs."""
    found = session.x(["xdotool", "search", "--onlyvisible", "--pid", str(session.game.pid)])
    return [w for w in found.split() if w != session.window]


def fact(name):
    """One of the build's facts (cmake/TilvexFacts.cmake), as CTest hands it to each case."""
    value = os.environ.get(name)
    if not value:
        raise Failure(f"{name} is not set: run the case through ctest")
    return value


def save_steps(session, steps):
    """Sets the step count in the settings dialog; fails on an error dialog."""
    session.focus(session.window)
    session.key("ctrl+o")
    dialog = session.wait_window("Настройка")
    session.focus(dialog)
    # The field's text is selected on show, so typing replaces it.
    session.type_text(steps)
    session.key("Return")
    wait_for("the settings dialog to close or an error",
             lambda: session.find_window("Error") or not session.find_window("Настройка"))
    check(session.find_window("Error") is None, "the save showed an error")


def play_to_victory_question(session):
    """From the solved board, tile 12 down and back: the board after the first
    move, and the victory question the second one brings up."""
    one_move = walked(SOLVED, (11,))
    # Clicks are handled in order, so a stray move before this would show here.
    session.click_cell(11)
    session.wait_board("tile 12 to slide down", lambda b: b == one_move)
    check(session.find_window("Confirm") is None, "a prompt came up before the win")
    session.click_cell(15)
    confirm = session.wait_window("Confirm")
    session.focus(confirm)
    return one_move, confirm


def main(cases, description, limit=CASE_LIMIT, options=None):
    """Runs the case the command line names within limit seconds; the exit status.

    --list prints each case's name and limit instead, a line each, for CTest.
    options(parser), if given, adds the driver's own command-line options.
    """
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--list", action="store_true", help="list the cases and their limits")
    parser.add_argument("--program", help="the built game")
    parser.add_argument("case", nargs="?", choices=sorted(cases))
    if options:
        options(parser)
    args = parser.parse_args()
    if args.list:
        for name in cases:
            print(name, limit)
        return 0
    if not args.program or not args.case:
        parser.error("a case needs --program and the case's name")
    def on_signal(signum, _frame):
        if signum == signal.SIGALRM:
            raise Failure(f"the case took longer than {limit} s")
        raise Failure(f"stopped by signal {signum}")
    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGALRM):
        signal.signal(signum, on_signal)
    signal.alarm(limit)
    started = time.monotonic()
    try:
        cases[args.case](args)
    except Failure as failure:
        print(f"FAIL {args.case}: {failure}", file=sys.stderr)
        return 1
    print(f"PASS {args.case} in {time.monotonic() - started:.1f} s")
    return 0
