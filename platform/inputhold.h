// A long handler that lets no input through, while the desktop still hears the program is alive.
#pragma once

#include <QElapsedTimer>

#include <chrono>
#include <functional>

class QObject;

// While one lives, the program is busy in a handler that must see no click,
// key or close request before it returns. keepAlive, called often from that
// handler, answers the window system's checks that the program still reads
// its messages (Windows marks a window that has not for 5 s as not
// responding, as GNOME does one that misses its _NET_WM_PING or
// xdg_wm_base.ping), and leaves all input queued for after the hold. Holds
// do not nest: one handler holds at a time.
class InputHold
{
public:
    // Answers at most once per interval, however often keepAlive is called.
    explicit InputHold(std::chrono::milliseconds interval = std::chrono::milliseconds(100));
    ~InputHold();
    InputHold(const InputHold &) = delete;
    InputHold &operator=(const InputHold &) = delete;

    // Cheap enough for every step of a loop: it reads the clock, and only
    // once the interval has passed does it answer.
    void keepAlive()
    {
        if (m_clock.hasExpired(m_interval))
            answer();
    }

    // Whether a hold lives now.
    static bool active();

private:
    void answer();

    QElapsedTimer m_clock;
    qint64 m_interval;
};

// Runs handler now, or, while a hold lives, from the event loop once it has
// ended, after the handlers put off before it and before the input queued
// meanwhile. Events that keepAlive lets through (a screen reader's call, a
// queued run of a menu command) reach the program's own code only through
// this, so none of it runs in the middle of the held handler. The handler
// is dropped if context is destroyed first.
void whenInputFree(QObject *context, std::function<void()> handler);

// What keepAlive does once its interval has passed: the window system's own
// way of hearing from a program, with every queued click, key and close
// request left where it is. Precondition: the application object exists.
void answerLivenessChecks();
