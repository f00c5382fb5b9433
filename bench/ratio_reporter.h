// A console reporter that also keeps each benchmark's real time per
// iteration, so that a program can print its ratios to the peers.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace quoril::bench {

class RatioReporter final : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints "what: N.NNx", the time of `a` over the time of `b`, when both ran.
    // (Separate runs of two benchmarks see different moments of a shared
    // machine; ratioInTurns below compares them in the same moments.)
    void printRatio(const std::string& a, const std::string& b, const char* what) const
    {
        auto x = times.find(a);
        auto y = times.find(b);
        if (x != times.end() && y != times.end() && y->second > 0)
            std::printf("%s: %.2fx\n", what, x->second / y->second);
    }
};

// Runs `a` and `b` in turns, `iterations` calls of each per turn, and gives
// the median over `turns` of the time of a's calls over b's: both sides see
// the same moments of a machine shared with other work.
template <typename A, typename B>
double ratioInTurns(A&& a, B&& b, int turns, int iterations)
{
    using Clock = std::chrono::steady_clock;
    auto time = [iterations](auto& f) {
        const auto start = Clock::now();
        for (int i = 0; i < iterations; ++i)
            f();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    std::vector<double> ratios;
    for (int t = 0; t < turns; ++t) {
        const double ta = time(a);
        const double tb = time(b);
        if (tb > 0)
            ratios.push_back(ta / tb);
    }
    if (ratios.empty())
        return 0;
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() / 2];
}

} // namespace quoril::bench
