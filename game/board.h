// The sixteen tile controls by cell index, the winning arrangement and its test.
#pragma once

#include "game/gamerandom.h"

#include <QStringList>

#include <array>

class QAction;
class QWidget;
class TPanel15;

class Board
{
public:
    static constexpr int CellWidth = 64;
    static constexpr int CellHeight = 64;

    // captionWindow shows the shuffle's progress; it must outlive the board.
    explicit Board(QWidget *captionWindow) : m_captionWindow(captionWindow) {}
    // Every tile keeps a reference to its board.
    Board(const Board &) = delete;
    Board &operator=(const Board &) = delete;

    // Tiles[i]->CellIndex == i. Exactly one is hidden whenever no handler
    // runs: the empty cell. Owned by their parent widget.
    std::array<TPanel15 *, 16> Tiles{};

    // Creates the sixteen tiles on surface, in the winning arrangement. They
    // take the first of fontFamilies that matches "Algerian" in any case, at
    // 16 points; otherwise surface's font. Call once.
    void Build(QWidget *surface, const QStringList &fontFamilies);

    // The menu command whose enabled state IsVictory keeps; may be null.
    void setVictoryCommand(QAction *command) { m_victoryCommand = command; }

    // The window whose caption shows the shuffle's progress.
    QWidget *form() const { return m_captionWindow; }

    // Puts every tile back; draws nothing itself.
    void SetVictoryPosition();
    bool IsVictory();

    // The first hidden cell, scanning 0 to 15.
    int hiddenCell() const;

    // Carries over from game to game for the whole run.
    GameRandom Random;

private:
    QWidget *m_captionWindow;
    QAction *m_victoryCommand = nullptr;
};
