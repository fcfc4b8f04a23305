#!/usr/bin/env python3
"""Plays the built game on Wayland: weston nested in a private X server, real input through it;
and what the game tells a headless weston about itself."""

import re
import sys

from e2elib import (PLAIN_WESTON, CELL, FIRST_WALK, SOLVED, TITLE, OutputReading, Session, check, fact,
                    main, show, wait_for, walked)

BOARD = 4 * CELL
# The compositor's screen, inside a somewhat larger X screen.
OUTPUT = (640, 480)
# Qt's own drawn title bar and border on Wayland, as its decoration plugin draws them.
TITLE_BAR = 30
BORDER = 3
# Where its maximise button sits, counted from the title bar's top right corner.
MAXIMISE_FROM_RIGHT = 40
BUTTON_FROM_TOP = 15
MIN_OUTER = (264, 302)
SOCKET = "wayland-tilvex"
class WaylandSession(OutputReading, Session):
    """The game as a Wayland client of weston, whose output is a window on a private X server.

    The X server carries xdotool's input to weston and shows weston's output, so
    the screenshots of the base class read what the compositor drew.
    """

    def __init__(self, program):
        super().__init__(program)
        self.weston = None

    def client_env(self):
        env = self.env()
        # Only Wayland: without an X display Qt cannot fall back to it.
        env.pop("DISPLAY", None)
        env.update({"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": SOCKET})
        return env

    def start_game(self):
        self.weston = self.start_weston(OUTPUT, socket=SOCKET, nested=True, config=PLAIN_WESTON)
        self.window = wait_for("the compositor's output window", lambda: self.x(
            ["xdotool", "search", "--class", "^Weston Compositor$"]).split())[0]
        self.start_client(env=self.client_env())

    def check_board_in_place(self, what):
        # Read at the board's first place: a window moved or resized fails it.
        self.wait_board(f"the solved board in its place {what}", lambda b: b == SOLVED)


def case_wayland(args):
    with WaylandSession(args.program) as session:
        left, top, right, bottom = session.window_frame()
        width, height = right - left, bottom - top
        board_left, board_top = session.board_origin
        check(width == MIN_OUTER[0], f"the window is {width} wide, wanted {MIN_OUTER[0]}")
        check(height >= MIN_OUTER[1], f"the window is {height} high, less than {MIN_OUTER[1]}")
        # The client area ends with the board: grown just enough, and nothing is cut.
        check(board_left == left + BORDER and board_top + BOARD == bottom - BORDER,
              f"the board sits at {board_left},{board_top} in a window at "
              f"{left},{top} to {right},{bottom}")
        check(board_top - top > TITLE_BAR, "no room for the menu bar above the board")

        session.point(right - MAXIMISE_FROM_RIGHT, top + BUTTON_FROM_TOP)
        session.x(["xdotool", "click", "1"])
        session.park()
        session.check_board_in_place("after a click on maximise")
        # Maximised even for a moment, the window would have moved to the corner.
        check(session.window_frame() == (left, top, right, bottom),
              f"the window is at {session.window_frame()} after maximise")

        session.point((left + right) // 2, top + BUTTON_FROM_TOP)
        session.x(["xdotool", "click", "--repeat", "2", "--delay", "80", "1"])
        session.park()
        session.check_board_in_place("after a double click on the title")
        check(session.window_frame() == (left, top, right, bottom),
              f"the window is at {session.window_frame()} after a double click on the title")

        session.key("ctrl+n")
        wanted = walked(SOLVED, FIRST_WALK)
        session.wait_board(f"the board {show(wanted)} after Ctrl+N", lambda b: b == wanted)
        session.key("Escape")
        status = session.wait_exit()
        check(status == 0, f"the game ended with status {status}: {session.log('tilvex.log')}")


class ProtocolSession(Session):
    """The game on a headless weston, every request it sends logged by libwayland."""

    def env(self):
        env = super().env()
        env.pop("DISPLAY", None)
        env.update({"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": SOCKET})
        return env

    def start_display(self):
        self.start_weston(OUTPUT, socket=SOCKET)

    def start_game(self):
        self.game = self.spawn([self.game_path], cwd=self.workdir, log="protocol.log",
                               env=dict(self.env(), WAYLAND_DEBUG="client"))

    def requests(self, request):
        """The distinct arguments of every xdg_toplevel request so far of that name."""
        self.alive(self.game, "protocol.log")
        pattern = rf'xdg_toplevel@\d+\.{request}\("(.*)"\)$'
        return {m.group(1) for m in re.finditer(pattern, self.log("protocol.log"), re.M)}


def case_wayland_desktop_id(args):
    # Docks find the desktop entry's icon by the xdg-toplevel app id.
    with ProtocolSession(args.program) as session:
        titles = wait_for("the game's window title", lambda: session.requests("set_title"))
        ids = wait_for("an app id", lambda: session.requests("set_app_id"))
        wanted = fact("TILVEX_APP_ID")
        check(ids == {wanted}, f"app id {sorted(ids)}, wanted {wanted}")
        check(titles == {TITLE}, f"title {sorted(titles)}, wanted {TITLE}")


CASES = {"wayland": case_wayland, "wayland_desktop_id": case_wayland_desktop_id}


if __name__ == "__main__":
    sys.exit(main(CASES, __doc__))
