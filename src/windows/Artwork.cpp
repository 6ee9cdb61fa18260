// The main window's artwork, compiled into the program as the pixels that are drawn: start-up
// decodes nothing, and the picture is shown straight from the program's own file. The build makes
// the pixels from assets/artwork.bmp (tools/artwork/ArtworkPixels.cpp).

#include <QImage>

// GCC and Clang take the file as it is; aligned for the drawing code.
asm(".pushsection .rodata\n"
    ".balign 64\n"
    "bravikon_artwork_pixels:\n"
    ".incbin \"" BRAVIKON_ARTWORK_PIXELS "\"\n"
    "bravikon_artwork_pixels_end:\n"
    ".popsection\n");
extern "C" const uchar bravikon_artwork_pixels[];
extern "C" const uchar bravikon_artwork_pixels_end[];

namespace bravikon {

QImage LoadArtwork() {
    constexpr int width = 800, height = 600;
    constexpr qsizetype row = width * 4;
    if (bravikon_artwork_pixels_end - bravikon_artwork_pixels != row * height)
        return {};
    // Read-only: whoever would change it gets a copy.
    return QImage(bravikon_artwork_pixels, width, height, row, QImage::Format_RGB32);
}

} // namespace bravikon
