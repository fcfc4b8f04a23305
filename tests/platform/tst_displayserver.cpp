// The display server the program asks for, by the session it finds.
#include "platform/displayserver.h"

#include <QProcessEnvironment>
#include <QTest>

// Gives preferredPlatform() an environment built from each row and compares the platform string it
// returns, so the session running the tests has no influence. The rows expect a preference only
// for GNOME on a Wayland session with DISPLAY set and QT_QPA_PLATFORM absent; the others expect an
// empty result.
class TestDisplayServer : public QObject
{
    Q_OBJECT

private slots:
    void preferred_data();
    void preferred();
};

void TestDisplayServer::preferred_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QByteArray>("platform");

    const QByteArray none;
    // Qt tries the platforms in a semicolon-separated list in order, so X11 comes first and
    // Wayland is the fallback.
    const QByteArray xwayland("xcb;wayland");
    QTest::newRow("GNOME on Wayland with Xwayland")
        << QStringList{"XDG_SESSION_TYPE=wayland", "XDG_CURRENT_DESKTOP=GNOME", "DISPLAY=:0",
                       "WAYLAND_DISPLAY=wayland-0"}
        << xwayland;
    // The desktop variable can hold several names separated by colons, so comparing its whole
    // value with GNOME would miss this one.
    QTest::newRow("Ubuntu's GNOME, two names")
        << QStringList{"XDG_SESSION_TYPE=wayland", "XDG_CURRENT_DESKTOP=ubuntu:GNOME", "DISPLAY=:0"}
        << xwayland;
    QTest::newRow("GNOME on Wayland without Xwayland")
        << QStringList{"XDG_SESSION_TYPE=wayland", "XDG_CURRENT_DESKTOP=GNOME"} << none;
    QTest::newRow("the player's own choice")
        << QStringList{"XDG_SESSION_TYPE=wayland", "XDG_CURRENT_DESKTOP=GNOME", "DISPLAY=:0",
                       "QT_QPA_PLATFORM=wayland"}
        << none;
    QTest::newRow("KDE on Wayland")
        << QStringList{"XDG_SESSION_TYPE=wayland", "XDG_CURRENT_DESKTOP=KDE", "DISPLAY=:0"} << none;
    QTest::newRow("GNOME on X11") << QStringList{"XDG_SESSION_TYPE=x11",
                                                 "XDG_CURRENT_DESKTOP=GNOME", "DISPLAY=:0"}
                                  << none;
    QTest::newRow("no session told") << QStringList{"DISPLAY=:0"} << none;
}

void TestDisplayServer::preferred()
{
    QFETCH(QStringList, variables);
    QFETCH(QByteArray, platform);
    QProcessEnvironment environment;
    // Splits at the first equals sign only: "DISPLAY=:0" becomes DISPLAY and ":0", and a value may
    // itself contain the sign.
    for (const QString &variable : variables)
        environment.insert(variable.section(QLatin1Char('='), 0, 0),
                           variable.section(QLatin1Char('='), 1));
    QCOMPARE(preferredPlatform(environment), platform);
}

QTEST_GUILESS_MAIN(TestDisplayServer)
#include "tst_displayserver.moc"
