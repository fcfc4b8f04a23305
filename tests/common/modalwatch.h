// Acts on a modal window from inside its own event loop, the one way tests answer a real dialog.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QObject>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

// From construction on, polls the event loop every 10 ms for the application's
// modal window, of type Window and accepted by ready if given, and runs act on
// it once. Start it, then trigger what opens the window: act runs inside that
// window's modal loop. After limitMs without a match it gives up and closes
// every modal Window still shown, so that a loop nobody answered ends and the
// test fails instead of hanging until its timeout.
template <typename Window = QWidget> class ModalWatch
{
public:
    using Act = std::function<void(Window &)>;
    using Ready = std::function<bool(const Window &)>;

    explicit ModalWatch(Act act, Ready ready = {}, int limitMs = 10000)
        : m_act(std::move(act)), m_ready(std::move(ready)), m_limitMs(limitMs),
          m_ticksLeft(limitMs / 10)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    ModalWatch(const ModalWatch &) = delete;
    ModalWatch &operator=(const ModalWatch &) = delete;

    // Runs the event loop until act has run or the watch gave up; true if act ran.
    bool wait()
    {
        (void)QTest::qWaitFor([this] { return !m_timer.isActive(); }, m_limitMs + 5000);
        return m_acted;
    }

    bool acted() const { return m_acted; }

private:
    void poll()
    {
        auto *window = qobject_cast<Window *>(QApplication::activeModalWidget());
        if (window && (!m_ready || m_ready(*window))) {
            m_timer.stop();
            m_acted = true; // before act, which may run a loop of its own
            m_act(*window);
        } else if (--m_ticksLeft <= 0) {
            m_timer.stop();
            for (QWidget *shown : QApplication::topLevelWidgets()) {
                auto *stuck = qobject_cast<Window *>(shown);
                if (!stuck || !stuck->isVisible() || !stuck->isModal())
                    continue;
                if (auto *dialog = qobject_cast<QDialog *>(shown))
                    dialog->reject();
                else
                    shown->close();
            }
        }
    }

    Act m_act;
    Ready m_ready;
    int m_limitMs;
    int m_ticksLeft;
    bool m_acted = false;
    QTimer m_timer;
};
