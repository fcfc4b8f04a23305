// Benchmark runner: a widget application on the offscreen platform around every benchmark.
#include <QApplication>

#include <benchmark/benchmark.h>

int main(int argc, char *argv[])
{
    // Benchmarks need no screen; a display given on purpose is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
