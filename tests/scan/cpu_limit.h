// Test support: programs started while a CpuLimit lives run on fewer CPUs.
#pragma once

#include <sched.h>

// Runs the scans started within its lifetime on the first `cpus` CPUs this process may use
// (a spawned program takes the affinity of the thread that starts it).
class CpuLimit {
 public:
  explicit CpuLimit(int cpus) {
    sched_getaffinity(0, sizeof saved_, &saved_);
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c = 0, taken = 0; c < CPU_SETSIZE && (cpus == 0 || taken < cpus); ++c) {
      if (CPU_ISSET(c, &saved_)) {
        CPU_SET(c, &set);
        ++taken;
      }
    }
    sched_setaffinity(0, sizeof set, &set);
  }
  ~CpuLimit() { sched_setaffinity(0, sizeof saved_, &saved_); }
  CpuLimit(const CpuLimit&) = delete;
  CpuLimit& operator=(const CpuLimit&) = delete;

 private:
  cpu_set_t saved_;
};
