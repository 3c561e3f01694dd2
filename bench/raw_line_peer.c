/* The plainest door a caller could have on descriptor 3, for the caller
   throughput benchmark to measure Shopwick against:
     raw_line_peer write FILE   sends FILE one write() a line, then waits
                                for the caller to hang up;
     raw_line_peer echo         sends every byte back as it comes, until the
                                caller hangs up. */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static int WriteAll(const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t n = write(3, bytes, length);
    if (n <= 0) return -1;
    bytes += n;
    length -= (size_t)n;
  }
  return 0;
}

/* Then waits, as a door waits at its last prompt, for the caller to hang up. */
static int WriteLines(const char* path) {
  FILE* file = fopen(path, "rb");
  if (!file) return 1;
  char line[4096];
  while (fgets(line, sizeof line, file))
    if (WriteAll(line, strlen(line)) != 0) return 1;
  fclose(file);
  char key;
  while (read(3, &key, 1) > 0) {
  }
  return 0;
}

static int Echo(void) {
  char buffer[4096];
  for (;;) {
    ssize_t n = read(3, buffer, sizeof buffer);
    if (n <= 0) return 0;
    if (WriteAll(buffer, (size_t)n) != 0) return 1;
  }
}

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "write") == 0) return WriteLines(argv[2]);
  if (argc == 2 && strcmp(argv[1], "echo") == 0) return Echo();
  return 2;
}
