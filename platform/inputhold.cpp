// A long handler that lets no input through, while the desktop still hears the program is alive.
#include "platform/inputhold.h"

#include <QObject>
#include <QPointer>

#include <utility>
#include <vector>

namespace {

struct PutOff
{
    QPointer<QObject> context;
    std::function<void()> handler;
};

bool held = false;

std::vector<PutOff> &putOff()
{
    static std::vector<PutOff> waiting;
    return waiting;
}

} // namespace

InputHold::InputHold(std::chrono::milliseconds interval) : m_interval(interval.count())
{
    held = true;
    m_clock.start();
}

InputHold::~InputHold()
{
    held = false;
    // Queued in the order they were put off; posted events go before the
    // window system's, so the input that waited behind them still comes after.
    for (PutOff &run : std::exchange(putOff(), {})) {
        if (run.context)
            QMetaObject::invokeMethod(run.context, std::move(run.handler), Qt::QueuedConnection);
    }
}

bool InputHold::active()
{
    return held;
}

void InputHold::answer()
{
    answerLivenessChecks();
    m_clock.start();
}

void whenInputFree(QObject *context, std::function<void()> handler)
{
    if (!held) {
        handler();
        return;
    }
    putOff().push_back({context, std::move(handler)});
}
