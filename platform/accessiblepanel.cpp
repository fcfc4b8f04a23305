// What assistive technology sees of a panel: a push button named by its caption.
#include "platform/accessiblepanel.h"

#include "platform/panel.h"

#include <QAccessible>

namespace {

QAccessibleInterface *panelFactory(const QString &, QObject *object)
{
    if (auto *panel = qobject_cast<Panel *>(object))
        return new AccessiblePanel(panel);
    return nullptr;
}

} // namespace

AccessiblePanel::AccessiblePanel(Panel *panel) : QAccessibleWidget(panel, QAccessible::Button) {}

Panel *AccessiblePanel::panel() const
{
    return static_cast<Panel *>(widget());
}

bool AccessiblePanel::pressable() const
{
    return !panel()->isHidden() && panel()->isEnabled();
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
    if (!pressable())
        return {};
    return {pressAction()};
}

void AccessiblePanel::doAction(const QString &actionName)
{
    if (actionName != pressAction() || !pressable())
        return;
    // Queued on the panel, so a panel destroyed meanwhile is never clicked.
    QMetaObject::invokeMethod(
        panel(),
        [p = panel()] {
            if (!p->isHidden() && p->isEnabled())
                p->Click();
        },
        Qt::QueuedConnection);
}

QStringList AccessiblePanel::keyBindingsForAction(const QString &) const
{
    // Panels take no keyboard focus: no key presses them.
    return {};
}

void InstallAccessiblePanel()
{
    static const bool installed = [] {
        QAccessible::installFactory(panelFactory);
        return true;
    }();
    (void)installed;
}
