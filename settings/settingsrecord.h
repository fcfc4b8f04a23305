// The settings file's record: two little-endian 32-bit integers and a flag, 9 bytes.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

struct SettingsRecord
{
    std::int32_t IterationCount = 0;
    std::int32_t GenerateFromCurrent = 0;
    bool ShowShuffling = false;

    friend bool operator==(const SettingsRecord &, const SettingsRecord &) = default;
};

inline constexpr qsizetype SettingsRecordSize = 9;

// Takes the first SettingsRecordSize bytes of any input and never looks past
// them; any non-zero flag byte is true. std::nullopt for shorter input.
std::optional<SettingsRecord> decodeSettingsRecord(QByteArrayView bytes);

// Exactly SettingsRecordSize bytes, the flag as 0 or 1, whatever the host's byte order.
QByteArray encodeSettingsRecord(const SettingsRecord &record);
