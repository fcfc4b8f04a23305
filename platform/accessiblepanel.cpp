// What assistive technology sees of a panel: a push button named by its caption.
#include "platform/accessiblepanel.h"

#include "platform/panel.h"

#include <QAccessible>
#include <QApplication>

namespace {

QAccessibleInterface *panelFactory(const QString &, QObject *object)
{
    if (auto *panel = qobject_cast<Panel *>(object))
        return new AccessiblePanel(panel);
    return nullptr;
}

// A modal dialog keeps the mouse away from every other window; the
// accessible press, which no modality blocks by itself, obeys it too.
bool pressable(const Panel *panel)
{
    if (panel->isHidden() || !panel->isEnabled())
        return false;
    const QWidget *modal = QApplication::activeModalWidget();
    return !modal || modal->isAncestorOf(panel);
}

} // namespace

AccessiblePanel::AccessiblePanel(Panel *panel) : QAccessibleWidget(panel, QAccessible::Button) {}

Panel *AccessiblePanel::panel() const
{
    return static_cast<Panel *>(widget());
}

QString AccessiblePanel::text(QAccessible::Text t) const
{
    if (t != QAccessible::Name)
        return QAccessibleWidget::text(t);
    // The hidden panel's caption is a leftover and means nothing.
    return panel()->isHidden() ? QString() : panel()->text();
}

QStringList AccessiblePanel::actionNames() const
{
    if (!pressable(panel()))
        return {};
    return {pressAction()};
}

void AccessiblePanel::doAction(const QString &actionName)
{
    if (actionName != pressAction() || !pressable(panel()))
        return;
    // Queued on the panel, so a panel destroyed meanwhile is never clicked.
    QMetaObject::invokeMethod(
        panel(),
        [p = panel()] {
            if (pressable(p))
                p->Click();
        },
        Qt::QueuedConnection);
}

QStringList AccessiblePanel::keyBindingsForAction(const QString &) const
{
    // Panels take no keyboard focus: no key presses them.
    return {};
}

void installAccessiblePanel()
{
    static const bool installed = [] {
        QAccessible::installFactory(panelFactory);
        return true;
    }();
    (void)installed;
}
