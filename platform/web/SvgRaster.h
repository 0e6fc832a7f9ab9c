#pragma once
// The window's SVG rasteriser, SDL_image's nanosvg, built into the page from the same Debian
// source package: the page's pictures come out as the window's do, to the pixel.
#ifdef __cplusplus
extern "C" {
#endif

// Straight-alpha RGBA rows of the SVG text `svg` (which this changes) drawn as SDL_image draws it
// when asked for `*width` x `*height` pixels: scaled to fit, its size rounded up, which `*width`
// and `*height` then hold. Null where it cannot be drawn; the caller frees it.
unsigned char* swarmRasteriseSvg(char* svg, int* width, int* height);

#ifdef __cplusplus
}
#endif
