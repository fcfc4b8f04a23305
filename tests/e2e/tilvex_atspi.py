#!/usr/bin/env python3
"""The built game as a screen reader meets it: AT-SPI on a private session bus, read through pyatspi."""

import os
import sys
import time

from e2elib import SOLVED, Failure, Session, check, main, show, wait_for, walked

# A press that opens a dialog must come back long before D-Bus gives up (25 s).
PROMPT = 3.0
FIELD_NAME = "Количество итераций для новой игры"


class AccessibleSession(Session):
    """The game on a private X server, with its own session bus and accessibility bus."""

    def __init__(self, program):
        super().__init__(program)
        self.bus = None
        self.atspi = None

    def env(self):
        env = super().env()
        env.pop("AT_SPI_BUS_ADDRESS", None)
        if self.bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus
            # Whatever the desktop's settings say, the game talks to AT-SPI.
            env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        return env

    def start_game(self):
        socket = os.path.join(self.folder, "session-bus")
        self.spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                    f"--address=unix:path={socket}"], log="dbus.log")
        wait_for("the session bus", lambda: os.path.exists(socket))
        self.bus = f"unix:path={socket}"
        self.spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                   log="at-spi.log")
        wait_for("the accessibility bus", lambda: self.x(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"]))
        # pyatspi finds its buses from this process's environment when first imported.
        os.environ.update({k: v for k, v in self.env().items()
                           if k in ("DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "XDG_RUNTIME_DIR")})
        import pyatspi
        self.atspi = pyatspi
        super().start_game()

    def application(self):
        desktop = self.atspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and app.name == "tilvex":
                return app
        return None

    def find(self, root, role, name=None):
        return self.atspi.findDescendant(
            root, lambda a: a is not None and a.getRole() == role
            and (name is None or a.name == name))

    def board_table(self):
        app = wait_for("the game on the accessibility bus", self.application)
        table = wait_for("the board as a table",
                         lambda: self.find(app, self.atspi.ROLE_TABLE))
        return table.queryTable()

    def press_menu(self, name):
        """Presses the menu item through AT-SPI; returns how long the call took."""
        app = self.application()
        item = wait_for(f'the menu item "{name}"',
                        lambda: self.find(app, self.atspi.ROLE_MENU_ITEM, name))
        action = item.queryAction()
        check(action.nActions >= 1, f'"{name}" offers no action')
        started = time.monotonic()
        try:
            action.doAction(0)
        except Exception as error:  # the bus gave up waiting: the call blocked
            raise Failure(f'pressing "{name}" failed after '
                          f"{time.monotonic() - started:.1f} s: {error}") from None
        return time.monotonic() - started


def read_table(table):
    """Cell names by index, with the row and column the table gives each index."""
    cells = []
    for index in range(table.nRows * table.nColumns):
        row, column = table.getRowAtIndex(index), table.getColumnAtIndex(index)
        cells.append((row, column, table.getAccessibleAt(row, column).name))
    return cells


def names(board):
    """What the table's cells should be called for a board: numbers, empty for the gap."""
    return [(i // 4, i % 4, str(n) if n else "") for i, n in enumerate(board)]


def case_atspi_board(args):
    with AccessibleSession(args.program) as session:
        table = session.board_table()
        check((table.nRows, table.nColumns) == (4, 4),
              f"the table has {table.nRows} rows and {table.nColumns} columns")
        check(read_table(table) == names(SOLVED), f"the table reads {read_table(table)}")
        empty = table.getAccessibleAt(3, 3)
        check(empty.queryAction().nActions == 0, "the empty cell offers an action")

        # The tile above the empty corner, pressed as a screen reader presses it.
        tile = table.getAccessibleAt(2, 3)
        check(tile.name == "12", f'cell 2, 3 is called "{tile.name}"')
        tile.queryAction().doAction(0)
        moved = walked(SOLVED, (11,))
        session.wait_board(f"the board {show(moved)} on screen", lambda b: b == moved)
        wait_for("the table to read the moved tile", lambda: read_table(table) == names(moved))


def case_atspi_dialogs(args):
    with AccessibleSession(args.program) as session:
        for item, caption in (("Параметры", "Настройка"), ("О программе", "О программе")):
            took = session.press_menu(item)
            check(took < PROMPT, f'pressing "{item}" took {took:.1f} s to return')
            dialog = session.wait_window(caption)
            if caption == "Настройка":
                app = session.application()
                field = wait_for("the number field",
                                 lambda: session.find(app, session.atspi.ROLE_TEXT))
                check(field.name == FIELD_NAME, f'the number field is called "{field.name}"')
            session.focus(dialog)
            session.key("Escape")
            session.wait_gone(dialog)
        # Still playing, and Esc still ends the game.
        session.focus(session.window)
        session.key("Escape")
        status = session.wait_exit()
        check(status == 0, f"the game ended with status {status}")


CASES = {"atspi_board": case_atspi_board, "atspi_dialogs": case_atspi_dialogs}


if __name__ == "__main__":
    sys.exit(main(CASES, __doc__))
