// A new game: a random walk of the empty cell, its progress shown in the window caption.
#include "game/newgame.h"

#include "game/board.h"
#include "game/progress.h"
#include "game/title.h"
#include "game/tpanel15.h"
#include "game/walk.h"
#include "platform/inputhold.h"
#include "settings/globals.h"

#include <QCoreApplication>
#include <QWidget>

#include <array>
#include <optional>

namespace {

// Showing a tile makes Qt ask the display server where the pointer is, to
// send enter and leave events: on X11 a round trip per drawn step, while no
// pointer event can be handled until the walk ends anyway. Qt skips that
// question while another widget holds the mouse grab. The holder is never
// shown, so it has no window and the grab never reaches the display server:
// other programs keep the pointer, and the queued clicks reach the board as
// usual once the walk is over.
class PointerQuestionsHeld
{
public:
    PointerQuestionsHeld()
    {
        if (QWidget::mouseGrabber() == nullptr) {
            m_holder.emplace();
            m_holder->grabMouse();
        }
    }
    ~PointerQuestionsHeld()
    {
        if (m_holder)
            m_holder->releaseMouse();
    }
    PointerQuestionsHeld(const PointerQuestionsHeld &) = delete;
    PointerQuestionsHeld &operator=(const PointerQuestionsHeld &) = delete;

private:
    std::optional<QWidget> m_holder;
};

} // namespace

void NewGame(Board &board)
{
    QWidget *form = board.form();
    const bool showShuffling = Globals::ShowShuffling;

    int emptyCell;
    if (Globals::GenerateFromCurrent == 0) {
        board.SetVictoryPosition();
        emptyCell = 15;
    } else {
        emptyCell = board.hiddenCell();
    }
    form->repaint();

    // Caption and number always move together, so unless the steps are drawn
    // the walk runs on the numbers alone and the tiles learn the result once.
    std::array<std::int32_t, 16> numbers;
    for (int i = 0; i < 16; ++i)
        numbers[i] = board.Tiles[i]->TileNumber;

    const std::int32_t count = Globals::IterationCount;
    std::int32_t nextCaption = 1;
    std::optional<PointerQuestionsHeld> pointerQuestionsHeld;
    // A drawn walk of many steps runs for minutes: the desktop must still hear
    // from the game, while every click and key waits for the walk's end.
    std::optional<InputHold> inputHold;
    if (showShuffling) {
        pointerQuestionsHeld.emplace();
        inputHold.emplace();
    }
    for (std::int32_t k = 1; k <= count; ++k) {
        if (k == nextCaption) {
            const QString caption = QStringLiteral("Расчёт (%1%)").arg(progressPercent(k, count));
            if (form->windowTitle() != caption)
                form->setWindowTitle(caption);
            nextCaption = nextProgressChange(k, count);
        }
        const int g = walkStep(emptyCell, board.Random);
        numbers[emptyCell] = numbers[g];
        if (showShuffling) {
            TPanel15 *from = board.Tiles[g];
            TPanel15 *to = board.Tiles[emptyCell];
            to->TileNumber = numbers[g];
            to->setText(from->text());
            from->hide();
            from->repaint();
            to->show();
            // Showing a child posts it a deferred update that Qt never merges,
            // and every later post scans past those still pending: left alone
            // they make a long drawn walk quadratic. The repaint draws it now.
            QCoreApplication::removePostedEvents(to, QEvent::UpdateLater);
            to->repaint();
            inputHold->keepAlive();
        }
        emptyCell = g;
    }
    pointerQuestionsHeld.reset();

    for (int i = 0; i < 16; ++i) {
        TPanel15 *tile = board.Tiles[i];
        if (tile->TileNumber != numbers[i]) {
            tile->TileNumber = numbers[i];
            tile->setText(QString::number(numbers[i]));
        }
        tile->setVisible(i != emptyCell);
    }
    form->setWindowTitle(programTitle());
    board.Tiles[0]->IsVictory();
}
