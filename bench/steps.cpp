// Runs a given number of drawn steps once, for profilers: a drawn walk, a tile
// swap on the board, or the floor's bare panel. Usage: tilvex-steps walk|tileswap|floor STEPS
// Only measuredSteps() does the steps; give it to callgrind's --toggle-collect.
// Prints the process's CPU time and the wall time the steps took, per step.
#include "bench/drawnsteps.h"
#include "game/newgame.h"
#include "game/tpanel15.h"
#include "settings/globals.h"
#include "ui/tform1.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

#include <time.h>

namespace {

double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Kept out of line, so that a profiler can count exactly what it runs.
[[gnu::noinline]] void measuredSteps(const std::function<void()> &steps, long count)
{
    const double cpuStart = processSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    steps();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
    std::printf("cpu_us_per_step %.2f wall_us_per_step %.2f\n",
                (processSeconds() - cpuStart) * 1e6 / static_cast<double>(count),
                wall.count() * 1e6 / static_cast<double>(count));
    // Out before anything else can go wrong: the figures stand once the steps are done.
    std::fflush(stdout);
}

void swapSteps(Panel *from, Panel *to, long count)
{
    for (long i = 0; i < count; ++i) {
        hideAndShow(*from, *to);
        std::swap(from, to);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    const char *mode = argc == 3 ? argv[1] : "";
    const long steps = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 0;
    const bool known = std::strcmp(mode, "walk") == 0 || std::strcmp(mode, "tileswap") == 0 ||
                       std::strcmp(mode, "floor") == 0;
    if (!known || steps < 1 || steps > Globals::MaxIterationCount) {
        std::fprintf(stderr, "usage: tilvex-steps walk|tileswap|floor STEPS (1..%d)\n",
                     Globals::MaxIterationCount);
        return 2;
    }
    QApplication app(argc, argv);

    if (std::strcmp(mode, "walk") == 0) {
        Globals::setSettings({static_cast<std::int32_t>(steps), 0, true});
        TForm1 form;
        if (!showAndSettle(form))
            return 1;
        measuredSteps([&form] { NewGame(form.board()); }, steps);
    } else if (std::strcmp(mode, "tileswap") == 0) {
        TForm1 form;
        if (!showAndSettle(form))
            return 1;
        // As the walk does, so that Qt asks nothing of the pointer on each show.
        QWidget pointerHolder;
        pointerHolder.grabMouse();
        measuredSteps(
            [&form, steps] { swapSteps(form.board().Tiles[14], form.board().Tiles[15], steps); },
            steps);
        pointerHolder.releaseMouse();
    } else {
        BarePanels bare(1);
        if (!showAndSettle(bare.window))
            return 1;
        Panel *panel = bare.panels[0];
        measuredSteps([panel, steps] { swapSteps(panel, panel, steps); }, steps);
    }
    return 0;
}
