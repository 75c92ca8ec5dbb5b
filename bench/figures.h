#pragma once

// Timing helpers of the benchmarks that check a figure against its target: CPU and wall time
// of one step, the median and the slowest of a series, and the counters that print the figure
// beside its target and their ratio (a ratio above 1 misses the target).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

namespace bench {

// The benchmarks' main after any set-up of its own: runs what the command line selects; an
// argument neither Qt nor the benchmark library took is an error.
inline int RunBenchmarks(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

inline double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

inline double WallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// CPU and wall milliseconds of each step of a series.
struct Timings {
    std::vector<double> Cpu;
    std::vector<double> Wall;

    template <class Step>
    void Time(Step&& step) {
        const double cpu = ThreadCpuMs();
        const double wall = WallMs();
        step();
        Wall.push_back(WallMs() - wall);
        Cpu.push_back(ThreadCpuMs() - cpu);
    }
};

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline double Slowest(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// Prints Figure as Name, the target beside it and their ratio.
inline void ReportFigure(benchmark::State& state, const std::string& name, double figure, double target) {
    state.counters[name] = figure;
    state.counters[name + "_target"] = target;
    state.counters[name + "_ratio"] = target > 0 ? figure / target : 0;
}

} // namespace bench
