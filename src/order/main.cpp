// Placeholder until the platform wiring lands.
#include <cstdio>

int main() {
  std::puts("tallimar: not wired yet");
  return 0;
}
