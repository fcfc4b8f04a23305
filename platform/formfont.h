// The font every window of the program is laid out in.
#pragma once

#include <QFont>
#include <QStringList>

// "MS Sans Serif" at 11 pixels. Where that face is missing, a metric-compatible
// one of Arial's widths stands in, so captions fit the controls laid out for it.
QFont formFont();
