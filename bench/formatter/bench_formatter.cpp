// Formats one script file in-process ROUNDS times with a settings file and prints the median
// time in milliseconds, after checking that the script parses and that formatting is stable.
//   bench_formatter <script> <settings.xml> [rounds] [output]

#include "formatter/PlsqlFormatter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

using calvenor::formatter::PlsqlFormatter;

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s script settings.xml [rounds] [output]\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string source = ss.str();
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;

    std::vector<double> times;
    std::string out;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        PlsqlFormatter f; // a fresh component each round: parse and layout both count
        f.options() = PlsqlFormatter::mainWindowDefaults();
        f.setAttributes(argv[2]);
        f.setSource(source);
        out = f.formatted();
        const auto stop = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
        if (f.errorLine() != -1) {
            std::fprintf(stderr, "the script does not parse: line %d\n", f.errorLine());
            return 1;
        }
    }
    PlsqlFormatter again;
    again.options() = PlsqlFormatter::mainWindowDefaults();
    again.setAttributes(argv[2]);
    again.setSource(out);
    if (again.formatted() != out) {
        std::fprintf(stderr, "formatting the output again changes it\n");
        return 1;
    }
    if (argc > 4)
        std::ofstream(argv[4], std::ios::binary) << out;
    std::sort(times.begin(), times.end());
    std::printf("%.2f\n", times[times.size() / 2]);
    return 0;
}
