// Qt's own texts (a field's context menu, standard tooltips) in the player's language.
#include "platform/toolkittexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

// Tries the folders in order and stops at the first whose translation both loads and installs;
// that translator then lives as long as the application object, its parent.
bool installToolkitTranslation(const QLocale &locale)
{
    const QStringList folders{QStringLiteral(":/tilvex/translations"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString &folder : folders) {
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder) &&
            QCoreApplication::installTranslator(translator))
            return true;
        // Otherwise the failed translator would stay with the application object.
        delete translator;
    }
    return false;
}
