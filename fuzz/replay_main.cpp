// Replays a fuzz target's corpus (files or folders given as arguments)
// through its entry point, so that builds without libFuzzer check it too.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Walks each argument depth first, reads every file whole and hands it to the linked target.
// Counts add up on the way back to main, while -1 from any depth ends the run with exit status 1.
// A target reports a finding by aborting the process, so a call that returns counts as a pass.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool ReplayFile(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> data;
  uint8_t chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) data.insert(data.end(), chunk, chunk + n);
  fclose(f);
  // An empty file arrives as a null pointer with size 0, so a target must check the size before
  // reading.
  LLVMFuzzerTestOneInput(data.empty() ? nullptr : data.data(), data.size());
  return true;
}

int Replay(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    fprintf(stderr, "replay: cannot read %s\n", path.c_str());
    return -1;
  }
  if (!S_ISDIR(st.st_mode)) return ReplayFile(path) ? 1 : -1;
  DIR* dir = opendir(path.c_str());
  if (!dir) return -1;
  int count = 0;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    // Following these two entries would make the recursion revisit the same folders without end.
    if (name == "." || name == "..") continue;
    int r = Replay(path + "/" + name);
    if (r < 0) {
      closedir(dir);
      return -1;
    }
    count += r;
  }
  closedir(dir);
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  int total = 0;
  for (int i = 1; i < argc; ++i) {
    int r = Replay(argv[i]);
    if (r < 0) return 1;
    total += r;
  }
  // An empty folder yields 0, not -1, so only this check fails a run that replayed nothing.
  if (total == 0) {
    fprintf(stderr, "replay: empty corpus\n");
    return 1;
  }
  printf("replayed %d inputs\n", total);
  return 0;
}
