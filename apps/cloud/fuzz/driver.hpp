#pragma once
// The seeded mutation driver the fuzzers share when built without libFuzzer:
// reads --seconds and --seed, then mutates inputs picked from a corpus that
// grows with what the caller keeps, until the time is up. The seed is printed
// so that a failing run can be repeated.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace ferrowin::cloud::fuzz {

struct Options {
  double seconds = 10;
  std::uint64_t seed = 0;
};

inline Options read_options(int argc, char** argv, std::string_view program) {
  Options o;
  o.seed = std::random_device{}();
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view arg = argv[i];
    if (arg == "--seconds") o.seconds = std::atof(argv[i + 1]);
    if (arg == "--seed") o.seed = std::strtoull(argv[i + 1], nullptr, 10);
  }
  std::cerr << program << ": seed " << o.seed << ", " << o.seconds << " s\n";
  return o;
}

// Runs mutated inputs, `batch` between looks at the clock; `keep(input, runs)`
// says whether an input joins the corpus. Answers how many inputs ran.
template <typename Mutate, typename Run, typename Keep>
std::size_t run_for(const Options& o, std::vector<std::string>& corpus, int batch, Mutate mutate,
                    Run run, Keep keep) {
  std::mt19937_64 rng(o.seed);
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(o.seconds);
  std::size_t runs = 0;
  while (std::chrono::steady_clock::now() < until) {
    for (int i = 0; i < batch; ++i) {
      std::string input = mutate(
          corpus[std::uniform_int_distribution<std::size_t>(0, corpus.size() - 1)(rng)], rng);
      run(input);
      ++runs;
      if (keep(input, runs)) corpus.push_back(std::move(input));
    }
  }
  return runs;
}

}  // namespace ferrowin::cloud::fuzz
