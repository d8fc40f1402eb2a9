// Runtime options every program of a sanitizer build starts with; ASAN_OPTIONS from the
// environment still override them one by one.
//
// intercept_tls_get_addr=0: the leak checker's record of each thread's dynamic TLS blocks
// guesses a block's extent from a header older C libraries put 16 bytes before it. Ours
// allocates those blocks with plain malloc, so a block that lands 16 bytes past a page boundary
// has the sanitizer's own chunk header taken for that header, and the check at exit scans a
// wild range and dies ("Tracer caught signal 11"). Libraries that the GL driver opens late have
// such blocks, and where they land moves with any change to what is allocated before them. The
// blocks are still scanned without the record: they are ordinary heap blocks, and the C
// library's table of each thread's blocks points to them.
extern "C" const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}
