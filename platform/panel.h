// A plain panel: a raised one-pixel bevel, a centred caption, and a click.
#pragma once

#include <QString>
#include <QWidget>

class Panel : public QWidget
{
    Q_OBJECT

public:
    explicit Panel(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);

    // Runs for a press and release of the left button on the visible panel,
    // as a push button counts a click. Overrides call this first.
    virtual void Click();

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QString m_text;
    bool m_pressed = false;
};
