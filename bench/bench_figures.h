// What the door benchmarks share: the median of their samples, a door's
// CPU time and context switches as the kernel counts them, and giving up
// with what the door said on its standard error.
#pragma once
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/demo_shop.h"

namespace bench {

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A process's CPU time (ns, as the scheduler counts it) and its context
// switches.
struct ProcessTimes {
  double cpuNanos = 0;
  double switches = 0;
};

inline ProcessTimes TimesOf(pid_t pid) {
  ProcessTimes t;
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream schedstat(proc + "/schedstat");
  schedstat >> t.cpuNanos;
  std::ifstream status(proc + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("voluntary_ctxt_switches:") ||
        line.starts_with("nonvoluntary_ctxt_switches:"))
      t.switches += std::stod(line.substr(line.find(':') + 1));
  return t;
}

// Ends the benchmark: `why`, the door's standard error (err.txt in the
// shop), and the shop removed.
[[noreturn]] inline void Fail(const std::string& why, const std::filesystem::path& shop) {
  std::fprintf(stderr, "%s: %s\n%s", program_invocation_short_name, why.c_str(),
               testsupport::ReadWhole(shop / "err.txt").c_str());
  std::filesystem::remove_all(shop);
  std::exit(1);
}

}  // namespace bench
