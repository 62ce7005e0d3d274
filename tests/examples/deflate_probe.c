/* Preloaded into the main job by its tests: zlib's compressor cannot have the memory it asks for,
 * as when a limit on the address space leaves none for it while the picture is written. */
#include <errno.h>

/* deflateInit2_ as zlib answers when its allocation fails: Z_MEM_ERROR, errno from malloc. */
int deflateInit2_(void *stream, int level, int method, int window_bits, int memory_level, int strategy,
                  const char *version, int stream_size) {
  (void)stream, (void)level, (void)method, (void)window_bits, (void)memory_level, (void)strategy;
  (void)version, (void)stream_size;
  errno = ENOMEM;
  return -4;
}
