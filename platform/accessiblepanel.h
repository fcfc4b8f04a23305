// What assistive technology sees of a panel: a push button named by its caption.
#pragma once

#include <QAccessibleWidget>

class Panel;

class AccessiblePanel : public QAccessibleWidget
{
public:
    explicit AccessiblePanel(Panel *panel);

    // A hidden panel is an empty place on the board: no name, no action.
    QString text(QAccessible::Text t) const override;
    QStringList actionNames() const override;
    // The press runs the panel's own Click() from the event loop, as a
    // button's animated click does, so that a screen reader's call returns
    // before any dialog the click opens.
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;

private:
    Panel *panel() const;
};

// Makes every Panel answer to Qt's accessibility through AccessiblePanel.
// Idempotent.
void installAccessiblePanel();
