/* A library with nothing in it: built once as one that the tests then keep out of reach, and
   once under FFmpeg's first name, needing the first, so that loading FFmpeg fails as it does
   on a machine where one of its libraries is missing. */
int fletch_absent_library(void) {
  return 0;
}
