// Settings records in test data tables, and written out in full when a comparison fails.
#pragma once

#include "settings/settingsrecord.h"

#include <QByteArray>
#include <QMetaType>

#include <optional>

Q_DECLARE_METATYPE(SettingsRecord)

// Found by QCOMPARE through argument-dependent lookup; the text is new[]'d, as QTest deletes it.
inline char *toString(const SettingsRecord &record)
{
    const QByteArray text = "SettingsRecord{" + QByteArray::number(record.IterationCount) + ", " +
                            QByteArray::number(record.GenerateFromCurrent) + ", " +
                            (record.ShowShuffling ? "true" : "false") + '}';
    return qstrdup(text.constData());
}

inline char *toString(const std::optional<SettingsRecord> &record)
{
    return record ? toString(*record) : qstrdup("std::nullopt");
}
