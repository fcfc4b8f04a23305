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
        # WINEDLLOVERRIDES for the programs started from now on.
        self.overrides = None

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
        if self.overrides:
            env["WINEDLLOVERRIDES"] = self.overrides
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


def case_planted_dlls(args):
    # A stand-in for each Windows DLL that the game loads at first use, each
    # leaving a marker when loaded, beside the .exe as a web page could drop
    # them into a downloads folder. windows_imports keeps the DLLs loaded at
    # start to the KnownDLLs, which Windows never takes from there.
    planted = fact("TILVEX_PLANTED_DIR")
    standins = sorted(name for name in os.listdir(planted) if name.lower().endswith(".dll"))
    check(standins, f"no stand-in DLLs in {planted}")
    names = [name[:-4] for name in standins]
    with WineSession(args.program, state_of(args), start=False) as session:
        # Wine takes its own DLL for some of these names whatever lies in the
        # folder; native first, it takes the folder's, as Windows does.
        session.overrides = ",".join(names) + "=n,b"
        for name in standins:
            shutil.copy2(os.path.join(planted, name), session.folder)
        markers = [os.path.join(session.folder, name + ".loaded") for name in standins]
        # The stand-ins are taken when asked for the old way, by name from
        # the program's own folder first, and leave their markers.
        probe = os.path.join(session.folder, "tilvex_dllprobe.exe")
        shutil.copy2(os.path.join(planted, "tilvex_dllprobe.exe"), probe)
        status = session.wine([probe, *names], log="probe.log").wait(timeout=START_PATIENCE)
        untaken = [name for name, marker in zip(standins, markers) if not os.path.exists(marker)]
        check(status == 0 and not untaken, f"a program asking by name did not load the planted "
              f"{untaken} (status {status}): {session.log('probe.log')}")
        for marker in markers:
            os.remove(marker)
        os.remove(probe)

        taken = lambda: [name for name, marker in zip(standins, markers) if os.path.exists(marker)]
        try:
            session.start = True
            session.start_game()
            # What draws and themes every window, and the settings file's calls.
            session.key("ctrl+n")
            wanted = walked(SOLVED, FIRST_WALK)
            session.wait_board(f"the board {show(wanted)}", lambda b: b == wanted)
            session.key("ctrl+o")
            dialog = session.wait_window("Настройка")
            session.key("Escape")
            session.wait_gone(dialog)
            session.focus(session.window)
            session.key("Escape")
            status = session.wait_exit()
        except Failure as failure:
            # A stand-in's functions do nothing: the game may die of one it took.
            if taken():
                raise Failure(f"{failure}; it loaded the planted {taken()}") from failure
            raise
        check(not taken(), f"the game loaded the planted {taken()} from its own folder")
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


def copy_installer(args, session):
    """The installer the build made beside the program, copied into session's folder."""
    setup = os.path.join(os.path.dirname(os.path.abspath(args.program)),
                         f"tilvex-{fact('TILVEX_VERSION')}-setup.exe")
    copy = os.path.join(session.folder, os.path.basename(setup))
    shutil.copy2(setup, copy)
    return copy


def installed_files():
    """What the installer puts into the game's folder, sorted."""
    return sorted(["tilvex.exe", "uninstall.exe", fact("TILVEX_INSTALLED_MARKER")])


def case_installer(args):
    # The installer beside the program, as the build makes them.
    version = fact("TILVEX_VERSION")
    with WineSession(args.program, state_of(args), player=True, start=False) as session:
        copy = copy_installer(args, session)
        installed = session.prefix_path("Program Files", "Tilvex")
        shortcut = session.prefix_path(SHORTCUT)
        try:
            # The silent install, as an administrator would script it.
            installer = session.wine([copy, "/S"], log="setup.log")
            status = installer.wait(timeout=120)
            check(status == 0, f"the installer ended with {status}: {session.log('setup.log')}")
            files = installed_files()
            check(sorted(os.listdir(installed)) == files,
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

            # Nothing lands in the install, not even from one who may write
            # there (Wine keeps Windows' rights apart, and the folder's own
            # mode lets this player write): the settings go to their own folder.
            # Started as players start it: from its Start-menu entry.
            session.start_game(["start", "/unix", shortcut], detached=True)
            save_steps(session, "8")
            written = read_file(session.settings_path)
            check(written == settings_record(8, 0, False),
                  f"{session.settings_path} holds {written!r}")
            check(sorted(os.listdir(installed)) == files,
                  f"Program Files holds {sorted(os.listdir(installed))} after the save")
            session.focus(session.window)
            session.key("Escape")
            session.wait_exit()

            # Later, the administrator's silent uninstall; NSIS runs it from a
            # copy in the temporary folder and returns at once. A fresh Wine
            # session: the last one may hold the ended game's file a moment.
            session.end_wine()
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


def run_wine(session, argv, log):
    """argv's exit status under Wine, once it ends."""
    return session.wine(argv, log=log).wait(timeout=120)


def file_bytes(path):
    with open(path, "rb") as file:
        return file.read()


# What the installer and uninstaller end with when /S could not close the game.
EXIT_GAME_RUNNING = 3


def case_installer_running(args):
    version = fact("TILVEX_VERSION")
    with WineSession(args.program, state_of(args), player=True, start=False) as session:
        copy = copy_installer(args, session)
        where = r"C:\Games\Tilvex"
        games = session.prefix_path("Games", "Tilvex")
        game = os.path.join(games, "tilvex.exe")
        uninstaller = os.path.join(games, "uninstall.exe")
        key = UNINSTALL_KEYS + "\\" + fact("TILVEX_APP_ID")
        try:
            # An older version, in a folder of the player's choice.
            status = run_wine(session, [copy, "/S", "/D=" + where], "setup.log")
            check(status == 0, f"the first install ended with {status}")
            status = run_wine(session, ["reg", "add", key, "/v", "DisplayVersion", "/d", "0.9.0",
                                        "/f"], "reg.log")
            check(status == 0, f"reg add DisplayVersion: {session.log('reg.log')}")
            with open(game, "ab") as file:
                file.write(b"an older build")

            # Reinstalled over it while it runs: /S closes the game and
            # replaces it in place.
            session.start_game([game])
            status = run_wine(session, [copy, "/S"], "setup.log")
            check(status == 0, f"the reinstall ended with {status}: {session.log('setup.log')}")
            check(session.wait_exit() == 0, "the game did not end cleanly when asked to close")
            check(file_bytes(game) == file_bytes(session.game_path),
                  "the reinstall left the older tilvex.exe")
            check(sorted(os.listdir(games)) == installed_files(),
                  f"{where} holds {sorted(os.listdir(games))}")
            default = session.prefix_path("Program Files", "Tilvex")
            check(not os.path.exists(default), f"the reinstall went to {default} too")
            entry = uninstall_entry(session) or {}
            check(entry.get("DisplayVersion") == version and entry.get("InstallLocation") == where,
                  f"the uninstall entry after the reinstall: {entry}")

            # A game that cannot close now, its settings dialog open: /S
            # fails and changes nothing, installing or uninstalling.
            session.start_game([game])
            session.key("ctrl+o")
            dialog = session.wait_window("Настройка")
            before = {name: os.stat(os.path.join(games, name)).st_mtime_ns
                      for name in os.listdir(games)}
            status = run_wine(session, [copy, "/S"], "setup.log")
            check(status == EXIT_GAME_RUNNING, f"the install beside a game that would not close "
                  f"ended with {status}")
            # In place (_?=), the uninstaller's own status: without it,
            # it runs from a copy and returns at once.
            status = run_wine(session, [uninstaller, "/S", "_?=" + where], "uninstall.log")
            check(status == EXIT_GAME_RUNNING, f"the uninstall beside a game that would not "
                  f"close ended with {status}")
            after = {name: os.stat(os.path.join(games, name)).st_mtime_ns
                     for name in os.listdir(games)}
            check(after == before, f"{where} changed: {before} became {after}")
            check(uninstall_entry(session) is not None, "the uninstall entry went")
            check(session.find_window("Настройка") == dialog, "the settings dialog went")

            # Its dialog closed, the silent uninstall closes the game and
            # removes it all.
            session.key("Escape")
            session.wait_gone(dialog)
            status = run_wine(session, [uninstaller, "/S"], "uninstall.log")
            check(status == 0, f"the uninstaller failed to start: {status}")
            check(session.wait_exit() == 0, "the game did not end cleanly when asked to close")
            wait_for("the uninstaller to remove the game", lambda: not os.path.exists(games),
                     timeout=120)
            wait_for("the uninstall entry to go", lambda: uninstall_entry(session) is None)
        finally:
            shutil.rmtree(session.prefix_path("Games"), ignore_errors=True)
            session.wine(["reg", "delete", key, "/f"], log="reg.log").wait(timeout=PATIENCE)
            clear_app_data(session)


def installer_window(session):
    """The installer's visible window, its pages or its question; None without one."""
    found = session.x(["xdotool", "search", "--onlyvisible", "--classname",
                       r"^tilvex-.*-setup\.exe$"]).split()
    return found[-1] if found else None


def press_in(session, window, key):
    """Clicks window's client area, which gives it the focus, and presses key there."""
    left, top, _, _ = session.geometry(window)
    session.x(["xdotool", "mousemove", "--sync", str(left + 12), str(top + 40), "click", "1"])
    session.key(key)


def case_installer_asks(args):
    with WineSession(args.program, state_of(args), player=True) as session:
        copy = copy_installer(args, session)
        installed = session.prefix_path("Program Files", "Tilvex")
        try:
            # The player starts the installer while the game runs: it asks
            # to have the game closed, in Russian, before any page.
            installer = session.wine([copy], log="setup.log")
            question = wait_for("the installer's question", lambda: installer_window(session),
                                timeout=START_PATIENCE)
            title = session.title(question)
            check(title.startswith("Установка " + TITLE), f"the question's caption {title!r}")
            check(not os.path.exists(installed), "the installer wrote before the game closed")
            # Retry with the game still running asks again.
            press_in(session, question, "Return")
            question = wait_for("the question again", lambda: installer_window(session))
            check(not os.path.exists(installed), "the installer wrote while the game ran")

            # The player closes the game and retries: the pages follow.
            session.click_cell(15)
            session.key("Escape")
            check(session.wait_exit() == 0, "the game did not end cleanly")
            press_in(session, question, "Return")
            # The folder page's default button installs; the finish page's
            # ends the installer, its «Запустить Тилвекс» ticked.
            wait_for("the folder page", lambda: installer_window(session) not in (None, question))
            session.key("Return")
            wait_for("the game to be installed",
                     lambda: sorted(os.listdir(installed)) == installed_files()
                     if os.path.isdir(installed) else False, timeout=120)
            finish = wait_for("the finish page", lambda: installer_window(session))
            press_in(session, finish, "Return")
            check(installer.wait(timeout=PATIENCE) == 0, f"the installer ended with "
                  f"{installer.returncode}: {session.log('setup.log')}")
            # Started from the finish page: the installed game.
            session.detached_pid = True
            session.window = wait_for("the installed game's window",
                                      lambda: session.find_window(TITLE), timeout=START_PATIENCE)
            out = session.x(["xprop", "-id", session.window, "-notype", "_NET_WM_PID"])
            match = re.search(r"= (\d+)", out)
            check(match, f"the game's window names no process: {out!r}")
            session.detached_pid = int(match.group(1))
            with open(f"/proc/{session.detached_pid}/cmdline", "rb") as file:
                command = file.read().decode(errors="replace")
            check(command.startswith(r"C:\Program Files\Tilvex\tilvex.exe"),
                  f"the finish page started {command!r}")
            session.focus(session.window)
            session.key("Escape")
            session.wait_exit()
        finally:
            session.end_wine()
            uninstaller = os.path.join(installed, "uninstall.exe")
            if os.path.exists(uninstaller):
                run_wine(session, [uninstaller, "/S", r"_?=C:\Program Files\Tilvex"],
                         "uninstall.log")
            shutil.rmtree(installed, ignore_errors=True)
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
    "windows_planted_dlls": case_planted_dlls,
    "windows_installer_running": case_installer_running,
    "windows_installer_asks": case_installer_asks,
}


if __name__ == "__main__":
    # Wine starts slowly the first time in a session.
    sys.exit(main(CASES, __doc__, limit=200))
