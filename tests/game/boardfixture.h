// A shown window holding a board and its winning-position command, for the board's tests.
#pragma once

#include "game/board.h"
#include "game/tpanel15.h"
#include "platform/formfont.h"
#include "tests/common/boardcells.h"
#include "tests/common/expectedtexts.h"

#include <QAction>
#include <QEvent>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

// Everything done to the tiles and the window's caption, in order.
class Recorder : public QObject
{
public:
    QStringList log;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const auto *tile = qobject_cast<TPanel15 *>(watched);
        const QString cell = tile ? QString::number(tile->CellIndex) : QString();
        switch (event->type()) {
        case QEvent::Hide:
            log << "hide " + cell;
            break;
        case QEvent::Show:
            log << "show " + cell;
            break;
        case QEvent::Paint:
            // A tile's paint carries the caption it draws.
            log << "paint " + (tile ? cell + ' ' + tile->text() : QStringLiteral("form"));
            break;
        case QEvent::WindowTitleChange:
            log << "title " + static_cast<QWidget *>(watched)->windowTitle();
            break;
        default:
            break;
        }
        return false;
    }
};

// Counts the events of one type that reach the board's tiles.
class TileEventCounter : public QObject
{
public:
    TileEventCounter(const Board &board, QEvent::Type type) : m_type(type)
    {
        for (TPanel15 *tile : board.Tiles)
            tile->installEventFilter(this);
    }

    int count = 0;

    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == m_type;
        return false;
    }

private:
    QEvent::Type m_type;
};

// fonts: the installed font names the board looks for its font in.
struct BoardFixture
{
    explicit BoardFixture(const QStringList &fonts = {})
    {
        window.setWindowTitle(ExpectedText::programTitle);
        window.setFont(formFont());
        window.resize(256, 256);
        board.setVictoryCommand(&command);
        board.Build(&window, fonts);
        command.setEnabled(false);
        window.show();
    }

    Cells cells() const { return boardCells(board); }

    // leftover: the number the hidden cell keeps from the tile that last left it.
    void arrange(const Cells &cells, int leftover = 16)
    {
        for (int i = 0; i < 16; ++i) {
            board.Tiles[i]->TileNumber = cells[i] ? cells[i] : leftover;
            board.Tiles[i]->setText(QString::number(board.Tiles[i]->TileNumber));
            board.Tiles[i]->setVisible(cells[i] != 0);
        }
    }

    void record()
    {
        window.installEventFilter(&recorder);
        for (TPanel15 *tile : board.Tiles)
            tile->installEventFilter(&recorder);
    }

    QWidget window;
    QAction command{QStringLiteral("&Выигрышная позиция")};
    Board board{&window};
    Recorder recorder;
};

// The walk on bare numbers, written out apart from the game's code, for
// comparing widgets against. Each step draws one number from the generator,
// seed = seed * 134775813 + 1 (mod 2^32) and then (seed * n) >> 32, to pick
// among the empty cell's neighbours above, below, left and right.
inline Cells referenceWalk(Cells cells, std::uint32_t &seed, int steps, QList<int> *moves = nullptr)
{
    int empty = static_cast<int>(std::find(cells.begin(), cells.end(), 0) - cells.begin());
    for (int k = 0; k < steps; ++k) {
        QList<int> neighbours;
        if (empty >= 4)
            neighbours << empty - 4;
        if (empty < 12)
            neighbours << empty + 4;
        if (empty % 4 != 0)
            neighbours << empty - 1;
        if (empty % 4 != 3)
            neighbours << empty + 1;
        seed = seed * 134775813u + 1u;
        const auto pick =
            (std::uint64_t{seed} * static_cast<std::uint64_t>(neighbours.size())) >> 32;
        const int g = neighbours[static_cast<qsizetype>(pick)];
        std::swap(cells[empty], cells[g]);
        empty = g;
        if (moves)
            moves->append(g);
    }
    return cells;
}

// The number that each move of a walk slides into the empty cell.
inline QStringList movedNumbers(Cells cells, const QList<int> &moves)
{
    int empty = static_cast<int>(std::find(cells.begin(), cells.end(), 0) - cells.begin());
    QStringList numbers;
    for (int g : moves) {
        numbers << QString::number(cells[g]);
        std::swap(cells[empty], cells[g]);
        empty = g;
    }
    return numbers;
}
