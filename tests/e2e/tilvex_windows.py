#!/usr/bin/env python3
"""Plays the Windows build under Wine on a private X server with real key and mouse events."""

import os
import pwd
import re
import shutil
import subprocess
import sys

from e2elib import (FIRST_WALK, KEY_AT_N, KEY_AT_O, NOBODY, OUTER_SIZE, PATIENCE, SCREEN, SOLVED,
                    TITLE, XK_Cyrillic_shcha, XK_Cyrillic_te, Failure, Keys, Session, check, fact,
                    main, play_to_victory_question, read_file, save_steps, settings_record, show,
                    wait_for, walked)

HERE = os.path.dirname(os.path.abspath(__file__))
WINE_RUN = os.path.join(HERE, "..", "..", "tools", "wine-run")
# A first start in a fresh Wine session brings up Wine's own services too.
START_PATIENCE = 90.0
# Window manager hints as Wine sets them from the window's Windows styles.
MWM_FUNC_MAXIMIZE = 0x10
UNINSTALL_KEYS = r"HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall"
SHORTCUT = os.path.join("ProgramData", "Microsoft", "Windows", "Start Menu", "Programs",
                        f"{TITLE}.lnk")


class WineSession(Session):
    """The Windows game under Wine, in its own folder, on a private X server.

    Wine draws the windows' frames itself, as Windows does, so each window's X
    window is its whole outer rectangle and no window manager runs. state:
    tools/wine-run's folder with the prefixes, shared by the cases, which run
    one at a time. player: as an unprivileged account (nobody when run as
    root), with the game in a folder that account cannot write. layout: the X
    keyboard layout set before the game starts, which Wine reads at its start.
    start: start the copied game at once; without, a case starts what it installed.
    """

    PROGRAM_FILE = "tilvex.exe"

    def __init__(self, program, state, settings=None, player=False, layout=None, start=True):
        super().__init__(program, settings=settings, system_wide=player)
        self.state = state
        self.player = player
        self.layout = layout
        self.start = start
        # The game's own process when something else started it, as a shortcut does.
        self.detached_pid = None

    def __exit__(self, *exc):
        try:
            super().__exit__(*exc)
        finally:
            self.end_wine()
        return False

    def end_wine(self):
        """Ends the Wine session: its services outlive the programs started here."""
        for who in (["--player"], []) if self.player else ([],):
            subprocess.run([WINE_RUN, self.state, *who, "--stop"], capture_output=True,
                           timeout=60)

    @property
    def account(self):
        return pwd.getpwuid(NOBODY if self.player and os.geteuid() == 0 else os.geteuid()).pw_name

    def prefix_path(self, *parts):
        """A path inside the Wine prefix of the account the game runs as."""
        state = os.path.join(self.state, "player") if self.player and os.geteuid() == 0 \
            else self.state
        return os.path.join(state, "prefix", "drive_c", *parts)

    @property
    def app_data(self):
        return self.prefix_path("users", self.account, "AppData", "Roaming")

    @property
    def settings_path(self):
        if self.system_wide:
            return os.path.join(self.app_data, "Tilvex", "Tilvex.ini")
        return os.path.join(self.folder, "Tilvex.ini")

    def env(self):
        env = super().env()
        # The X platform's name means nothing to the Windows build.
        env.pop("QT_QPA_PLATFORM", None)
        return env

    def wine(self, argv, log=None, cwd=None):
        who = ["--player"] if self.player else []
        return self.spawn([WINE_RUN, self.state, *who, "--", *argv], cwd=cwd or self.workdir,
                          log=log)

    def start_game(self, argv=None, detached=False):
        """Starts the game, or with detached, argv that starts it and ends (a shortcut)."""
        if argv is None and not self.start:
            return
        if self.layout:
            done = subprocess.run(["setxkbmap", "-layout", self.layout], env=self.env(),
                                  capture_output=True, timeout=PATIENCE)
            check(done.returncode == 0, f"setxkbmap {self.layout}: {done.stderr!r}")
        self.detached_pid = None
        self.game = self.wine(argv or [self.game_path], log="tilvex.log")
        if detached:
            launcher = self.game
            status = launcher.wait(timeout=START_PATIENCE)
            check(status == 0, f"{argv} ended with {status}: {self.log('tilvex.log')}")
            self.detached_pid = True
        self.window = wait_for("the main window", lambda: self.find_window(TITLE),
                               timeout=START_PATIENCE)
        if detached:
            out = self.x(["xprop", "-id", self.window, "-notype", "_NET_WM_PID"])
            match = re.search(r"= (\d+)", out)
            check(match, f"the game's window names no process: {out!r}")
            self.detached_pid = int(match.group(1))
        self.focus(self.window)
        self.learn_board()

    def windows(self):
        """The game's visible windows: Wine names their class after the program."""
        if not self.detached_pid and self.game.poll() is not None:
            raise Failure(f"the game ended with status {self.game.returncode}: "
                          f"{self.log('tilvex.log')}")
        return self.x(["xdotool", "search", "--onlyvisible", "--classname",
                       "^tilvex.exe$"]).split()

    def find_window(self, name=None):
        for window in self.windows():
            if name is None or self.title(window) == name:
                return window
        return None

    def wait_gone(self, window):
        wait_for(f'the window "{self.title(window)}" to close',
                 lambda: window not in self.windows())

    def focus(self, window):
        # No window manager: Wine activates the window that gets the focus.
        self.x(["xdotool", "windowfocus", "--sync", str(window)])

    def wait_exit(self):
        if not self.detached_pid:
            return super().wait_exit()
        # Not this driver's child: its end shows, its status does not.
        wait_for("the game's window to close", lambda: self.window not in self.windows())
        wait_for(f"the game's process {self.detached_pid} to end",
                 lambda: not os.path.exists(f"/proc/{self.detached_pid}"))
        return 0


def state_of(_args):
    """tools/wine-run's folder for these cases, named by TILVEX_WINE_STATE."""
    return os.path.abspath(os.environ["TILVEX_WINE_STATE"])


# --- the cases -------------------------------------------------------------


def visible_rectangle(session, window):
    """A window's rectangle as Windows 10 and 11 show it, and Qt counts it.

    Their resizing borders left, right and below are invisible and belong to
    no window's size; Wine draws them, so they are taken off here. The board
    lies at the main window's client edge, which is where that border ends;
    the game's other windows have the same frame.
    """
    left, top, width, height = session.outer_geometry(window)
    border = session.board_origin[0]
    return left + border, top, width - 2 * border, height - border


def case_window(args):
    with WineSession(args.program, state_of(args)) as session:
        window = session.window
        check(session.title(window) == TITLE, f'caption "{session.title(window)}"')
        check(session.board() == SOLVED, f"start board {show(session.board())}")
        # Found whole, the board is in the client area below the menu bar.
        left, top, width, height = visible_rectangle(session, window)
        check((width, height) == OUTER_SIZE, f"outer size {(width, height)}, wanted {OUTER_SIZE}")
        off_centre = (2 * left + width - SCREEN[0], 2 * top + height - SCREEN[1])
        check(all(abs(d) <= 2 for d in off_centre),
              f"the window sits at {left},{top}, not centred on the {SCREEN} screen")

        out = session.x(["xprop", "-id", window, "-notype", "_MOTIF_WM_HINTS", "_NET_WM_ICON"])
        motif = re.search(r"_MOTIF_WM_HINTS = (.*)", out)
        hints = [int(v, 16) for v in re.findall(r"0x[0-9a-f]+", motif.group(1))] if motif else []
        check(len(hints) == 5 and hints[0] & 1 and not hints[1] & MWM_FUNC_MAXIMIZE,
              f"the window offers to maximise: {out!r}")
        # The program icon as the taskbar and the Alt+Tab switcher take it.
        icons = re.findall(r"Icon \((\d+) x (\d+)\)", out)
        check(("16", "16") in icons and ("32", "32") in icons, f"window icon sizes {icons}")

        # Dragging the caption moves the window: the frame takes the mouse.
        start = session.outer_geometry(window)
        grip = (start[0] + start[2] // 2, start[1] + 8)
        session.x(["xdotool", "mousemove", "--sync", str(grip[0]), str(grip[1]),
                   "mousedown", "1", "mousemove", "--sync", str(grip[0] + 20), str(grip[1] + 10),
                   "mousemove", "--sync", str(grip[0] + 40), str(grip[1] + 20), "mouseup", "1"])
        wait_for("the window to follow its caption",
                 lambda: session.outer_geometry(window)[:2] == (start[0] + 40, start[1] + 20))
        # Dragging its bottom-right corner, as a player would: the size comes back.
        before = session.outer_geometry(window)
        corner = (before[0] + before[2] - 2, before[1] + before[3] - 2)
        session.x(["xdotool", "mousemove", "--sync", str(corner[0]), str(corner[1]),
                   "mousedown", "1", "mousemove", "--sync", str(corner[0] + 60),
                   str(corner[1] + 40), "mousemove", "--sync", str(corner[0] + 120),
                   str(corner[1] + 80), "mouseup", "1"])
        wait_for(f"the window to return to {before}",
                 lambda: session.outer_geometry(window) == before)
        wait_for("the board to show again after the resize", lambda: session.board() == SOLVED)

        session.key("Escape")
        status = session.wait_exit()
        check(status == 0, f"the game ended with status {status}")


def case_new_game(args):
    with WineSession(args.program, state_of(args)) as session:
        # The same first game as on Linux: the generator has no other seed.
        session.key("ctrl+n")
        wanted = walked(SOLVED, FIRST_WALK)
        session.wait_board(f"the board {show(wanted)}", lambda b: b == wanted)
        check(session.title(session.window) == TITLE, "the caption after the new game")


def case_moves(args):
    with WineSession(args.program, state_of(args)) as session:
        _, confirm = play_to_victory_question(session)
        # "OK" is the default: a new game from the solved board.
        session.key("Return")
        session.wait_gone(confirm)
        session.wait_board("the first game after the victory",
                           lambda b: b == walked(SOLVED, FIRST_WALK))


def case_about(args):
    with WineSession(args.program, state_of(args)) as session, Keys(session) as keyboard:
        # Along the menu bar to "&?" and down into its menu, "&О программе" first.
        keyboard.tap("Alt_L", "Right", "Down", "Return")
        about = session.wait_window("О программе")
        left, top, width, height = visible_rectangle(session, about)
        # Its client area is 327 pixels wide; nothing but the caption is added.
        check(width == 327, f"the about box is {width} pixels wide")
        off_centre = (2 * left + width - SCREEN[0], 2 * top + height - SCREEN[1])
        check(all(abs(d) <= 2 for d in off_centre),
              f"the about box sits at {left},{top}, {width} x {height}, not centred on the "
              f"{SCREEN} screen")
        keyboard.tap("Escape")
        session.wait_gone(about)
        check(session.board() == SOLVED, "the board changed behind the about box")
        keyboard.tap("Escape")
        status = session.wait_exit()
        check(status == 0, f"the game ended with status {status}")


DPI_KEY = r"HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts"


def set_dpi(session, dpi):
    """The screen's dots per inch for the Wine programs started from now on."""
    done = session.wine(["reg", "add", DPI_KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d",
                         str(dpi), "/f"], log="reg.log")
    check(done.wait(timeout=PATIENCE) == 0, f"reg add LogPixels {dpi}: {session.log('reg.log')}")
    session.end_wine()


def visible_within_border(geometry, wanted):
    """geometry's visible rectangle if it is wanted, give or take the pixel a
    fractional scale rounds, within a border of Windows' own (left, right and
    below, of any width it has at this scale); else None."""
    left, top, width, height = geometry
    for border in range(0, 13):
        if abs(height - border - wanted[1]) <= 1 and abs(width - 2 * border - wanted[0]) <= 1:
            return left + border, top, width - 2 * border, height - border
    return None


def check_field_edge(session, dialog, scale):
    """The settings' step field (columns 230 to 272 of 290 at 96 dpi) keeps its
    right edge: the last column that differs from the dialog's background right
    of it is the field's frame, not its blank inside cut off."""
    left, top, width, height = session.outer_geometry(dialog)
    client = (round(290 * scale), round(225 * scale))
    border = (width - client[0]) // 2
    origin = (left + border, top + height - border - client[1])
    screen_width, pixels, _ = session.screenshot()

    def column(x, rows):
        offset = lambda y: ((origin[1] + y) * screen_width + origin[0] + x) * 3
        return [pixels[offset(y):offset(y) + 3] for y in rows]

    rows = range(round(25 * scale), round(34 * scale))
    inside = column(round(262 * scale), rows)
    background = column(round(284 * scale), rows)
    check(inside != background, "the step field cannot be told from the dialog")
    last = max(x for x in range(round(262 * scale), round(284 * scale))
               if column(x, rows) != background)
    check(column(last, rows) != inside,
          f"the step field has no right edge at scale {scale}: its inside ends at column {last}")


def scaled_case(dpi):
    """The game at dpi dots per inch: the 96-dpi sizes scaled by dpi / 96 and
    Windows' frame at its own scale, centred, and the settings whole."""
    scale = dpi / 96

    def case(args):
        with WineSession(args.program, state_of(args), start=False) as session:
            try:
                set_dpi(session, dpi)
                session.game = session.wine([session.game_path], log="tilvex.log")
                window = wait_for("the main window", lambda: session.find_window(TITLE),
                                  timeout=START_PATIENCE)
                session.window = window
                wanted = (round(OUTER_SIZE[0] * scale), round(OUTER_SIZE[1] * scale))
                left, top, _, _ = wait_for(
                    f"a window of {wanted} within its border",
                    lambda: visible_within_border(session.outer_geometry(window), wanted))
                off_centre = (2 * left + wanted[0] - SCREEN[0], 2 * top + wanted[1] - SCREEN[1])
                check(all(abs(d) <= 3 for d in off_centre),
                      f"the window sits at {left},{top}, not centred on the {SCREEN} screen")
                session.focus(window)
                session.key("ctrl+o")
                dialog = session.wait_window("Настройка")
                check_field_edge(session, dialog, scale)
                session.focus(dialog)
                session.key("Escape")
                session.wait_gone(dialog)
                session.focus(window)
                session.key("Escape")
                check(session.wait_exit() == 0, "the game did not end cleanly")
            finally:
                set_dpi(session, 96)
    return case


def case_liveness(args):
    """A long drawn walk: Windows never counts the game hung, and a click
    during the walk waits for its end."""
    watcher = os.path.join(os.path.dirname(os.path.abspath(args.program)),
                           "tilvex-hungwatch.exe")
    with WineSession(args.program, state_of(args),
                     settings=settings_record(262144, 0, True)) as session:
        session.key("ctrl+n")
        watch = session.wine([watcher, "20"], log="hungwatch.log")
        wait_for("the walk to start",
                 lambda: (session.title(session.window) or "").startswith("Расчёт ("))
        # The game menu's title in the menu bar: handled, it would drop its menu.
        left, top, _, _ = session.geometry(session.window)
        session.click(left + session.board_origin[0] + 12, top + session.board_origin[1] - 10)
        status = watch.wait(timeout=120)
        check(status == 0, f"IsHungAppWindow during the walk: {session.log('hungwatch.log')}")
        check(session.windows() == [session.window], "a click during the walk opened the menu")
        print(session.log("hungwatch.log").strip())


def check_eight_steps(session):
    """The saved count is in force: the first walk stops after 8 steps."""
    session.focus(session.window)
    session.key("ctrl+n")
    wanted = walked(SOLVED, FIRST_WALK[:8])
    session.wait_board(f"the board {show(wanted)}", lambda b: b == wanted)


def case_settings(args):
    with WineSession(args.program, state_of(args)) as session:
        check(read_file(session.settings_path) is None, "a settings file before any save")
        save_steps(session, "8")
        written = read_file(session.settings_path)
        check(written == settings_record(8, 0, False),
              f"beside the .exe: {written!r}, wanted the 9 bytes of 8, 0, 0")
        check(sorted(os.listdir(session.folder)) == sorted(
            ["tilvex.exe", "Tilvex.ini", "elsewhere", "home", "runtime", "tilvex.log",
             "xvfb.log"]), f"the game's folder holds {sorted(os.listdir(session.folder))}")
        check(not os.listdir(session.workdir), "a file was written to the working folder")
        check_eight_steps(session)
        session.key("Escape")
        check(session.wait_exit() == 0, "the game did not end cleanly")
        # The next start reads it back.
        session.start_game()
        check_eight_steps(session)


def clear_app_data(session):
    shutil.rmtree(os.path.join(session.app_data, "Tilvex"), ignore_errors=True)


def case_per_user(args):
    with WineSession(args.program, state_of(args), player=True) as session:
        try:
            check(read_file(session.settings_path) is None, "a settings file before any save")
            save_steps(session, "8")
            written = read_file(session.settings_path)
            check(written == settings_record(8, 0, False),
                  f"{session.settings_path} holds {written!r}")
            games = os.path.dirname(session.game_path)
            check(os.listdir(games) == ["tilvex.exe"], f"the game's folder holds "
                  f"{os.listdir(games)}")
            session.key("Escape")
            check(session.wait_exit() == 0, "the game did not end cleanly")
            session.start_game()
            check_eight_steps(session)
        finally:
            clear_app_data(session)


def case_shortcuts_ru(args):
    # Windows' Russian layout gives the letter keys the virtual-key codes of
    # the US keys at their places, and types Cyrillic: what Wine hands a
    # program with the X layouts us,ru and the Russian one in force. With ru
    # alone Wine gives those keys spare codes that no Windows layout has.
    with WineSession(args.program, state_of(args), layout="us,ru") as session, \
            Keys(session) as keyboard:
        keyboard.lock_group(1)
        typed = (keyboard.keysym(KEY_AT_N, 1), keyboard.keysym(KEY_AT_O, 1))
        check(typed == (XK_Cyrillic_te, XK_Cyrillic_shcha),
              f"under ru the N and O keys type {typed}")
        session.focus(session.window)
        control = keyboard.keycode("Control_L")
        # Alt alone enters the menu bar; the first Esc only leaves it.
        keyboard.tap("Alt_L")
        keyboard.tap("Escape")
        keyboard.chord(control, KEY_AT_N)
        wanted = walked(SOLVED, FIRST_WALK)
        session.wait_board("the first game after Ctrl and the N key under ru, after Alt and Esc",
                           lambda b: b == wanted)
        keyboard.chord(control, KEY_AT_O)
        dialog = session.wait_window("Настройка")
        keyboard.tap("Escape")
        session.wait_gone(dialog)
        keyboard.tap("Escape")
        status = session.wait_exit()
        check(status == 0, f"the game ended with status {status}")


def uninstall_entry(session):
    """The uninstall entry's string values, or None without one, as Windows' reg.exe exports them."""
    out = session.prefix_path("users", session.account, "Temp", "entry.reg")
    if os.path.exists(out):
        os.remove(out)
    key = UNINSTALL_KEYS + "\\" + fact("TILVEX_APP_ID")
    exporter = session.wine(["reg", "export", key, "Z:" + out, "/y"], log="reg.log")
    exporter.wait(timeout=PATIENCE)
    if not os.path.exists(out):
        return None
    with open(out, "rb") as file:
        text = file.read().decode("utf-16")
    unescape = lambda value: re.sub(r'\\(.)', r'\1', value)
    return {name: unescape(value)
            for name, value in re.findall(r'^"([^"]+)"="(.*)"\r?$', text, re.M)}


def case_installer(args):
    # The installer beside the program, as the build makes them.
    version = fact("TILVEX_VERSION")
    setup = os.path.join(os.path.dirname(os.path.abspath(args.program)),
                         f"tilvex-{version}-setup.exe")
    with WineSession(args.program, state_of(args), player=True, start=False) as session:
        copy = os.path.join(session.folder, os.path.basename(setup))
        shutil.copy2(setup, copy)
        installed = session.prefix_path("Program Files", "Tilvex")
        shortcut = session.prefix_path(SHORTCUT)
        try:
            # The silent install, as an administrator would script it.
            installer = session.wine([copy, "/S"], log="setup.log")
            status = installer.wait(timeout=120)
            check(status == 0, f"the installer ended with {status}: {session.log('setup.log')}")
            check(sorted(os.listdir(installed)) == ["tilvex.exe", "uninstall.exe"],
                  f"Program Files holds {sorted(os.listdir(installed))}")
            with open(session.game_path, "rb") as ours, \
                    open(os.path.join(installed, "tilvex.exe"), "rb") as theirs:
                check(ours.read() == theirs.read(), "the installed tilvex.exe differs")
            check(os.path.isfile(shortcut), f"no Start-menu entry {shortcut}")
            entry = uninstall_entry(session)
            check(entry is not None, "no uninstall entry")
            expected = {"DisplayName": TITLE, "DisplayVersion": version,
                        "Publisher": fact("TILVEX_PUBLISHER"),
                        "DisplayIcon": r"C:\Program Files\Tilvex\tilvex.exe,0",
                        "UninstallString": r'"C:\Program Files\Tilvex\uninstall.exe"'}
            for name, value in expected.items():
                check(entry.get(name) == value, f"uninstall entry {name} = {entry.get(name)!r}, "
                      f"wanted {value!r}")

            # Players may read and run Program Files, not write there; Wine
            # keeps Windows' rights apart, so the folder's own mode says it.
            os.chmod(installed, 0o555)
            # Started as players start it: from its Start-menu entry.
            session.start_game(["start", "/unix", shortcut], detached=True)
            save_steps(session, "8")
            written = read_file(session.settings_path)
            check(written == settings_record(8, 0, False),
                  f"{session.settings_path} holds {written!r}")
            check(sorted(os.listdir(installed)) == ["tilvex.exe", "uninstall.exe"],
                  f"Program Files holds {sorted(os.listdir(installed))} after the save")
            session.focus(session.window)
            session.key("Escape")
            session.wait_exit()

            # Later, the administrator's silent uninstall; NSIS runs it from a
            # copy in the temporary folder and returns at once. A fresh Wine
            # session: the last one may hold the ended game's file a moment.
            session.end_wine()
            os.chmod(installed, 0o755)
            uninstaller = session.wine([os.path.join(installed, "uninstall.exe"), "/S"],
                                       log="uninstall.log")
            check(uninstaller.wait(timeout=120) == 0, "the uninstaller failed to start")
            wait_for("the uninstaller to remove the game",
                     lambda: not os.path.exists(installed) and not os.path.exists(shortcut),
                     timeout=120)
            wait_for("the uninstall entry to go", lambda: uninstall_entry(session) is None)
            # The players' own settings stay theirs.
            check(read_file(session.settings_path) == settings_record(8, 0, False),
                  "the uninstaller took the player's settings")
        finally:
            if os.path.isdir(installed):
                os.chmod(installed, 0o755)
            clear_app_data(session)


CASES = {
    "windows_window": case_window,
    "windows_new_game": case_new_game,
    "windows_moves": case_moves,
    "windows_about": case_about,
    # 125 %, the most common laptop setting, 150 % and 175 %.
    **{f"windows_scaled_{dpi}": scaled_case(dpi) for dpi in (120, 144, 168)},
    "windows_settings": case_settings,
    "windows_liveness": case_liveness,
    "windows_per_user": case_per_user,
    "windows_shortcuts_ru": case_shortcuts_ru,
    "windows_installer": case_installer,
}


if __name__ == "__main__":
    # Wine starts slowly the first time in a session.
    sys.exit(main(CASES, __doc__, limit=200))
