// The main window: the board, the menu, the fixed outer size and the Esc key.
#pragma once

#include "game/board.h"

#include <QMainWindow>

#include <optional>

class QAction;
class QMenu;

class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    // fontFamilies: the installed font names the board looks for its font in.
    explicit TForm1(const QStringList &fontFamilies, QWidget *parent = nullptr);
    // Uses the system's installed font list.
    explicit TForm1(QWidget *parent = nullptr);

    Board &board() { return m_board; }

    // The whole window, frame and menu bar included, at 96 dpi.
    QSize outerSize() const { return {WindowWidth, WindowHeight}; }

    // The client area that makes the window outer pixels within frame, grown
    // just enough to show a menu bar menuBarHeight high above the whole board.
    // Without a frame that can be counted (one a compositor draws and keeps to
    // itself), the client holds the menu bar and the board and nothing more.
    static QSize clientSize(QSize outer, std::optional<QMargins> frame, int menuBarHeight);
    // The menu bar and the whole board below it.
    static QSize boardContent(int menuBarHeight);

    // Menu items, named as the window's designer named them.
    QMenu *N1 = nullptr;
    QAction *N2 = nullptr;
    QAction *MenuVictoryPosition = nullptr;
    QAction *N4 = nullptr;
    QAction *N5 = nullptr;
    QMenu *N6 = nullptr;
    QAction *N7 = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate(const QStringList &fontFamilies);
    void FormResize();
    // A typed character; true when it was handled (Esc closes the window).
    bool FormKeyPress(QChar key);
    void N2Click();
    void MenuVictoryPositionClick();
    void N5Click();
    void N7Click();

    Board m_board{this};
    int WindowWidth = 0;
    int WindowHeight = 0;
};
