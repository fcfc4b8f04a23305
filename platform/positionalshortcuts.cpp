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

#include <array>
#include <utility>

#ifdef Q_OS_LINUX
#include <linux/input-event-codes.h>
#endif

namespace {

#ifdef Q_OS_LINUX
// The kernel's key codes are fixed; xkbcommon with a "us" keymap would give
// the same 26 letters at the cost of loading keymap data at run time.
constexpr std::array<std::pair<int, int>, 26> UsLetters{{
    {KEY_A, Qt::Key_A}, {KEY_B, Qt::Key_B}, {KEY_C, Qt::Key_C}, {KEY_D, Qt::Key_D},
    {KEY_E, Qt::Key_E}, {KEY_F, Qt::Key_F}, {KEY_G, Qt::Key_G}, {KEY_H, Qt::Key_H},
    {KEY_I, Qt::Key_I}, {KEY_J, Qt::Key_J}, {KEY_K, Qt::Key_K}, {KEY_L, Qt::Key_L},
    {KEY_M, Qt::Key_M}, {KEY_N, Qt::Key_N}, {KEY_O, Qt::Key_O}, {KEY_P, Qt::Key_P},
    {KEY_Q, Qt::Key_Q}, {KEY_R, Qt::Key_R}, {KEY_S, Qt::Key_S}, {KEY_T, Qt::Key_T},
    {KEY_U, Qt::Key_U}, {KEY_V, Qt::Key_V}, {KEY_W, Qt::Key_W}, {KEY_X, Qt::Key_X},
    {KEY_Y, Qt::Key_Y}, {KEY_Z, Qt::Key_Z},
}};
// X11 and Wayland keycodes are evdev codes shifted past the eight reserved ones.
constexpr quint32 EvdevOffset = 8;
#endif

// A key that types a letter of some other script: Qt names such keys by the
// character itself.
bool TypesNonLatinLetter(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return false;
    if (key <= 0xff || key >= Qt::Key_Escape || key > 0xffff)
        return false;
    return QChar(char16_t(key)).isLetter();
}

// The enabled, visible actions reachable from window whose shortcuts include
// sequence: those of its widgets and of the menus they hold.
QList<QAction *> ActionsFor(QWidget *window, const QKeySequence &sequence)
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
        if (!(modifiers & Qt::ControlModifier) || !TypesNonLatinLetter(key->key()))
            return false;
        // Once per key: at its first receiver, before it travels to the parents.
        if (QObject *focus = QGuiApplication::focusObject(); focus && watched != focus)
            return false;
        const int letter = UsLetterAtScanCode(key->nativeScanCode());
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

        const QList<QAction *> actions = ActionsFor(window, QKeySequence(combination));
        // Two actions on one key are ambiguous; Qt triggers neither.
        if (actions.size() != 1)
            return false;
        actions.front()->trigger();
        return true;
    }
};

} // namespace

int UsLetterAtScanCode(quint32 nativeScanCode)
{
#ifdef Q_OS_LINUX
    for (const auto &[code, letter] : UsLetters) {
        if (nativeScanCode == quint32(code) + EvdevOffset)
            return letter;
    }
#else
    Q_UNUSED(nativeScanCode);
#endif
    return 0;
}

void InstallPositionalShortcuts()
{
    static QPointer<PositionalShortcuts> filter;
    if (filter)
        return;
    filter = new PositionalShortcuts(qApp);
    qApp->installEventFilter(filter);
}
