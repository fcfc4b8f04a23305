// The settings file's record: two little-endian 32-bit integers and a flag, 9 bytes.
#include "settings/settingsrecord.h"

namespace {

std::int32_t ReadInt32(QByteArrayView bytes, qsizetype offset)
{
    std::uint32_t pattern = 0;
    // Runs from the highest byte down, so the byte at offset ends up lowest: E8 03 00 00 gives
    // 0x3E8, or 1000. Without the unsigned cast, a byte of 0x80 or more could sign-extend over the
    // bits already gathered.
    for (int i = 3; i >= 0; --i)
        pattern = (pattern << 8) | static_cast<std::uint8_t>(bytes[offset + i]);
    return static_cast<std::int32_t>(pattern);
}

void appendInt32(QByteArray &bytes, std::int32_t value)
{
    const auto pattern = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes.append(static_cast<char>((pattern >> (8 * i)) & 0xFF));
}

} // namespace

std::optional<SettingsRecord> decodeSettingsRecord(QByteArrayView bytes)
{
    // Covers all the reads below, since ReadInt32 checks no bounds itself.
    if (bytes.size() < SettingsRecordSize)
        return std::nullopt;
    SettingsRecord record;
    record.IterationCount = ReadInt32(bytes, 0);
    record.GenerateFromCurrent = ReadInt32(bytes, 4);
    record.ShowShuffling = bytes[8] != 0;
    return record;
}

QByteArray encodeSettingsRecord(const SettingsRecord &record)
{
    QByteArray bytes;
    bytes.reserve(SettingsRecordSize);
    // The order of these appends sets the offsets 0, 4 and 8 that decodeSettingsRecord reads, so
    // the two must change together.
    appendInt32(bytes, record.IterationCount);
    appendInt32(bytes, record.GenerateFromCurrent);
    bytes.append(record.ShowShuffling ? '\1' : '\0');
    return bytes;
}
