// The fixed search of scripts/test-fuzz.sh: writes COUNT inputs made from the files of the given
// folders by a fixed sequence of mutations drawn from SEED. The inputs depend only on the seed,
// the count and the files, never on the code under test or on time, so a commit always meets the
// same inputs, and a change meets new ones only when it changes a corpus.
// Usage: tessera_fuzz_mutate SEED COUNT OUT_DIR INPUT_DIR...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr size_t INPUT_BYTES_MAX = 8192;
constexpr int MUTATIONS_MAX = 8;
// Bytes that matter to the readers fuzzed here: JSON structure, digits, signs, blanks, words.
constexpr char TOKENS[] = "{}[]\":,\\-0123456789 \n\t#xabfnt";

struct splitmix {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  size_t below(size_t n) { return n == 0 ? 0 : size_t(next() % n); }
};

using bytes = std::vector<uint8_t>;

std::vector<bytes> read_inputs(int argc, char** argv) {
  std::vector<std::filesystem::path> paths;
  for (int i = 4; i < argc; i++) {
    if (!std::filesystem::is_directory(argv[i])) continue;
    for (const auto& entry : std::filesystem::directory_iterator(argv[i]))
      if (entry.is_regular_file()) paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<bytes> inputs;
  for (const auto& path : paths) {
    std::ifstream file(path, std::ios::binary);
    inputs.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  if (inputs.empty()) inputs.emplace_back();
  return inputs;
}

// One mutation at a random place: a byte changed, a token or a random byte put in, a range cut
// out or repeated, or a piece of another input spliced in.
void mutate(bytes& b, const std::vector<bytes>& inputs, splitmix& r) {
  size_t at = r.below(b.size() + 1);
  switch (r.below(6)) {
    case 0:
      if (at < b.size()) b[at] = uint8_t(r.next());
      break;
    case 1:
      b.insert(b.begin() + long(at), uint8_t(TOKENS[r.below(sizeof TOKENS - 1)]));
      break;
    case 2:
      b.insert(b.begin() + long(at), uint8_t(r.next()));
      break;
    case 3:
      b.erase(b.begin() + long(at), b.begin() + long(std::min(b.size(), at + 1 + r.below(16))));
      break;
    case 4: {
      bytes piece(b.begin() + long(at), b.begin() + long(std::min(b.size(), at + r.below(64))));
      b.insert(b.begin() + long(at), piece.begin(), piece.end());
      break;
    }
    default: {
      const bytes& other = inputs[r.below(inputs.size())];
      size_t from = r.below(other.size() + 1);
      size_t to = std::min(other.size(), from + r.below(256));
      b.insert(b.begin() + long(at), other.begin() + long(from), other.begin() + long(to));
    }
  }
  if (b.size() > INPUT_BYTES_MAX) b.resize(INPUT_BYTES_MAX);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: tessera_fuzz_mutate SEED COUNT OUT_DIR INPUT_DIR...\n");
    return 2;
  }
  splitmix r{std::strtoull(argv[1], nullptr, 10)};
  uint64_t count = std::strtoull(argv[2], nullptr, 10);
  std::vector<bytes> inputs = read_inputs(argc, argv);
  std::filesystem::create_directories(argv[3]);
  for (uint64_t i = 0; i < count; i++) {
    bytes b = inputs[r.below(inputs.size())];
    for (size_t m = 1 + r.below(MUTATIONS_MAX); m > 0; m--) mutate(b, inputs, r);
    std::ofstream out(std::filesystem::path(argv[3]) / ("search-" + std::to_string(i)),
                      std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
  return 0;
}
