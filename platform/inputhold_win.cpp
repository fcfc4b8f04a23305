// Hearing from the window system without input: Windows counts a thread that peeks as responding.
#include "platform/inputhold.h"

#include <windows.h>

void answerLivenessChecks()
{
    // PM_NOREMOVE takes nothing off the queue: no click, key or WM_CLOSE is
    // read, and nothing posted to Qt runs. Only messages another thread sends
    // are handled meanwhile, as in any PeekMessage; Qt queues what they tell.
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
}
