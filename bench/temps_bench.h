// The iterations' times of a benchmark with manual timing, published as counters in ms.
#pragma once

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

// The median and the 99th percentile of the iterations' times.
struct Temps {
  std::vector<double> ms;
  void noter(benchmark::State& etat, const QElapsedTimer& chrono)
  {
    const double s = static_cast<double>(chrono.nsecsElapsed()) / 1e9;
    etat.SetIterationTime(s);
    ms.push_back(s * 1000);
  }
  void publier(benchmark::State& etat)
  {
    if (ms.empty())
      return;
    std::sort(ms.begin(), ms.end());
    etat.counters["mediane_ms"] = ms[ms.size() / 2];
    etat.counters["p99_ms"] = ms[static_cast<std::size_t>(0.99 * static_cast<double>(ms.size() - 1))];
  }
};
