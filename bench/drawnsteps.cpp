// Drawn steps without the walk: bare panels, and the hide-and-show one step does.
#include "bench/drawnsteps.h"

#include "game/tpanel15.h"
#include "ui/tform1.h"

#include <QCoreApplication>
#include <QTest>

#include <cassert>

BarePanels::BarePanels(int count)
{
    assert(count > 0);
    TForm1 form;
    const TPanel15 &tile = *form.board().Tiles[14];
    window.resize(count * tile.width(), tile.height());
    for (int i = 0; i < count; ++i) {
        auto *panel = new Panel(&window);
        panel->setFont(tile.font());
        panel->setText(tile.text());
        panel->setGeometry(tile.rect().translated(i * tile.width(), 0));
        panels.push_back(panel);
    }
}

bool showAndSettle(QWidget &window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    QTest::qWait(50);
    return true;
}

void hideAndShow(Panel &from, Panel &to)
{
    from.hide();
    from.repaint();
    to.show();
    // As the walk does: no deferred update piles up from one show to the next.
    QCoreApplication::removePostedEvents(&to, QEvent::UpdateLater);
    to.repaint();
}
