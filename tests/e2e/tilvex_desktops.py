#!/usr/bin/env python3
"""The built game on the desktops players run, one window manager or compositor started
once per desktop: the window's size and board, every window's maximise, full screen,
title-bar double-click and resize handed back, the main window centred and the
dialogs over repeated openings, a minimised dialog that never locks the game,
and Esc."""

import os
import re
import subprocess
import sys
from dataclasses import dataclass, field

from e2elib import (OUTER_SIZE, PATIENCE, SOLVED, TITLE, Failure, OutputReading, Session, check,
                    main, show, wait_for, walked)

SCREEN = (1024, 768)
MENU_BAR_MAX = 40
# Openings of each dialog: a fault that shows one time in four goes unseen
# in all of them with a chance of (3/4)^16, about one in a hundred.
OPENINGS = 16
# Every dialog and how it is opened: Ctrl+O, Alt then the "?" menu, a range error
# in the settings, the victory after two moves.
DIALOGS = ("Настройка", "О программе", "Error", "Confirm")
# How far a centred frame may sit from the work area's centre, in half pixels:
# one for an odd size, four more for the two pixels fluxbox now and then
# leaves a dialog above it. A dialog off by half its size, the fault to catch,
# is a hundred pixels off.
CENTRE_SLACK = 5


@dataclass(frozen=True)
class Desktop:
    """How a desktop runs: an X11 window manager on the X server, or a Wayland
    compositor nested in it; the platform the game must end up on (as Qt picks
    it from the session, unless forced); the window manager's own keys; on
    Wayland, the border below the client area of the frame that is drawn."""
    window_manager: str = None
    compositor: str = None
    current_desktop: str = ""
    forced_platform: str = None
    runs_on: str = "x11"
    scale: float = 1
    keys: dict = field(default_factory=dict)
    bottom_border: int = 0
    # On Wayland, how the compositor minimises the active window: its key, or
    # its title-bar button at this offset from the frame's top-right corner.
    minimise: object = None
    # On Wayland, the main window's maximise button at this offset from its
    # frame's top-right corner; the key held while the right button resizes a
    # window from anywhere in it, where the compositor draws the frames (else
    # the toolkit's right border is dragged).
    maximise_button: tuple = None
    resize_key: str = None

    @property
    def session_type(self):
        return "wayland" if self.compositor else "x11"


DESKTOPS = {
    "openbox": Desktop(window_manager="openbox"),
    "kwin_x11": Desktop(window_manager="kwin_x11", current_desktop="KDE",
                        keys={"maximise": "super+Prior"}),
    "mutter_x11": Desktop(window_manager="mutter", current_desktop="GNOME",
                          keys={"maximise": "super+Up"}),
    "xfwm4": Desktop(window_manager="xfwm4", current_desktop="XFCE",
                     keys={"maximise": "alt+F10", "fullscreen": "alt+F11"}),
    "fluxbox": Desktop(window_manager="fluxbox",
                       keys={"maximise": "alt+F10", "fullscreen": "alt+F11"}),
    "icewm": Desktop(window_manager="icewm",
                     keys={"maximise": "alt+F10", "fullscreen": "alt+F11"}),
    # Judged against openbox at scale 1.
    "openbox_scale_1.5": Desktop(window_manager="openbox", scale=1.5),
    "openbox_scale_2": Desktop(window_manager="openbox", scale=2),
    # GNOME's session as a player has it: the game chooses Xwayland there.
    "mutter_wayland": Desktop(compositor="mutter", current_desktop="GNOME",
                              keys={"maximise": "super+Up"}),
    "kwin_xwayland": Desktop(compositor="kwin", current_desktop="KDE", forced_platform="xcb",
                             keys={"maximise": "super+Prior"}),
    # The Wayland clients: Qt's own title bars on mutter and weston, KWin's on KWin.
    "mutter_wayland_native": Desktop(compositor="mutter", current_desktop="GNOME",
                                     forced_platform="wayland", runs_on="wayland",
                                     bottom_border=3, minimise="super+h",
                                     maximise_button=(-40, 15),
                                     keys={"maximise": "super+Up"}),
    "kwin_wayland": Desktop(compositor="kwin", current_desktop="KDE", runs_on="wayland",
                            minimise=(-78, 17), maximise_button=(-40, 15), resize_key="super",
                            keys={"maximise": "super+Prior"}),
    "weston": Desktop(compositor="weston", runs_on="wayland", forced_platform="wayland",
                      bottom_border=3, maximise_button=(-40, 15),
                      keys={"maximise": "super+shift+m", "fullscreen": "super+shift+f"}),
}


class DesktopSession(OutputReading, Session):
    def __init__(self, program, desktop):
        super().__init__(program, window_manager=desktop.window_manager, screen=SCREEN,
                         scale=desktop.scale)
        self.desktop = desktop

    def env(self):
        env = super().env()
        env.pop("QT_QPA_PLATFORM")
        if self.desktop.forced_platform:
            env["QT_QPA_PLATFORM"] = self.desktop.forced_platform
        env["XDG_SESSION_TYPE"] = self.desktop.session_type
        if self.desktop.current_desktop:
            env["XDG_CURRENT_DESKTOP"] = self.desktop.current_desktop
        if self.xwayland:
            env["DISPLAY"], authority = self.xwayland
            if authority:
                env["XAUTHORITY"] = authority
        if self.wayland_socket:
            env["WAYLAND_DISPLAY"] = self.wayland_socket
        if self.native:
            # The protocol trace in the game's log shows what each action asked of
            # the compositor and what it offered: proof that the action happened.
            env["WAYLAND_DEBUG"] = "client"
        return env

    @property
    def native(self):
        return self.desktop.runs_on == "wayland"

    @property
    def managed(self):
        # On Wayland the compositor is the window manager of its Xwayland.
        return not self.native

    def start_display(self):
        self.start_x(self.screen)
        self.start_session_bus()
        if self.desktop.window_manager:
            self.start_window_manager(self.desktop.window_manager)
        else:
            self.start_compositor(self.desktop.compositor, self.screen,
                                  xwayland=not self.native)

    def start_game(self):
        if not self.native:
            super().start_game()
            return
        # The compositor's window fills the X server's screen.
        out = self.x(["xwininfo", "-root"])
        self.window = str(int(re.search(r"Window id: (0x[0-9a-f]+)", out).group(1), 16))
        env = self.env()
        env.pop("DISPLAY", None)
        self.start_client(env, black_desktop=self.desktop.compositor == "kwin")

    def click(self, x, y, repeat=1):
        if self.native:
            OutputReading.click(self, x, y, repeat)
            return
        Session.click(self, x, y, repeat)
        if self.desktop.compositor:
            # A nested compositor draws the pointer into the picture the board
            # is read from: it rests in the screen's last pixel, off every window.
            corner = (SCREEN[0] - 1, SCREEN[1] - 1)
            self.screen_x(["xdotool", "mousemove", *map(str, corner)])
            wait_for("the pointer to rest", lambda: self.pointer() == corner)

    def find_window(self, name=None):
        if self.native:
            return OutputReading.find_window(self, name)
        return Session.find_window(self, name)

    def board(self):
        if self.native:
            return OutputReading.board(self)
        return Session.board(self)

    def locate_board(self):
        if self.native:
            return OutputReading.locate_board(self)
        return Session.locate_board(self)

    # --- what the window manager shows ---------------------------------

    def work_area(self):
        out = self.x(["xprop", "-root", "-notype", "_NET_WORKAREA"])
        match = re.search(r"= (\d+), (\d+), (\d+), (\d+)", out)
        return tuple(int(g) for g in match.groups()) if match else (0, 0) + SCREEN

    def states(self, window):
        out = self.x(["xprop", "-id", str(window), "-notype", "_NET_WM_STATE"])
        return set(re.findall(r"_NET_WM_STATE_(\w+)", out))

    def active_window(self):
        out = self.x(["xprop", "-root", "-notype", "_NET_ACTIVE_WINDOW"])
        match = re.search(r"window id # (0x[0-9a-f]+)", out)
        return str(int(match.group(1), 16)) if match else None

    def viewable(self, window):
        return "IsViewable" in self.x(["xwininfo", "-id", str(window)])

    def barrier(self):
        """Returns once the window manager has handled every request sent before:
        it handles them in order, so a state asked for last shows they are done.
        The main window takes that state on every desktop, a dialog not always.
        Now and then fluxbox drops the request; one sent again proves the same."""
        window = self.window
        for change, wanted in (("add", True), ("remove", False)):
            for attempt in range(1, 4):
                self.x(["wmctrl", "-i", "-r", str(window), "-b", f"{change},above"])
                try:
                    wait_for("the window manager to catch up",
                             lambda: ("ABOVE" in self.states(window)) == wanted, timeout=5)
                    break
                except Failure:
                    if attempt == 3:
                        raise

    def open_dialog(self, name):
        """Opens the dialog captioned name from the main window; returns its window."""
        if name == "Настройка":
            self.focus(self.window)
            self.key("ctrl+o")
        elif name == "О программе":
            self.focus(self.window)
            self.key("alt", "Right", "Down", "Return")
        elif name == "Error":
            settings = self.open_dialog("Настройка")
            self.focus(settings)
            self.type_text("7")
            self.key("Return")
        else:
            self.click_cell(11)
            self.wait_board("tile 12 to slide down", lambda b: b == walked(SOLVED, (11,)))
            self.click_cell(15)
        return self.wait_window(name)

    def close_dialog(self, name, dialog):
        self.focus(dialog)
        self.key("Escape")
        self.wait_gone(dialog)
        if name == "Error":
            settings = self.wait_window("Настройка")
            self.focus(settings)
            self.key("Escape")
            self.wait_gone(settings)


def off_centre(session, window):
    """How far the window's frame sits from the work area's centre, in half pixels."""
    left, top, width, height = session.outer_geometry(window)
    area_left, area_top, area_width, area_height = session.work_area()
    return (2 * (left - area_left) + width - area_width,
            2 * (top - area_top) + height - area_height)


def wholly_on_screen(session, window):
    left, top, width, height = session.outer_geometry(window)
    return left >= 0 and top >= 0 and left + width <= SCREEN[0] and top + height <= SCREEN[1]


def check_start(session, reference=None):
    """The whole board below the menu bar, and no band below it beyond what the
    outer size leaves; scaled, the scale-1 content scaled and the same frame."""
    window = session.window
    check(session.title(window) == TITLE, f'caption "{session.title(window)}"')
    check(session.frame_extents(window), "the window manager did not frame the window")
    _, top, width, height = session.geometry(window)
    left_frame, right_frame, top_frame, bottom_frame = session.frame_extents(window)
    outer = (width + left_frame + right_frame, height + top_frame + bottom_frame)
    board_left, board_top = session.board_origin
    board = 4 * session.cell
    band = height - board_top - board
    check(board_top > 0 and board_top <= MENU_BAR_MAX * session.scale,
          f"the board starts {board_top} below the client's top")
    check(band >= 0 and board_left + board <= width, "the board is cut")
    if session.scale == 1:
        check(outer[0] == OUTER_SIZE[0] or width == board,
              f"outer width {outer[0]}: grown though the board had room")
        check(outer[1] == OUTER_SIZE[1] or band == 0,
              f"outer height {outer[1]}: grown and a band of {band} below the board")
        check(outer[1] >= OUTER_SIZE[1] and outer[0] >= OUTER_SIZE[0],
              f"outer size {outer}, smaller than {OUTER_SIZE}")
    else:
        scale_1_band, scale_1_height = reference
        check(band <= scale_1_band * session.scale + 1,
              f"a band of {band} below the board at scale {session.scale}, "
              f"{scale_1_band} at scale 1")
        check(abs(height - scale_1_height * session.scale) <= session.scale,
              f"the client is {height} high at scale {session.scale}, {scale_1_height} at 1")
    check(wholly_on_screen(session, window), "the window is not wholly on screen")
    return band, height


def title_bar_point(session, window):
    left, top, width, _ = session.outer_geometry(window)
    top_frame = session.frame_extents(window)[2]
    return left + width // 2, top + max(top_frame // 2, 1)


def imposed_actions(session):
    """Each way a player or the desktop may try to change a window's size or state."""
    actions = {
        "maximise": lambda w: session.x(["wmctrl", "-i", "-r", w, "-b",
                                          "add,maximized_vert,maximized_horz"]),
        "full screen": lambda w: session.x(["wmctrl", "-i", "-r", w, "-b", "add,fullscreen"]),
        "title-bar double-click": lambda w: session.click(*title_bar_point(session, w), repeat=2),
        "resize": lambda w: session.x(["xdotool", "windowsize", w, "500", "400"]),
    }
    for action, keys in session.desktop.keys.items():
        actions[f"{action} key {keys}"] = (
            lambda w, keys=keys, state=KEY_STATES[action]: press_twice(session, w, keys, state))
    return actions


# The state each of a window manager's keys stands for, as _NET_WM_STATE names it.
KEY_STATES = {"maximise": "_NET_WM_STATE_MAXIMIZED_", "fullscreen": "_NET_WM_STATE_FULLSCREEN"}


def press_twice(session, window, keys, state):
    """Presses keys; once the window manager has set the state they stand for and
    the game has handed it back, presses them again, as a player does: the state
    set anew must be handed back too. Where the window manager never sets it for
    this window, once is all there is."""
    news = f"states-{window}.log"
    spy = session.spawn(["xprop", "-spy", "-id", window, "_NET_WM_STATE"], log=news)
    try:
        wait_for("the window's states to be watched", lambda: session.log(news))
        before = session.outer_geometry(window)
        for press in (1, 2):
            seen = session.log(news).count(state)
            session.focus(window)
            session.key(keys)
            try:
                wait_for(f"{keys} to set {state}", lambda: session.log(news).count(state) > seen,
                         timeout=3)
            except Failure:
                if press == 1:
                    return
                raise Failure(f"{keys}, pressed again, did not set {state}") from None
            if press == 1:
                wait_handed_back(session, window, before, f"the window after {keys}")
    finally:
        spy.kill()
        spy.wait()


def handed_back(session, window, before):
    return (session.viewable(window) and not session.states(window) &
            {"MAXIMIZED_VERT", "MAXIMIZED_HORZ", "FULLSCREEN", "SHADED", "HIDDEN"}
            and session.outer_geometry(window) == before)


def wait_handed_back(session, window, before, what):
    """Waits for the window to come back to before, its outer geometry; fails
    with where it is instead."""
    try:
        wait_for(f"{what} to come back", lambda: handed_back(session, window, before),
                 timeout=10)
    except Failure:
        raise Failure(f"{what}: at {session.outer_geometry(window)} with "
                      f"{sorted(session.states(window))}, was at {before}") from None


def check_handed_back(session, window, name):
    before = session.outer_geometry(window)
    for action, act in imposed_actions(session).items():
        act(window)
        session.barrier()
        if "SHADED" in session.states(window):
            # A window manager that rolls a window up into its title bar on
            # a double click (fluxbox) leaves its size alone; the player
            # rolls it down again.
            session.x(["wmctrl", "-i", "-r", window, "-b", "remove,shaded"])
            session.barrier()
        wait_handed_back(session, window, before, f"{name} after {action}")
        check(wholly_on_screen(session, window), f"{name} is off screen after {action}")


def check_centred(session, window, name, opening):
    try:
        wait_for(f"{name} to sit centred", lambda: session.frame_extents(window) and
                 all(abs(d) <= CENTRE_SLACK for d in off_centre(session, window)), timeout=5)
    except Failure:
        raise Failure(f"{name}, opening {opening}, sits off the work area's centre by "
                      f"{off_centre(session, window)} half-pixels") from None


def check_minimised_dialog(session):
    """A minimised dialog comes back when its main window is activated, and keeps its keys."""
    dialog = session.open_dialog("Настройка")
    session.x(["xdotool", "windowminimize", dialog])
    session.barrier()
    # A window manager may refuse, or minimise the main window with the dialog;
    # then the taskbar is the way back, and it activates the main window.
    how = "minimising it"
    if not session.viewable(dialog) and session.viewable(session.window):
        session.click_cell(11)
        how = "a click on the main window"
    elif not session.viewable(dialog):
        session.x(["wmctrl", "-i", "-a", session.window])
        how = "the main window activated from the taskbar"
    wait_for(f"the minimised dialog to come back in front after {how}",
             lambda: session.viewable(dialog) and "HIDDEN" not in session.states(dialog)
             and session.active_window() == dialog)
    session.close_dialog("Настройка", dialog)
    check(session.board() == SOLVED, f"the click moved a tile past the dialog: "
          f"{show(session.board())}")


def check_native_start(session):
    """The whole board, and no band below it beyond what the outer size leaves,
    read from what the compositor drew."""
    left, top, right, bottom = session.window_frame()
    width, height = right - left, bottom - top
    board_left, board_top = session.board_origin
    board = 4 * session.cell
    band = bottom - session.desktop.bottom_border - board_top - board
    check(width >= OUTER_SIZE[0] and height >= OUTER_SIZE[1],
          f"the window is {width} x {height}, less than {OUTER_SIZE}")
    check(board_left >= left and board_left + board <= right and band >= 0,
          f"the board at {board_left},{board_top} is cut in a window at {left},{top} to "
          f"{right},{bottom}")
    # A board read from the screen may sit up to two pixels off where a plain
    # band lies above it.
    check(height == OUTER_SIZE[1] or band <= 2,
          f"the window is {height} high, grown, with a band of {band} below the board")
    return left, top, right, bottom


def activate_main(session, frame):
    """A click on the menu bar right of its menus: the main window active, nothing chosen."""
    left, _, right, _ = frame
    session.click(right - 12, session.board_origin[1] - 6)
    session.park()


def wait_output(session, what, changed_from=None, same_as=None):
    """Waits for the compositor's output to settle other than changed_from, or as
    same_as; returns it. The game must stay alive meanwhile."""
    last = [None]

    def settled():
        previous, last[0] = last[0], session.output_rows()
        session.alive(session.game, "tilvex.log")
        if last[0] != previous:
            return False
        return last[0] != changed_from if same_as is None else last[0] == same_as
    wait_for(what, settled)
    return last[0]


def run_native(session):
    """What a Wayland client is held to: its size and board whatever frame the
    compositor gives it; the settings dialog opens and Esc closes it, after which
    the main window takes keys again; where the compositor can minimise it, the
    dialog never locks the game; Esc ends the game with status 0. Where windows
    go is the compositor's."""
    frame = check_native_start(session)
    activate_main(session, frame)
    before = wait_output(session, "the main window active")
    session.key("ctrl+o")
    wait_output(session, '"Настройка" to show', changed_from=before)
    session.key("Escape")
    wait_output(session, '"Настройка" to close', same_as=before)
    session.key("ctrl+o")
    wait_output(session, '"Настройка" to show again', changed_from=before)
    session.key("Escape")
    wait_output(session, '"Настройка" to close again', same_as=before)
    # Where the main window and its board are: the toolkit's title may be drawn a
    # pixel or two aside after a state, which is no fault.
    left, top, right, bottom = frame
    check_native_actions(session, "the main window", native_actions(session, top, right, bottom,
                                                                     main=True),
                         lambda _rows: session.locate_board() == session.board_origin
                         and session.window_frame() == frame)
    session.key("ctrl+o")
    shown = wait_output(session, '"Настройка" to show for the actions', changed_from=before)
    edge, (right, top) = new_window_edge(before, shown)
    bottom = max(y for _, y in edge) + 1
    check_native_actions(session, '"Настройка"', native_actions(session, top, right, bottom),
                         lambda rows: drawn_as(rows, shown, edge))
    session.key("Escape")
    wait_output(session, '"Настройка" to close after the actions', same_as=before)
    if session.desktop.minimise:
        check_native_minimised_dialog(session, before)
    session.key("Escape")
    status = session.wait_exit()
    check(status == 0, f"the game ended with status {status}: {session.log('tilvex.log')[-400:]}")


def native_actions(session, top, right, bottom, main=False):
    """Each way a player may try to change the active window on a Wayland desktop,
    given its frame's top, right and bottom on the output: the compositor's keys,
    a title-bar double-click, the main window's maximise button, a resize drag."""
    desktop = session.desktop
    actions = {f"{action} key {keys}": lambda keys=keys: session.key(keys)
               for action, keys in desktop.keys.items()}
    # Right of the title's middle, clear of the buttons and of the window menu
    # at the left, which a double-click would close.
    actions["title-bar double-click"] = lambda: session.click(right - 100, top + 10, repeat=2)
    if main and desktop.maximise_button:
        dx, dy = desktop.maximise_button
        actions["maximise button"] = lambda: session.click(right + dx, top + dy)
    middle = (top + bottom) // 2
    # Outwards, unless that leaves the output (weston puts a window at its right).
    reach = 80 if right + 80 < SCREEN[0] else -80
    if desktop.resize_key:
        actions["resize"] = lambda: session.drag(right - 40, middle, reach, 60,
                                                 modifier=desktop.resize_key)
    elif main:
        # A dialog's own title bar leaves it no border to drag.
        actions["resize"] = lambda: session.drag(right - 2, middle, reach, 0)
    return actions


# A size the compositor offers a window of the game only when it maximises,
# makes full screen or resizes it: none of them is as wide or as high.
BEYOND_ANY_WINDOW = (300, 360)


def compositor_acted(news):
    """Whether the protocol trace news shows the game asking the compositor to move,
    resize, maximise or fill the screen with a window, or the compositor offering
    a size beyond every window of the game."""
    if re.search(r"-> xdg_toplevel@\d+\.(set_maximized|set_fullscreen|move|resize)\(", news):
        return True
    return any(int(w) >= BEYOND_ANY_WINDOW[0] or int(h) >= BEYOND_ANY_WINDOW[1]
               for w, h in re.findall(r"xdg_toplevel@\d+\.configure\((\d+), (\d+),", news))


def check_native_actions(session, name, actions, back):
    """Each action on the active window reaches the compositor (the protocol trace
    shows it) and is handed back (back(rows) once the output settles), the game alive."""
    for action, act in actions.items():
        seen = len(session.log("tilvex.log"))
        act()
        try:
            wait_for(f"{action} to reach the compositor",
                     lambda: compositor_acted(session.log("tilvex.log")[seen:]), timeout=10)
        except Failure:
            raise Failure(f"{name}: {action} asked nothing of the compositor, which "
                          f"offered nothing") from None
        wait_for(f"{name} back after {action}",
                 lambda: back(wait_output(session, f"{name} to settle after {action}")))


def unlike(rows, other, x, y):
    """Whether a pixel differs between two outputs by more than a compositor's
    dithering of its background does."""
    a, b = OutputReading.pixel(rows, x, y), OutputReading.pixel(other, x, y)
    return max(abs(p - q) for p, q in zip(a, b)) > 24


def drawn_as(rows, shown, edge):
    """Whether the window whose edge pixels are edge is drawn in rows as it was in shown."""
    return not any(unlike(rows, shown, x, y) for x, y in edge)


def new_window_edge(before, after):
    """The pixels of the right edge of the window drawn in after and not in before,
    which reaches further right than every window before it; its top-right corner."""
    width = len(before[0]) // 3
    right = max(x for x in range(width)
                if any(unlike(after, before, x, y) for y in range(len(before))))
    edge = [(x, y) for y in range(len(before)) for x in range(right - 7, right + 1)
            if unlike(after, before, x, y)]
    return edge, (right + 1, min(y for _, y in edge))


def check_native_minimised_dialog(session, before):
    """A dialog the compositor minimises comes back in front once the main window is
    activated, takes its keys again, and lets no click through to the board."""
    session.key("ctrl+o")
    shown = wait_output(session, '"Настройка" to show', changed_from=before)
    edge, (right, top) = new_window_edge(before, shown)

    def drawn(rows):
        return drawn_as(rows, shown, edge)
    how = session.desktop.minimise
    if isinstance(how, str):
        session.key(how)
    else:
        # The button takes a click once it shows the pointer over it.
        session.point(right + how[0], top + how[1])
        wait_output(session, "the minimise button under the pointer", changed_from=shown)
        session.screen_x(["xdotool", "click", "1"])
        session.park()
    if not drawn(wait_output(session, '"Настройка" minimised or back')):
        # Still away: a click on a tile activates the main window.
        session.click_cell(11)
    wait_for('the minimised "Настройка" to come back in front',
             lambda: session.alive(session.game, "tilvex.log") and drawn(session.output_rows()))
    # Back in front with the keyboard: Esc closes it.
    session.key("Escape")
    wait_for('"Настройка" to close after it came back',
             lambda: session.alive(session.game, "tilvex.log")
             and not drawn(wait_output(session, "the output to settle")))
    check(session.board() == SOLVED, f"a click moved a tile past the dialog: "
          f"{show(session.board())}")


def save_picture(session, folder, name, rect):
    """Writes the screen's rect (left, top, right, bottom) to folder/name.png."""
    left, top, right, bottom = rect
    os.makedirs(folder, exist_ok=True)
    done = subprocess.run(["import", "-silent", "-window", "root", "-crop",
                           f"{right - left}x{bottom - top}+{left}+{top}", "+repage", "-strip",
                           os.path.join(folder, f"{name}.png")],
                          env=session.screen_env(), timeout=PATIENCE)
    check(done.returncode == 0, "import could not take the picture")


def run_desktop(args, name, reference=None, only_start=False):
    desktop = DESKTOPS[name]
    with DesktopSession(args.program, desktop) as session:
        if session.native:
            if args.pictures:
                save_picture(session, args.pictures, name, session.window_frame())
            return run_native(session)
        result = check_start(session, reference)
        if args.pictures and not only_start:
            left, top, width, height = session.outer_geometry(session.window)
            save_picture(session, args.pictures, name, (left, top, left + width, top + height))
        if only_start or desktop.scale != 1:
            return result
        check_centred(session, session.window, "the main window", 1)
        check_handed_back(session, session.window, "the main window")
        for dialog_name in DIALOGS:
            dialog = session.open_dialog(dialog_name)
            check_centred(session, dialog, dialog_name, 1)
            check_handed_back(session, dialog, dialog_name)
            session.close_dialog(dialog_name, dialog)
            session.wait_board("the solved board", lambda b: b == SOLVED)
        for dialog_name in DIALOGS:
            for opening in range(1, OPENINGS + 1 if dialog_name in ("Настройка", "Confirm") else 5):
                dialog = session.open_dialog(dialog_name)
                check_centred(session, dialog, dialog_name, opening)
                session.close_dialog(dialog_name, dialog)
        check_minimised_dialog(session)
        session.focus(session.window)
        session.key("Escape")
        status = session.wait_exit()
        check(status == 0, f"the game ended with status {status}")
        return result


def desktop_case(name):
    def case(args):
        desktop = DESKTOPS[name]
        reference = None
        if desktop.scale != 1:
            reference = run_desktop(args, re.sub(r"_scale_.*", "", name), only_start=True)
        run_desktop(args, name, reference)
    return case


CASES = {f"desktop_{name}": desktop_case(name) for name in DESKTOPS}


if __name__ == "__main__":
    def pictures_option(parser):
        parser.add_argument("--pictures", metavar="FOLDER",
                            help="also save a picture of the main window as FOLDER/<desktop>.png")
    sys.exit(main(CASES, __doc__, limit=240, options=pictures_option))
