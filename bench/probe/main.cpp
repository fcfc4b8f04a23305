// Start-up probe: runs a program on the X display and reports the time from
// exec to its first mapped top-level window, then closes it with Esc and
// reports its peak resident memory.
//
// Usage: tilvex-startup-probe <limit-ms> <program> [arguments...]
// Prints "<milliseconds> <peak KiB>" and exits 0; on any failure says why on
// stderr and exits 1. Needs a display without a window manager, so that
// top-level windows are the root window's own children.

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

// Prepares everything that talks to the X server before the program starts, so that neither the
// key lookup nor the event selection falls inside the measured time. After the spawn, one loop
// waits on two descriptors together, the X connection and a pidfd for the child, until a map event
// fixes the end time and names the window. That window then receives an Escape press and release,
// and the child is reaped with wait4, which also delivers its resource usage. The figures are
// printed only after a clean exit.
extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string &why)
{
    std::fprintf(stderr, "tilvex-startup-probe: %s\n", why.c_str());
    std::exit(1);
}

// Clamped at zero because poll takes a negative timeout as an endless wait. The cast truncates, so
// 0.9 ms left already counts as 0.
int remainingMs(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Searches the server's whole keyboard table, since the keycode that carries Escape depends on the
// display's layout.
xcb_keycode_t escapeKeycode(xcb_connection_t *connection)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    // Both ends are inclusive: keycodes 8 to 255 make 248.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping(
        xcb_get_keyboard_mapping_reply(
            connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr),
        &std::free);
    if (!mapping)
        fail("no keyboard mapping");
    const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perKeycode = mapping->keysyms_per_keycode;
    constexpr xcb_keysym_t Escape = 0xff1b;
    for (int i = 0; i < count * perKeycode; ++i) {
        // The table is flat, with perKeycode entries for each keycode in turn. With 7 entries per
        // keycode and a lowest keycode of 8, index 9 belongs to keycode 8 + 9 / 7 = 9.
        if (keysyms[i] == Escape)
            return static_cast<xcb_keycode_t>(setup->min_keycode + i / perKeycode);
    }
    fail("no key for Escape");
}

// Press and release share one event layout, so type alone tells them apart; mask must match it, as
// the server delivers to clients that selected that mask on window. The event is only queued until
// the caller flushes.
void sendKey(xcb_connection_t *connection, xcb_window_t root, xcb_window_t window,
             xcb_keycode_t keycode, std::uint8_t type, std::uint32_t mask)
{
    xcb_key_press_event_t event{};
    event.response_type = type;
    event.detail = keycode;
    event.time = XCB_CURRENT_TIME;
    event.root = root;
    event.event = window;
    event.child = XCB_NONE;
    event.same_screen = 1;
    xcb_send_event(connection, 0, window, mask, reinterpret_cast<const char *>(&event));
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3)
        fail("usage: tilvex-startup-probe <limit-ms> <program> [arguments...]");
    const int limitMs = std::atoi(argv[1]);
    if (limitMs <= 0)
        fail("the limit must be a positive number of milliseconds");

    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        fail("cannot open the display");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_keycode_t escape = escapeKeycode(connection);

    // Map notifications of every top-level window, selected before the program starts.
    const std::uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Waiting for the checked reply ensures the selection is in force before the spawn; a null
    // result means success.
    if (std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
            xcb_request_check(connection, xcb_change_window_attributes_checked(
                                              connection, root, XCB_CW_EVENT_MASK, &rootEvents)),
            &std::free);
        error)
        fail("cannot watch the root window");

    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    if (posix_spawn(&pid, argv[2], nullptr, nullptr, argv + 2, environ) != 0)
        fail(std::string("cannot start ") + argv[2]);
    // A pidfd turns readable when the process ends, so poll can watch for that beside the X
    // socket.
    const int exited = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (exited < 0) {
        kill(pid, SIGKILL);
        fail("pidfd_open failed");
    }

    const Clock::time_point deadline = start + std::chrono::milliseconds(limitMs);
    xcb_window_t window = XCB_NONE;
    Clock::time_point mapped;
    pollfd watched[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {exited, POLLIN, 0}};
    while (window == XCB_NONE) {
        // Drained before each poll, because events xcb has already read into its queue no longer
        // make the socket readable.
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            // The mask drops the top bit, which marks events sent by a client.
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY && window == XCB_NONE) {
                const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
                // Override-redirect windows, such as menus and tooltips, do not count as the
                // program's window.
                if (!map->override_redirect) {
                    mapped = Clock::now();
                    window = map->window;
                }
            }
            std::free(event);
        }
        if (window != XCB_NONE)
            break;
        if (xcb_connection_has_error(connection))
            fail("lost the display");
        const int left = remainingMs(deadline);
        if (left == 0 || poll(watched, 2, left) < 0 || watched[1].revents != 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            fail(left == 0 ? "no window mapped within the limit"
                           : "the program ended before mapping a window");
        }
    }

    sendKey(connection, root, window, escape, XCB_KEY_PRESS, XCB_EVENT_MASK_KEY_PRESS);
    sendKey(connection, root, window, escape, XCB_KEY_RELEASE, XCB_EVENT_MASK_KEY_RELEASE);
    xcb_flush(connection);

    pollfd end{exited, POLLIN, 0};
    // Closing gets a full limit of its own, counted from the mapping: with a limit of 5000 ms and
    // a window after 1200, it may last until 6200.
    const bool closed = poll(&end, 1, remainingMs(mapped + std::chrono::milliseconds(limitMs))) > 0;
    if (!closed)
        kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    // Cannot hang, as the child has by now either ended or been killed.
    wait4(pid, &status, 0, &usage);
    xcb_disconnect(connection);
    if (!closed)
        fail("the program did not close on Esc within the limit");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("the program did not exit cleanly");

    const double ms = std::chrono::duration<double, std::milli>(mapped - start).count();
    std::printf("%.2f %ld\n", ms, usage.ru_maxrss);
    return 0;
}
