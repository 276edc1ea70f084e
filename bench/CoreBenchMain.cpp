// The main function of the window-free benchmarks that need Qt's core application: one
// QCoreApplication and the C library's numeric locale "C", as the program has them.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <clocale>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
