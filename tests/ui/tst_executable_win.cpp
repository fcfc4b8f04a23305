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

// A program's resources, without running it.
Library loadResources(const wchar_t *path = executablePath())
{
    return Library(
        LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
}

QByteArray resourceBytes(HMODULE module, const wchar_t *name, const wchar_t *type)
{
    const HRSRC found = FindResourceW(module, name, type);
    if (!found)
        return {};
    const HGLOBAL loaded = LoadResource(module, found);
    return QByteArray(static_cast<const char *>(LockResource(loaded)),
                      qsizetype(SizeofResource(module, found)));
}

// The name of a module's first icon group, the one Explorer shows.
BOOL CALLBACK takeFirstName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found)
{
    auto *first = reinterpret_cast<std::wstring *>(found);
    *first = IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name))
                                  : std::wstring(name);
    return FALSE;
}

// One image of an icon group (GRPICONDIRENTRY).
struct GroupImage
{
    int width = 0;
    int height = 0;
    int colours = 0;
    int bitCount = 0;
    QByteArray data;
};

// The images of a module's first icon group, in the group's order.
QList<GroupImage> firstIconGroup(HMODULE module)
{
    std::wstring name;
    EnumResourceNamesW(module, RT_GROUP_ICON, takeFirstName, reinterpret_cast<LONG_PTR>(&name));
    if (name.empty())
        return {};
    const QByteArray group = resourceBytes(module, name.c_str(), RT_GROUP_ICON);
    const auto *bytes = reinterpret_cast<const uchar *>(group.constData());
    // GRPICONDIR: reserved, type, count; then 14 bytes an image.
    if (group.size() < 6)
        return {};
    const int count = bytes[4] | bytes[5] << 8;
    if (group.size() < 6 + 14 * count)
        return {};
    QList<GroupImage> images;
    for (int i = 0; i < count; ++i) {
        const uchar *entry = bytes + 6 + 14 * i;
        GroupImage image;
        // A side of 256 is written as 0.
        image.width = entry[0] ? entry[0] : 256;
        image.height = entry[1] ? entry[1] : 256;
        image.colours = entry[2];
        image.bitCount = entry[6] | entry[7] << 8;
        const int id = entry[12] | entry[13] << 8;
        image.data = resourceBytes(module, MAKEINTRESOURCEW(id), RT_ICON);
        images.append(image);
    }
    return images;
}

// An icon image as Windows draws it. Premultiplied: the colour of a
// transparent pixel means nothing.
QImage drawnImage(const GroupImage &image)
{
    if (image.data.startsWith("\x89PNG\r\n\x1a\n"))
        return QImage::fromData(image.data, "PNG")
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const HICON icon = CreateIconFromResourceEx(
        reinterpret_cast<PBYTE>(const_cast<char *>(image.data.constData())),
        DWORD(image.data.size()), TRUE, 0x00030000, image.width, image.height, LR_DEFAULTCOLOR);
    if (!icon)
        return {};
    const QImage drawn =
        QImage::fromHICON(icon).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    DestroyIcon(icon);
    return drawn;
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
    void iconImages_data();
    void iconImages();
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
        << "CompanyName" << QString::fromUtf8(BuildFacts::publisher);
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

void TestExecutable::iconImages_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("tilvex.exe") << QStringLiteral(TILVEX_EXECUTABLE);
    QTest::newRow("the installer") << QStringLiteral(TILVEX_SETUP);
}

// Explorer's views, the Start menu and the installed-apps list pick the
// image nearest their size from the first icon group: each size of the
// facts, in their order, drawn as the desktop's renders are.
void TestExecutable::iconImages()
{
    QFETCH(QString, program);
    const std::wstring path = program.toStdWString();
    const Library module = loadResources(path.c_str());
    QVERIFY2(module, qPrintable(program));
    const QList<GroupImage> images = firstIconGroup(module.get());
    QList<int> sides;
    for (const GroupImage &image : images) {
        QCOMPARE(image.height, image.width);
        sides.append(image.width);
    }
    const QList<int> wanted(BuildFacts::windowsIconSizes.begin(),
                            BuildFacts::windowsIconSizes.end());
    QCOMPARE(sides, wanted);

    for (qsizetype i = 0; i < images.size(); ++i) {
        const GroupImage &image = images.at(i);
        const int side = image.width;
        QString drawing;
        if (i == 0) {
            // The 32 x 32 picture in the 16 colours of the classic palette.
            QCOMPARE(image.colours, 16);
            QCOMPARE(image.bitCount, 4);
            drawing = QStringLiteral(TILVEX_RESOURCES_DIR "/tilvex.png");
        } else {
            QCOMPARE(image.bitCount, 32);
            drawing = QStringLiteral(TILVEX_RESOURCES_DIR "/icons/tilvex-%1.png").arg(side);
        }
        // The largest is kept PNG-compressed, as Windows reads it.
        QCOMPARE(image.data.startsWith("\x89PNG\r\n\x1a\n"), side >= 256);
        const QImage drawn = drawnImage(image);
        QCOMPARE(drawn.size(), QSize(side, side));
        QCOMPARE(drawn, QImage(drawing).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
}

QTEST_MAIN(TestExecutable)
#include "tst_executable_win.moc"
