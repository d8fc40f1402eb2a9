/* The stb implementations for the browser build. On the desktop Debian's libstb holds them; the
   browser build has no such library, so the same headers are compiled here once. The rectangle
   packer comes first, as in that library: the font code packs glyph boxes with it. */
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>
