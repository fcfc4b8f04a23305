// Fuzzes the settings file's reader with arbitrary bytes of any length: the
// record decoder may look at the first nine bytes only, and loading a file
// that holds the bytes must leave the values the start-up rules give,
// re-derived here from the bytes by plain arithmetic.
#include "platform/messagedialog.h"
#include "settings/globals.h"
#include "settings/settingsrecord.h"
#include "settings/settingsstore.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace {

std::int64_t littleEndianSigned(const std::uint8_t *bytes)
{
    std::int64_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value * 256 + bytes[i];
    return value >= 0x80000000LL ? value - 0x100000000LL : value;
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The record that nine or more bytes spell out, by plain arithmetic.
SettingsRecord recordOf(const std::uint8_t *data)
{
    return {static_cast<std::int32_t>(littleEndianSigned(data)),
            static_cast<std::int32_t>(littleEndianSigned(data + 4)), data[8] != 0};
}

void checkDecoder(const std::uint8_t *data, std::size_t size)
{
    // Only the bytes the decoder may read are allocated, while the view
    // claims the whole input: a look past the ninth byte is an overflow.
    const std::size_t readable = std::min<std::size_t>(size, SettingsRecordSize);
    const std::unique_ptr<char[]> head(new char[readable]);
    std::memcpy(head.get(), data, readable);
    const std::optional<SettingsRecord> record =
        decodeSettingsRecord(QByteArrayView(head.get(), static_cast<qsizetype>(size)));

    check(record == (size >= 9 ? std::optional(recordOf(data)) : std::nullopt));
}

void checkStartUp(const std::uint8_t *data, std::size_t size)
{
    static const QTemporaryDir dir;
    static const QString fileName = dir.filePath(QStringLiteral("Tilvex.ini"));
    {
        QFile file(fileName);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        check(file.write(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)) ==
              static_cast<qsizetype>(size));
    }

    SettingsRecord expected{8, 0, false};
    if (size >= 9)
        expected = recordOf(data);
    if (expected.IterationCount < 8 || expected.IterationCount > 262144)
        expected.IterationCount = 32;

    // Other values than the expected ones, so each one must be overwritten.
    Globals::setSettings({7, expected.GenerateFromCurrent ^ 1, !expected.ShowShuffling});
    LoadSettings(NativePath::fromString(fileName));
    check(Globals::SettingsFileName == fileName);
    check(Globals::settings() == expected);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Loading at start-up shows no message; one reaching the dialog is a fault.
    setMessageDialogHook([](const QString &, MessageKind) -> MessageResult { std::abort(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    checkDecoder(data, size);
    checkStartUp(data, size);
    return 0;
}
