// A mark that this program is running, which its installer looks for.
#pragma once

#include <QString>

// Held until the process ends. name: one a program of its own makes, its app id.
void holdRunningMark(const QString &name);
