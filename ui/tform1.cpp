// The main window: the board, the menu, the fixed outer size and the Esc key.
#include "ui/tform1.h"

#include "game/newgame.h"
#include "game/title.h"
#include "game/tpanel15.h"
#include "platform/dialogform.h"
#include "platform/fixedwindow.h"
#include "platform/foldedtrigger.h"
#include "platform/formfont.h"
#include "platform/inputhold.h"
#include "platform/panelgrid.h"
#include "platform/screencentre.h"
#include "settings/tform2.h"
#include "ui/tform3.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenuBar>

TForm1::TForm1(QWidget *parent) : TForm1(QFontDatabase::families(), parent) {}

TForm1::TForm1(const QStringList &fontFamilies, QWidget *parent) : QMainWindow(parent)
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(programTitle());
    // The window itself holds the keyboard focus, since no control in it takes
    // any. The menu bar's keyboard mode hands the focus back to the widget that
    // had it; with none, the bar kept it and took every later Esc.
    setFocusPolicy(Qt::StrongFocus);

    N1 = menuBar()->addMenu(QStringLiteral("&Игра"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = N1->addAction(QStringLiteral("&Новая"));
    N2->setObjectName(QStringLiteral("N2"));
    N2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    MenuVictoryPosition = N1->addAction(QStringLiteral("&Выигрышная позиция"));
    MenuVictoryPosition->setObjectName(QStringLiteral("MenuVictoryPosition"));
    N4 = N1->addSeparator();
    N4->setObjectName(QStringLiteral("N4"));
    N5 = N1->addAction(QStringLiteral("&Параметры"));
    N5->setObjectName(QStringLiteral("N5"));
    N5->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    N6 = menuBar()->addMenu(QStringLiteral("&?"));
    N6->setObjectName(QStringLiteral("N6"));
    N7 = N6->addAction(QStringLiteral("&О программе"));
    N7->setObjectName(QStringLiteral("N7"));

    // These run from the event loop, so that a screen reader pressing one gets
    // its answer at once rather than when the dialog closes or a long shuffle
    // ends; a held key's repeats fold into one more run, and Esc pressed
    // meanwhile closes the window before it. A modal window keeps them out,
    // as it keeps out the mouse.
    const auto folded = [this](QAction *item, void (TForm1::*handler)()) {
        connectFolded(item, this, [this, handler] {
            if (!QApplication::activeModalWidget() && isVisible())
                (this->*handler)();
        });
    };
    folded(N2, &TForm1::N2Click);
    // Only a screen reader reaches it during a drawn walk; it waits for the walk's end.
    connect(MenuVictoryPosition, &QAction::triggered, this,
            [this] { whenInputFree(this, [this] { MenuVictoryPositionClick(); }); });
    folded(N5, &TForm1::N5Click);
    folded(N7, &TForm1::N7Click);

    FormCreate(fontFamilies);
}

void TForm1::FormCreate(const QStringList &fontFamilies)
{
    constexpr int CellWidth = Board::CellWidth;
    constexpr int CellHeight = Board::CellHeight;
    // The outer size a framed window of this board has at 96 dpi: the frame's
    // two borders across, its title bar and borders down, and the menu bar.
    constexpr int FrameWidth = 8;
    constexpr int FrameHeight = 27;
    constexpr int MenuBarHeight = 19;
    WindowWidth = 4 * CellWidth + FrameWidth;
    WindowHeight = 4 * CellHeight + FrameHeight + MenuBarHeight;
    FormResize();
    centreOnScreen(this);

    // A plain surface with no layout: the tiles sit at fixed places, and
    // hiding one must not make the main window lay itself out again.
    auto *surface = new PanelGrid(4, 4, QSize(CellWidth, CellHeight), this);
    surface->setObjectName(QStringLiteral("BoardSurface"));
    // Fills the empty cell itself, so the main window beneath needs no painting.
    surface->setAutoFillBackground(true);
    surface->setFont(formFont());
    setCentralWidget(surface);

    m_board.Build(surface, fontFamilies);
    m_board.setVictoryCommand(MenuVictoryPosition);
    MenuVictoryPosition->setEnabled(false);
}

QSize TForm1::clientSize(QSize outer, std::optional<QMargins> frame, int menuBarHeight)
{
    return fittedClientSize(outer, frame, boardContent(menuBarHeight));
}

QSize TForm1::boardContent(int menuBarHeight)
{
    return {4 * Board::CellWidth, 4 * Board::CellHeight + menuBarHeight};
}

void TForm1::FormResize()
{
    // The outer size holds the frame as well; the frame is known only once
    // the window system has placed the window (none offscreen or without a
    // window manager), so this runs again whenever the geometry changes.
    // The board's rows start below the menu bar; its height ends on a whole
    // device pixel, or a fractional scale cuts each tile's bottom line.
    const int menuHeight =
        wholeLength(0, menuBar()->sizeHint().height(), menuBar()->devicePixelRatioF());
    if (menuBar()->minimumHeight() != menuHeight)
        menuBar()->setFixedHeight(menuHeight);
    keepOuterSize(this, outerSize(), boardContent(menuHeight));
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TForm1::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    FormResize();
}

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    FormResize();
}

void TForm1::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    if (text.size() == 1 && FormKeyPress(text.front()))
        return;
    QMainWindow::keyPressEvent(event);
}

bool TForm1::FormKeyPress(QChar key)
{
    if (key != QChar(27))
        return false;
    close();
    return true;
}

void TForm1::N2Click()
{
    NewGame(m_board);
}

void TForm1::MenuVictoryPositionClick()
{
    m_board.SetVictoryPosition();
    MenuVictoryPosition->setEnabled(false);
}

void TForm1::N5Click()
{
    TForm2 form(this);
    form.exec();
}

void TForm1::N7Click()
{
    TForm3 about(this);
    about.exec();
}
