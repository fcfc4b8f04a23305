// What Windows reads from tilvex.exe before the game runs: its version, its
// manifest and its main icon, through the system's own calls.
#include "buildfacts.h"
#include "game/title.h"

#include <QImage>
#include <QTest>

#include <memory>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

const wchar_t *executablePath()
{
    static const std::wstring path = QStringLiteral(TILVEX_EXECUTABLE).toStdWString();
    return path.c_str();
}

// A string of the version resource's Russian, UTF-16 block; empty when missing.
QString versionString(const QByteArray &info, const char *name)
{
    void *value = nullptr;
    UINT length = 0;
    const std::wstring key =
        QStringLiteral("\\StringFileInfo\\041904B0\\%1").arg(QLatin1String(name)).toStdWString();
    if (!VerQueryValueW(info.constData(), key.c_str(), &value, &length) || length == 0)
        return {};
    return QString::fromWCharArray(static_cast<const wchar_t *>(value), length - 1);
}

struct LibraryDeleter
{
    void operator()(HMODULE module) const { FreeLibrary(module); }
};
using Library = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryDeleter>;

// The executable's resources, without running it.
Library loadResources()
{
    return Library(LoadLibraryExW(executablePath(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
}

} // namespace

class TestExecutable : public QObject
{
    Q_OBJECT

private slots:
    void version_data();
    void version();
    void manifest_data();
    void manifest();
    void icon();
};

void TestExecutable::version_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::newRow("product name: the program title") << "ProductName" << programTitle();
    QTest::newRow("product version")
        << "ProductVersion" << QString::fromLatin1(BuildFacts::version);
    QTest::newRow("file version") << "FileVersion" << QString::fromLatin1(BuildFacts::version);
    QTest::newRow("company name: the publisher")
        << "CompanyName" << QString::fromLatin1(BuildFacts::publisher);
    QTest::newRow("file name") << "OriginalFilename" << QStringLiteral("tilvex.exe");
}

void TestExecutable::version()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(executablePath(), &ignored);
    QVERIFY2(size > 0, "no version resource");
    QByteArray info(qsizetype(size), '\0');
    QVERIFY(GetFileVersionInfoW(executablePath(), 0, size, info.data()));
    QCOMPARE(versionString(info, name.toLatin1().constData()), value);

    // The numbers Explorer compares, the same version again.
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    QVERIFY(VerQueryValueW(info.constData(), L"\\", reinterpret_cast<void **>(&fixed), &length));
    const QString numbers = QStringLiteral("%1.%2.%3")
                                .arg(HIWORD(fixed->dwProductVersionMS))
                                .arg(LOWORD(fixed->dwProductVersionMS))
                                .arg(HIWORD(fixed->dwProductVersionLS));
    QCOMPARE(numbers, QString::fromLatin1(BuildFacts::version));
}

void TestExecutable::manifest_data()
{
    QTest::addColumn<QString>("says");
    QTest::newRow("the player's own rights") << "level=\"asInvoker\"";
    QTest::newRow("Windows 10 and 11") << "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}";
    QTest::newRow("each screen's own scale") << ">PerMonitorV2<";
    QTest::newRow("older systems' per-monitor scaling") << ">true/pm<";
    QTest::newRow("paths past MAX_PATH") << "longPathAware";
}

void TestExecutable::manifest()
{
    QFETCH(QString, says);
    const Library module = loadResources();
    QVERIFY(module);
    // The manifest Windows reads when it creates the process.
    const HRSRC found = FindResourceW(module.get(), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    QVERIFY2(found, "no manifest");
    const HGLOBAL loaded = LoadResource(module.get(), found);
    const QByteArray manifest(static_cast<const char *>(LockResource(loaded)),
                              qsizetype(SizeofResource(module.get(), found)));
    QVERIFY2(manifest.contains(says.toUtf8()), manifest.constData());
}

// The main icon, the first in the file, is the program icon at 32 x 32.
void TestExecutable::icon()
{
    const Library module = loadResources();
    QVERIFY(module);
    HICON icon = nullptr;
    QCOMPARE(ExtractIconExW(executablePath(), 0, &icon, nullptr, 1), UINT(1));
    QVERIFY(icon);
    // Premultiplied: the colour of a transparent pixel means nothing.
    const QImage image =
        QImage::fromHICON(icon).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    DestroyIcon(icon);
    const QImage drawn = QImage(QStringLiteral(TILVEX_RESOURCES_DIR "/tilvex.png"))
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(drawn.size(), QSize(32, 32));
    QCOMPARE(image, drawn);
}

QTEST_MAIN(TestExecutable)
#include "tst_executable_win.moc"
