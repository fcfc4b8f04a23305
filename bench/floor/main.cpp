// The toolkit's floor: about the least a Qt Widgets program like the game can do at start-up.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

namespace {

// Esc closes it, as it closes the game, so both end the same way.
class FloorWindow : public QMainWindow
{
protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape)
            close();
        else
            QMainWindow::keyPressEvent(event);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    FloorWindow window;
    window.setWindowTitle(QStringLiteral("floor"));
    window.menuBar()->addMenu(QStringLiteral("&Menu"))->addAction(QStringLiteral("&Quit"));
    auto *surface = new QWidget(&window);
    window.setCentralWidget(surface);
    for (int i = 0; i < 16; ++i) {
        auto *label = new QLabel(QString::number(i + 1), surface);
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry((i % 4) * 64, (i / 4) * 64, 64, 64);
    }
    window.show();
    return app.exec();
}
