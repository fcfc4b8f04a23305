// Ctrl shortcuts by key position, so they work under layouts that type no Latin letters.
#include "platform/positionalshortcuts.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace {

// A key that types a letter of some other script: Qt names such keys by the
// character itself.
bool typesNonLatinLetter(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return false;
    if (key <= 0xff || key >= Qt::Key_Escape || key > 0xffff)
        return false;
    return QChar(char16_t(key)).isLetter();
}

// The enabled, visible actions reachable from window whose shortcuts include
// sequence: those of its widgets and of the menus they hold.
QList<QAction *> actionsFor(QWidget *window, const QKeySequence &sequence)
{
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    QList<QAction *> found;
    for (const QWidget *widget : std::as_const(widgets)) {
        if (widget->window() != window && !qobject_cast<const QMenu *>(widget))
            continue;
        for (QAction *action : widget->actions()) {
            if (action->isEnabled() && action->isVisible() &&
                action->shortcuts().contains(sequence) && !found.contains(action))
                found.append(action);
        }
    }
    return found;
}

class PositionalShortcuts : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A key press reaches a widget only when no shortcut took it first.
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<const QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers =
            key->modifiers() &
            (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
        if (!(modifiers & Qt::ControlModifier) || !typesNonLatinLetter(key->key()))
            return false;
        // Once per key: at its first receiver, before it travels to the parents.
        if (QObject *focus = QGuiApplication::focusObject(); focus && watched != focus)
            return false;
        const int letter = usLetterAtScanCode(key->nativeScanCode());
        if (letter == 0)
            return false;
        QWidget *window = QApplication::activePopupWidget();
        if (!window)
            window = QApplication::activeWindow();
        if (!window)
            return false;

        const QKeyCombination combination(modifiers, Qt::Key(letter));
        // As Qt's own shortcuts do, a focused editor may claim the key first.
        QKeyEvent override(QEvent::ShortcutOverride, letter, modifiers, key->nativeScanCode(),
                           key->nativeVirtualKey(), key->nativeModifiers(), key->text());
        override.ignore();
        QCoreApplication::sendEvent(watched, &override);
        if (override.isAccepted())
            return false;

        const QList<QAction *> actions = actionsFor(window, QKeySequence(combination));
        // Two actions on one key are ambiguous; Qt triggers neither.
        if (actions.size() != 1)
            return false;
        actions.front()->trigger();
        return true;
    }
};

} // namespace

void installPositionalShortcuts()
{
    static QPointer<PositionalShortcuts> filter;
    if (filter)
        return;
    filter = new PositionalShortcuts(qApp);
    qApp->installEventFilter(filter);
}
