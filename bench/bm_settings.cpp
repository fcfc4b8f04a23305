// The settings file read and written, for the record: no floor, no target.
#include "settings/globals.h"
#include "settings/settingsstore.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Makes a file in folder the one the settings are read from and saved to;
// none exists yet. False, with the benchmark skipped, when there is no folder.
bool useFileIn(const QTemporaryDir &folder, benchmark::State &state)
{
    if (!folder.isValid()) {
        state.SkipWithError("no temporary folder");
        return false;
    }
    LoadSettings(NativePath::fromString(folder.filePath(QStringLiteral("Tilvex.ini"))));
    return true;
}

void BM_LoadSettings(benchmark::State &state)
{
    QTemporaryDir folder;
    if (!useFileIn(folder, state))
        return;
    const NativePath file = NativePath::fromString(Globals::SettingsFileName);
    Globals::setSettings({1000, 0, false});
    if (!SaveSettings(false)) {
        state.SkipWithError("the settings file could not be written");
        return;
    }
    for (auto _ : state)
        LoadSettings(file);
}
BENCHMARK(BM_LoadSettings)->Unit(benchmark::kMicrosecond);

void BM_SaveSettings(benchmark::State &state)
{
    QTemporaryDir folder;
    if (!useFileIn(folder, state))
        return;
    for (auto _ : state) {
        if (!SaveSettings(false)) {
            state.SkipWithError("the settings file could not be written");
            break;
        }
    }
}
BENCHMARK(BM_SaveSettings)->Unit(benchmark::kMicrosecond);

} // namespace
