/* The fuzz targets carry their own sanitized copy of the stb font reader, so a read or write past
 * a buffer inside it is caught where it happens. The system library is built without
 * sanitizers: there a stray read only shows when it lands on an unmapped page, long after and
 * in another input. Definitions in the program take the place of the library's. */
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>
