// A console reporter that also keeps each benchmark's real time per
// iteration, so that a program can print its ratios to the peers.
#pragma once

#include <benchmark/benchmark.h>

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
    void printRatio(const std::string& a, const std::string& b, const char* what) const
    {
        auto x = times.find(a);
        auto y = times.find(b);
        if (x != times.end() && y != times.end() && y->second > 0)
            std::printf("%s: %.2fx\n", what, x->second / y->second);
    }
};

} // namespace quoril::bench
