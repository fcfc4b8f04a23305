// The settings file read and written, for the record: no floor, no target.
#include "settings/globals.h"
#include "settings/settingsstore.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QString settingsFile(const QTemporaryDir &folder)
{
    return folder.filePath(QStringLiteral("Tilvex.ini"));
}

void BM_LoadSettings(benchmark::State &state)
{
    QTemporaryDir folder;
    if (!folder.isValid()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    LoadSettings(settingsFile(folder));
    Globals::IterationCount = 1000;
    if (!SaveSettings(false)) {
        state.SkipWithError("the settings file could not be written");
        return;
    }
    for (auto _ : state)
        LoadSettings(settingsFile(folder));
}
BENCHMARK(BM_LoadSettings)->Unit(benchmark::kMicrosecond);

void BM_SaveSettings(benchmark::State &state)
{
    QTemporaryDir folder;
    if (!folder.isValid()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    LoadSettings(settingsFile(folder));
    for (auto _ : state) {
        if (!SaveSettings(false)) {
            state.SkipWithError("the settings file could not be written");
            break;
        }
    }
}
BENCHMARK(BM_SaveSettings)->Unit(benchmark::kMicrosecond);

} // namespace
