// A plain panel: a raised one-pixel bevel, a centred caption, and a click.
#include "platform/panel.h"

#include "platform/accessiblepanel.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>

Panel::Panel(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // Not marked opaque although every pixel is painted: Qt would then work out
    // again which siblings cover each repainted region whenever one of them
    // hides or shows, which costs a drawn shuffle step more than painting
    // the background beneath.
    installAccessiblePanel();
}

void Panel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
    // The caption is the accessible name: screen readers keep a copy of it.
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void Panel::Click()
{
    emit clicked();
}

void Panel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect box = rect();
    painter.fillRect(box, palette().button());
    qDrawShadePanel(&painter, box, palette(), false, 1);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(box, Qt::AlignCenter, m_text);
}

void Panel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    else
        QWidget::mousePressEvent(event);
}

void Panel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const bool wasPressed = m_pressed;
    m_pressed = false;
    if (wasPressed && rect().contains(event->position().toPoint()))
        Click();
}

void Panel::hideEvent(QHideEvent *event)
{
    // A press on a panel that vanishes before the release is no click.
    m_pressed = false;
    QWidget::hideEvent(event);
}
