// The new game against its floors: the bare walk, and bare panels repainted per drawn step.
#include "bench/drawnsteps.h"
#include "game/newgame.h"
#include "game/tpanel15.h"
#include "game/walk.h"
#include "platform/panel.h"
#include "settings/globals.h"
#include "ui/tform1.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <numeric>
#include <utility>

namespace {

// Every shuffle here starts from the winning arrangement, as the settings in
// force without a settings file have it.
void useSettings(std::int64_t steps, bool showShuffling)
{
    Globals::setSettings({static_cast<std::int32_t>(steps), 0, showShuffling});
}

void showAndWait(QWidget &window, benchmark::State &state)
{
    if (!showAndSettle(window))
        state.SkipWithError("the window was never exposed");
}

void BM_NewGame(benchmark::State &state)
{
    useSettings(state.range(0), false);
    TForm1 form;
    showAndWait(form, state);
    for (auto _ : state)
        NewGame(form.board());
    QCoreApplication::processEvents();
}
BENCHMARK(BM_NewGame)->Arg(262144)->Unit(benchmark::kMicrosecond);

// The same random numbers and neighbour choice, on numbers alone.
void BM_BareWalk(benchmark::State &state)
{
    const std::int64_t steps = state.range(0);
    GameRandom random;
    for (auto _ : state) {
        std::array<std::int32_t, 16> numbers;
        std::iota(numbers.begin(), numbers.end(), 1);
        int emptyCell = 15;
        for (std::int64_t k = 0; k < steps; ++k) {
            const int g = walkStep(emptyCell, random);
            numbers[emptyCell] = numbers[g];
            emptyCell = g;
        }
        benchmark::DoNotOptimize(numbers);
        benchmark::DoNotOptimize(emptyCell);
    }
}
BENCHMARK(BM_BareWalk)->Arg(262144)->Unit(benchmark::kMicrosecond);

// A whole drawn shuffle; the per_step counter is the figure that counts,
// its fixed costs (first repaint, caption, settling) spread over the steps.
void BM_VisibleStep(benchmark::State &state)
{
    const std::int64_t steps = state.range(0);
    useSettings(steps, true);
    TForm1 form;
    showAndWait(form, state);
    for (auto _ : state)
        NewGame(form.board());
    QCoreApplication::processEvents();
    state.counters["per_step"] = benchmark::Counter(static_cast<double>(steps),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_VisibleStep)->Arg(4096)->Unit(benchmark::kMillisecond);

// What one drawn step cannot do without: a panel hidden and repainted, then
// shown and repainted.
void BM_RepaintFloor(benchmark::State &state)
{
    BarePanels bare(1);
    Panel &panel = *bare.panels[0];
    showAndWait(bare.window, state);
    for (auto _ : state)
        hideAndShow(panel, panel);
    QCoreApplication::processEvents();
}
BENCHMARK(BM_RepaintFloor)->Unit(benchmark::kMicrosecond);

// Not a target's floor but the reason for a gap: a drawn step also clears the
// cell it leaves, which a panel shown again in its own place never has to.
// Two panels trade places as the moving tile and the empty cell.
void BM_RepaintSwap(benchmark::State &state)
{
    BarePanels bare(2);
    Panel *from = bare.panels[0];
    Panel *to = bare.panels[1];
    to->hide();
    showAndWait(bare.window, state);
    for (auto _ : state) {
        hideAndShow(*from, *to);
        std::swap(from, to);
    }
    QCoreApplication::processEvents();
}
BENCHMARK(BM_RepaintSwap)->Unit(benchmark::kMicrosecond);

// The same trade between two tiles of the real board, without the walk: the
// main window and the fifteen siblings each paint has to reckon with. As the
// walk does, a widget that is never shown holds the mouse grab, so that Qt
// does not ask the display server for the pointer on every show.
void BM_TileSwap(benchmark::State &state)
{
    TForm1 form;
    Panel *from = form.board().Tiles[14];
    Panel *to = form.board().Tiles[15];
    showAndWait(form, state);
    QWidget pointerHolder;
    pointerHolder.grabMouse();
    for (auto _ : state) {
        hideAndShow(*from, *to);
        std::swap(from, to);
    }
    pointerHolder.releaseMouse();
    QCoreApplication::processEvents();
}
BENCHMARK(BM_TileSwap)->Unit(benchmark::kMicrosecond);

} // namespace
