// A short session of the whole program, small enough to run under valgrind:
// start, 262144 steps set in the settings dialog, a new game, a few moves,
// the dialog again, exit.
#include "game/tpanel15.h"
#include "platform/messagedialog.h"
#include "settings/globals.h"
#include "settings/settingsstore.h"
#include "settings/tform2.h"
#include "tests/common/expectedtexts.h"
#include "tests/common/messagerecorder.h"
#include "tests/common/modalwatch.h"
#include "tests/common/settingsrecordtext.h"
#include "ui/tform1.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// Opens the settings dialog from the menu and runs action in its modal loop.
// Returns whether the dialog was there to act on.
bool withSettingsDialog(TForm1 &form, const std::function<void(TForm2 &)> &action)
{
    ModalWatch<TForm2> watch(action);
    // The dialog opens from the event loop.
    form.N5->trigger();
    return watch.wait();
}

} // namespace

class TestSession : public QObject
{
    Q_OBJECT

private slots:
    void session();
};

void TestSession::session()
{
    // A move that happens to solve the board asks whether to play again.
    const MessageRecorder messages(MessageResult::Cancel);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath(QStringLiteral("Tilvex.ini"));
    LoadSettings(NativePath::fromString(fileName));
    QCOMPARE(Globals::settings(), (SettingsRecord{32, 0, false}));

    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    Board &board = form.board();

    QVERIFY(withSettingsDialog(form, [](TForm2 &dialog) {
        QTest::keyClicks(dialog.Edit1, QStringLiteral("262144"));
        dialog.Button1->click();
    }));
    QCOMPARE(Globals::settings(), (SettingsRecord{262144, 0, false}));
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray::fromHex("000004000000000000"));

    form.N2->trigger();
    QTRY_VERIFY(form.MenuVictoryPosition->isEnabled());
    QCOMPARE(form.windowTitle(), ExpectedText::programTitle);

    // Back and forth along a row, so every click is next to the empty cell.
    for (int move = 0; move < 6; ++move) {
        const int empty = board.hiddenCell();
        const int neighbour =
            (empty % 4 == 0 || (move % 2 == 1 && empty % 4 != 3)) ? empty + 1 : empty - 1;
        TPanel15 *tile = board.Tiles[neighbour];
        const std::int32_t number = tile->TileNumber;
        QTest::mouseClick(tile, Qt::LeftButton);
        QCOMPARE(board.hiddenCell(), neighbour);
        QCOMPARE(board.Tiles[empty]->TileNumber, number);
    }

    QVERIFY(withSettingsDialog(form, [](TForm2 &dialog) { dialog.Button2->click(); }));
    QCOMPARE(Globals::settings(), (SettingsRecord{262144, 0, false}));

    QVERIFY(form.close());
}

QTEST_MAIN(TestSession)
#include "tst_session.moc"
