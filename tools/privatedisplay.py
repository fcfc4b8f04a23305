"""Private display servers for tests, tools and benchmarks, and polling for what they do.

A PrivateDisplay owns a fresh folder (logs, a private XDG_RUNTIME_DIR) and every
process it starts: a virtual X server, a window manager on it, a Wayland
compositor headless or nested in it. Its processes die with the Python process
that started them, and close() ends them in reverse order.
"""

import ctypes
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time

# Generous: the machine may be busy with builds.
PATIENCE = 30.0
# How much of a log that ended a process a failure quotes: its last words,
# not a protocol trace of many pages.
LAST_WORDS = 3000


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, probe, timeout=PATIENCE, interval=0.05):
    """Polls probe until it returns something truthy, and returns that; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


def die_with_parent():
    # Children must not outlive a driver killed by a timeout.
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


# Window managers for an X server, each as its desktop runs it; the ones that
# talk D-Bus get the display's own session bus.
WINDOW_MANAGERS = {
    "openbox": ["openbox", "--sm-disable"],
    "kwin_x11": ["kwin_x11"],
    "mutter": ["mutter", "--x11", "--sm-disable"],
    "xfwm4": ["xfwm4", "--compositor=off"],
    "fluxbox": ["fluxbox"],
    "icewm": ["icewm"],
}
NEEDS_BUS = {"kwin_x11", "mutter", "xfwm4"}
# Files a window manager reads from its home folder: fluxbox would otherwise
# set a wallpaper with an image viewer, and report in a window of its own
# when that is slow to start.
WINDOW_MANAGER_FILES = {
    "fluxbox": {".fluxbox/overlay": "background: none\n"},
}

# Wayland compositors that run as a window on this X server, each also the
# window manager of an Xwayland server of its own (weston never here).
COMPOSITORS = ("weston", "mutter", "kwin")
# A plain weston: a background of one colour, no panel, no animations and no
# on-screen keyboard.
PLAIN_WESTON = """\
[core]
idle-time=0
[shell]
panel-position=none
background-image=
background-color=0xff204060
animation=none
startup-animation=none
focus-animation=none
close-animation=none
[input-method]
path=
"""
# KWin's decorations throw shadows well beyond the window; without them a
# window's edge is where its frame ends.
COMPOSITOR_FILES = {
    "kwin": {".config/breezerc": "[Common]\nShadowSize=ShadowNone\n"},
}


class PrivateDisplay:
    """A fresh folder and the display servers and programs started in it.

    env() is what every spawned process gets; subclasses extend it.
    """

    def __init__(self, prefix="tilvex-display-"):
        self.folder = tempfile.mkdtemp(prefix=prefix)
        self.processes = []
        self.display = None
        self.wayland_socket = None
        self.bus = None
        # The Xwayland server of a nested compositor: its display and authority file.
        self.xwayland = None

    def __enter__(self):
        return self

    def __exit__(self, *_exc):
        self.close()
        return False

    def stop_processes(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.processes.clear()

    def close(self):
        self.stop_processes()
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)
            self.folder = None

    @property
    def runtime_dir(self):
        return os.path.join(self.folder, "runtime")

    def env(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        os.makedirs(self.runtime_dir, mode=0o700, exist_ok=True)
        env["XDG_RUNTIME_DIR"] = self.runtime_dir
        if self.display:
            env["DISPLAY"] = self.display
        if self.bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus
        return env

    def server_env(self):
        """What a display server, window manager or compositor itself runs with."""
        return {k: v for k, v in self.env().items() if not k.startswith("QT_")}

    def spawn(self, argv, cwd=None, log=None, pass_fds=(), stdout=None, user=None, env=None):
        """Starts argv with env() (or env), its output in the folder's file log."""
        out = open(os.path.join(self.folder, log), "wb") if log else stdout or subprocess.DEVNULL
        as_user = {"user": user, "group": user, "extra_groups": []} if user is not None else {}
        try:
            process = subprocess.Popen(argv, env=env or self.env(), cwd=cwd or self.folder,
                                       stdin=subprocess.DEVNULL, stdout=out,
                                       stderr=subprocess.STDOUT, pass_fds=pass_fds,
                                       preexec_fn=die_with_parent, **as_user)
        finally:
            if log:
                out.close()
        self.processes.append(process)
        return process

    def log(self, name):
        try:
            with open(os.path.join(self.folder, name), "rb") as file:
                return file.read().decode(errors="replace").strip()
        except OSError:
            return ""

    def alive(self, process, log):
        """True while process runs; fails with its log once it has ended."""
        if process.poll() is not None:
            raise Failure(f"{log.rsplit('.', 1)[0]} ended with status {process.returncode}: "
                          f"{self.log(log)[-LAST_WORDS:]}")
        return True

    def x(self, argv, env=None):
        """Output of an X tool run with env() (or env), empty when it fails (xdotool
        finding nothing, say)."""
        done = subprocess.run(argv, env=env or self.env(), capture_output=True,
                              timeout=PATIENCE)
        return done.stdout.decode(errors="replace") if done.returncode == 0 else ""

    # --- servers --------------------------------------------------------

    def start_x(self, size, depth=24):
        """A virtual X server of size (width, height); sets self.display."""
        read_end, write_end = os.pipe()
        try:
            # No reset when the last client leaves: one starting meanwhile would be refused.
            self.spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                        f"{size[0]}x{size[1]}x{depth}", "-nolisten", "tcp", "-noreset"],
                       log="xvfb.log", pass_fds=(write_end,))
        finally:
            os.close(write_end)
        with os.fdopen(read_end, "rb") as pipe:
            ready, _, _ = select.select([pipe], [], [], PATIENCE)
            check(ready, "Xvfb did not report its display")
            number = pipe.readline().strip()
        check(number.isdigit(), f"Xvfb failed to start: {self.log('xvfb.log')}")
        # Clients find the server by its socket.
        wait_for("the X server's socket",
                 lambda: os.path.exists(f"/tmp/.X11-unix/X{number.decode()}"))
        self.display = ":" + number.decode()
        return self.display

    def write_home_files(self, env, files):
        """Writes files into env's home folder, if it is one of this display's own."""
        home = env.get("HOME", "")
        if not home.startswith(self.folder + os.sep):
            return
        for path, text in files.items():
            path = os.path.join(home, path)
            if not os.path.exists(path):
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w") as file:
                    file.write(text)

    def start_session_bus(self):
        """A D-Bus session bus of this display's own; sets self.bus."""
        socket = os.path.join(self.folder, "session-bus")
        process = self.spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                              f"--address=unix:path={socket}"], log="dbus.log")
        wait_for("the session bus", lambda: self.alive(process, "dbus.log")
                 and os.path.exists(socket))
        self.bus = f"unix:path={socket}"
        return self.bus

    def start_window_manager(self, name="openbox"):
        """Starts one of WINDOW_MANAGERS and waits until it manages the screen."""
        if name in NEEDS_BUS and not self.bus:
            self.start_session_bus()
        env = self.server_env()
        self.write_home_files(env, WINDOW_MANAGER_FILES.get(name, {}))
        process = self.spawn(WINDOW_MANAGERS[name], log=f"{name}.log", env=env)
        wait_for(f"the window manager {name}", lambda: self.alive(process, f"{name}.log") and
                 "window id" in self.x(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]))
        return process

    def start_weston(self, size, socket="wayland-tilvex", nested=False, config=None):
        """weston, headless or as a window on this X server, drawing on the CPU;
        config: the text of its weston.ini, None for none."""
        argv = ["weston", "--backend=x11-backend.so" if nested else "--backend=headless-backend.so",
                "--use-pixman", f"--width={size[0]}", f"--height={size[1]}",
                f"--socket={socket}", "--idle-time=0"]
        if config is None:
            argv.append("--no-config")
        else:
            path = os.path.join(self.folder, "weston.ini")
            with open(path, "w") as file:
                file.write(config)
            argv.append(f"--config={path}")
        process = self.spawn(argv, log="weston.log")
        path = os.path.join(self.runtime_dir, socket)
        wait_for("weston's socket", lambda: self.alive(process, "weston.log")
                 and os.path.exists(path))
        self.wayland_socket = socket
        return process

    def start_compositor(self, name, size, socket="wayland-tilvex", xwayland=False):
        """Starts one of COMPOSITORS as a window of size on this X server, with an
        Xwayland server of its own if asked (self.xwayland); weston never has one."""
        if name == "weston":
            return self.start_weston(size, socket=socket, nested=True, config=PLAIN_WESTON)
        if not self.bus:
            self.start_session_bus()
        env = self.server_env()
        self.write_home_files(env, COMPOSITOR_FILES.get(name, {}))
        # The compositor starts this once it is ready, with the displays its clients use.
        told = os.path.join(self.folder, "compositor-displays")
        script = os.path.join(self.folder, "tell-displays")
        with open(script, "w") as file:
            file.write(f'#!/bin/sh\nprintf "%s\\n%s\\n" "$DISPLAY" "$XAUTHORITY" >"{told}.new"\n'
                       f'mv "{told}.new" "{told}"\nexec tail -f /dev/null --pid="$PPID"\n')
        os.chmod(script, 0o755)
        if name == "mutter":
            env["MUTTER_DEBUG_DUMMY_MODE_SPECS"] = f"{size[0]}x{size[1]}"
            argv = ["mutter", "--nested", "--wayland", f"--wayland-display={socket}"]
            if not xwayland:
                argv.append("--no-x11")
            argv += ["--", script]
        else:
            # kwin_wayland carries a file capability that an unprivileged
            # container may not grant; a copy carries none.
            program = os.path.join(self.folder, "kwin_wayland")
            shutil.copy(shutil.which("kwin_wayland"), program)
            argv = [program, f"--x11-display={self.display}", f"--socket={socket}",
                    f"--width={size[0]}", f"--height={size[1]}"]
            if xwayland:
                argv.append("--xwayland")
            argv.append(script)
        process = self.spawn(argv, log=f"{name}.log", env=env)
        wait_for(f"{name} to start its clients", lambda: self.alive(process, f"{name}.log")
                 and os.path.exists(told), timeout=2 * PATIENCE)
        with open(told) as file:
            display, authority = (file.read().split("\n") + ["", ""])[:2]
        if xwayland:
            check(display, f"{name} started no Xwayland")
            self.xwayland = (display, authority)
        self.wayland_socket = socket
        return process
