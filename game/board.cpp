// The sixteen tile controls by cell index, the winning arrangement and its test.
#include "game/board.h"

#include "game/tpanel15.h"

#include <QAction>
#include <QFont>
#include <QWidget>

#include <cassert>

void Board::Build(QWidget *surface, const QStringList &fontFamilies)
{
    assert(Tiles[0] == nullptr);
    qsizetype fontIndex = -1;
    for (qsizetype i = 0; i < fontFamilies.size(); ++i) {
        if (fontFamilies[i].compare(QLatin1String("Algerian"), Qt::CaseInsensitive) == 0) {
            fontIndex = i;
            break;
        }
    }
    for (int i = 0; i < 16; ++i) {
        auto *tile = new TPanel15(*this, i, surface);
        if (fontIndex >= 0) {
            QFont font = tile->font();
            font.setFamily(fontFamilies[fontIndex]);
            font.setPointSize(16);
            tile->setFont(font);
        }
        tile->setGeometry((i % 4) * CellWidth, (i / 4) * CellHeight, CellWidth, CellHeight);
        tile->setText(QString::number(i + 1));
        tile->TileNumber = i + 1;
        Tiles[i] = tile;
        // Explicit, so that the visible flag holds before the window is first shown.
        tile->setVisible(i != 15);
    }
}

void Board::SetVictoryPosition()
{
    for (int i = 0; i < 16; ++i) {
        Tiles[i]->TileNumber = i + 1;
        Tiles[i]->setText(QString::number(i + 1));
        Tiles[i]->setVisible(i < 15);
    }
}

bool Board::IsVictory()
{
    // Cell 15 needs no look: with one hidden tile and 0..14 visible, it is the hidden one.
    for (int i = 0; i < 15; ++i) {
        if (Tiles[i]->TileNumber != i + 1 || Tiles[i]->isHidden()) {
            if (m_victoryCommand)
                m_victoryCommand->setEnabled(true);
            return false;
        }
    }
    if (m_victoryCommand)
        m_victoryCommand->setEnabled(false);
    return true;
}

int Board::hiddenCell() const
{
    for (int i = 0; i < 16; ++i) {
        if (Tiles[i]->isHidden())
            return i;
    }
    assert(false && "the board always has one hidden tile");
    return 15;
}
