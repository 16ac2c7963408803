// Decompression throughput of the embedded asset table: every request
// decompresses its file, so this bounds how fast the page can be served.
#include <chrono>
#include <cstdio>

#include "lib/assets.hpp"

int main() {
  using clock = std::chrono::steady_clock;
  const auto table = ferrowin::embedded_asset_table();
  std::size_t raw_total = 0, compressed_total = 0;
  for (const auto& record : table.records()) {
    raw_total += record.raw_size;
    compressed_total += record.compressed_size;
  }
  std::size_t decoded = 0;
  int rounds = 0;
  const auto begin = clock::now();
  auto elapsed = clock::duration::zero();
  // Time is taken after whole rounds, so the figures cover complete passes over the table. The
  // loop ends with at least three rounds and one second behind it, which keeps the divisions below
  // away from zero.
  while (elapsed < std::chrono::milliseconds(1000) || rounds < 3) {
    for (const auto& record : table.records()) {
      auto bytes = table.decompress(record);
      if (!bytes) {
        std::fprintf(stderr, "asset_bench: %s does not decompress\n", record.path);
        return 1;
      }
      // Counts the bytes really produced, not the size the record states.
      decoded += bytes->size();
    }
    ++rounds;
    elapsed = clock::now() - begin;
  }
  const double seconds = std::chrono::duration<double>(elapsed).count();
  std::printf("asset_table_files: %zu\n", table.records().size());
  std::printf("asset_table_raw_kib: %.1f\n", raw_total / 1024.0);
  std::printf("asset_table_compressed_kib: %.1f\n", compressed_total / 1024.0);
  // For example, three rounds of a 50 MiB table in 1.5 s print 100.0 here and 500.00 ms per table
  // below.
  std::printf("asset_decompress_mib_per_s: %.1f\n", decoded / seconds / (1024.0 * 1024.0));
  std::printf("asset_full_table_decompress_ms: %.2f\n", seconds * 1000.0 / rounds);
  return 0;
}
