#include "SvgRaster.h"

#include <float.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

// As SDL_image builds it (IMG_svg.c), its SDL calls being the C library's on the window's platform.
#define SDLCALL
#define NSVG_EXPORT static
#define NANOSVG_IMPLEMENTATION
#include "nanosvg.h"
#define NANOSVGRAST_IMPLEMENTATION
#include "nanosvgrast.h"

unsigned char* swarmRasteriseSvg(char* svg, int* width, int* height) {
    NSVGimage* image = nsvgParse(svg, "px", 96.0f);
    if (!image || image->width <= 0.0f || image->height <= 0.0f) {
        if (image) nsvgDelete(image);
        return NULL;
    }
    NSVGrasterizer* rasterizer = nsvgCreateRasterizer();
    const float scaleX = (float)*width / image->width, scaleY = (float)*height / image->height;
    const float scale = scaleX < scaleY ? scaleX : scaleY;
    const int w = (int)ceilf(image->width * scale), h = (int)ceilf(image->height * scale);
    unsigned char* pixels = rasterizer && w > 0 && h > 0 ? calloc((size_t)w * (size_t)h, 4) : NULL;
    if (pixels) nsvgRasterize(rasterizer, image, 0.0f, 0.0f, scale, pixels, w, h, w * 4);
    if (rasterizer) nsvgDeleteRasterizer(rasterizer);
    nsvgDelete(image);
    *width = w;
    *height = h;
    return pixels;
}
