// Qt's own texts (a field's context menu, standard tooltips) in the player's language.
#pragma once

#include <QLocale>

// Installs Qt's translation of its own texts for locale's languages, where
// one is found: first among the program's own resources (a static build
// carries what it needs), then in Qt's translations folder. The program's
// own texts are not Qt's and stay as they are. True when one was installed.
// Precondition: the application object exists.
bool installToolkitTranslation(const QLocale &locale = QLocale::system());
