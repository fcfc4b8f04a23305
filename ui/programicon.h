// The program icon, compiled into the program from ui/resources at every size the desktop asks for.
#pragma once

#include <QIcon>

// One picture per size, so nothing is blown up or shrunk on a scaled screen.
QIcon programIcon();
