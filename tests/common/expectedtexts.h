// The texts the program shows, as the tests expect them, each written once on the tests' side.
#pragma once

#include <QDir>
#include <QString>

namespace ExpectedText {

// The main window's caption, and the game's name in the menu entry.
inline const QString programTitle = QStringLiteral("Тилвекс");

// The question after a move that solves the board; \r breaks the line.
inline const QString victoryQuestion = QStringLiteral("Победа !\rПеремешаем ?");

// The main window's caption while a new game walks, at percent of its steps.
inline QString progressCaption(int percent)
{
    return QStringLiteral("Расчёт (%1%)").arg(percent);
}

// The error for a step count that is no whole number in the settings' range.
inline const QString rangeError =
    QStringLiteral("Значение количества итераций должно быть целым числом от 8 до 262144");

// The error for a save that failed.
inline QString saveError(const QString &fileName)
{
    return QStringLiteral("Не могу сохранить файл инициализации \"") +
           QDir::toNativeSeparators(fileName) + QLatin1Char('"');
}

} // namespace ExpectedText
