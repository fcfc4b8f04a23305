#!/usr/bin/env python3
"""Plays the built game on a private X server with real key and mouse events:
bare, under openbox, and under other keyboard layouts."""

import ctypes
import os
import re
import select
import subprocess
import sys
import time

from e2elib import (CASE_LIMIT, FIRST_WALK, KEY_AT_B, KEY_AT_G, KEY_AT_N, KEY_AT_O, OUTER_SIZE,
                    PATIENCE, SCREEN, SOLVED, TITLE, XK_Cyrillic_shcha, XK_Cyrillic_te, XK_n, XK_o,
                    CaptionSpy, Failure, Keys, Session, check, fact, main,
                    play_to_victory_question, popups, read_file, save_steps,
                    settings_record, show, wait_for, walked)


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
    wanted = [int(size) for size in fact("TILVEX_ICON_SIZES").split(",") if int(size) <= 128]
    check(sorted(int(w) for w, h in icons if w == h) == wanted,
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


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class Pinger:
    """Asks a window whether its program is alive, as a window manager does:
    _NET_WM_PING sent to the window, answered by the program sending it back to
    the root window."""

    CLIENT_MESSAGE = 33
    # Qt sends the answer to those who hear of the root window's own changes
    # (or redirect its children's: the window manager).
    STRUCTURE_NOTIFY_MASK = 1 << 17
    XEVENT_SIZE = 192

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XInternAtom.restype = ctypes.c_ulong
        self.x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                        ctypes.c_long, ctypes.c_void_p]
        self.x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self.display = self.x11.XOpenDisplay(display.encode())
        check(self.display, f"cannot open the display {display}")
        self.d = ctypes.c_void_p(self.display)
        self.root = self.x11.XDefaultRootWindow(self.d)
        self.protocols = self.x11.XInternAtom(self.d, b"WM_PROTOCOLS", 0)
        self.ping_atom = self.x11.XInternAtom(self.d, b"_NET_WM_PING", 0)
        self.x11.XSelectInput(self.d, self.root, self.STRUCTURE_NOTIFY_MASK)
        self.serial = 1000

    def close(self):
        if self.display:
            self.x11.XCloseDisplay(self.d)
            self.display = None

    def ping(self, window, timeout):
        """Seconds the answer took; None when none came within timeout."""
        self.serial += 1
        event = XClientMessageEvent(type=self.CLIENT_MESSAGE, window=int(window),
                                    message_type=self.protocols, format=32)
        event.data[:] = [self.ping_atom, self.serial, int(window), 0, 0]
        sent = time.monotonic()
        self.x11.XSendEvent(self.d, int(window), 0, 0, ctypes.byref(event))
        self.x11.XFlush(self.d)
        raw = ctypes.create_string_buffer(self.XEVENT_SIZE)
        fd = self.x11.XConnectionNumber(self.d)
        while True:
            while self.x11.XPending(self.d):
                self.x11.XNextEvent(self.d, raw)
                got = XClientMessageEvent.from_buffer_copy(raw)
                if (got.type == self.CLIENT_MESSAGE and got.message_type == self.protocols
                        and got.data[0] == self.ping_atom and got.data[1] == self.serial):
                    return time.monotonic() - sent
            left = sent + timeout - time.monotonic()
            if left <= 0:
                return None
            select.select([fd], [], [], left)


def case_liveness(args):
    """A long drawn walk: the game answers the window manager's ping, and a
    click during the walk waits for its end."""
    # Long enough to act in the middle of it, short enough to wait for.
    with Session(args.program, settings=settings_record(65536, 0, True)) as session:
        pinger = Pinger(session.display)
        try:
            idle = pinger.ping(session.window, PATIENCE)
            check(idle is not None, "the idle game did not answer _NET_WM_PING")
            captions = CaptionSpy(session)
            session.key("ctrl+n")
            check(PROGRESS.fullmatch(captions.next()), "the walk did not start")
            took = pinger.ping(session.window, 1.0)
            check(took is not None, "no answer to _NET_WM_PING within 1 s during the walk")
            # The game menu's title in the menu bar: handled, it would drop its menu.
            left, top, _, _ = session.geometry(session.window)
            session.click(left + 20, top + 8)
            # The click has reached the game once a later ping is answered.
            check(pinger.ping(session.window, 1.0) is not None, "a later ping went unanswered")
            caption = session.title(session.window)
            check(PROGRESS.fullmatch(caption or ""), f'the walk ended too soon: "{caption}"')
            check(not popups(session), "a click during the walk opened the menu")
            # Kept, not lost: the menu drops once the walk is over.
            wait_for("the walk to end", lambda: session.title(session.window) == TITLE,
                     timeout=CASE_LIMIT / 2)
            wait_for("the menu the queued click opens", lambda: popups(session))
            print(f"pings answered in {idle * 1000:.0f} ms idle, {took * 1000:.0f} ms walking")
        finally:
            pinger.close()


def case_moves(args):
    with Session(args.program) as session:
        # Diagonal to the empty corner, and two cells away in its row: no move.
        session.click_cell(10)
        session.click_cell(13)
        one_move, confirm = play_to_victory_question(session)
        session.key("Escape")
        session.wait_gone(confirm)
        # A new game in place of Cancel would have shuffled the board before
        # this click is handled.
        session.click_cell(11)
        session.wait_board("the solved board to take a move again", lambda b: b == one_move)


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


def set_layout(session, keyboard, layouts, expected):
    """Sets the layouts and checks what the N and O keys type in each group."""
    done = subprocess.run(["setxkbmap", "-layout", layouts], env=session.env(),
                          capture_output=True, timeout=PATIENCE)
    check(done.returncode == 0, f"setxkbmap {layouts}: {done.stderr.decode(errors='replace')}")
    for group, (at_n, at_o) in enumerate(expected):
        typed = (keyboard.keysym(KEY_AT_N, group), keyboard.keysym(KEY_AT_O, group))
        check(typed == (at_n, at_o),
              f"{layouts} group {group + 1}: the N and O keys type {typed}, wanted {(at_n, at_o)}")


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
    "liveness": case_liveness,
    "settings": case_settings,
    "escape_exits": case_escape_exits,
    "deep_folder": case_deep_folder,
    "system_wide": case_system_wide,
    "shortcuts_ru": case_shortcuts_ru,
    "shortcuts_us_ru": case_shortcuts_us_ru,
    "dialogs_managed": case_dialogs_managed,
    # Ctrl+N held through a drawn shuffle: one more game at most, and Esc obeyed after it.
    "held_new_game": case_held_new_game,
    **{f"escape_after_{name}": escape_case(path) for name, path in ESCAPE_PATHS.items()},
}


if __name__ == "__main__":
    sys.exit(main(CASES, __doc__))
