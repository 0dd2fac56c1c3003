#pragma once
// Run-length encoded pixel data of palette bitmaps: 8 bits a pixel (compression 1) and 4 bits a
// pixel (compression 2). Part of the bitmap decoder; image.h is the interface.
//
// The stream is a sequence of byte pairs, read from the bottom row up:
//   (n > 0, c)      n pixels of index c; at 4 bits the pixels alternate between c's high and low
//                   nibble, starting with the high one;
//   (0, 0)          end of line: on to the start of the next row up;
//   (0, 1)          end of bitmap;
//   (0, 2, dx, dy)  delta: dx pixels to the right and dy rows up;
//   (0, n >= 3)     absolute run: n indices follow (n bytes, or n nibbles at 4 bits, high one
//                   first), padded with zeros to an even number of bytes.
// Pixels no run reaches (skipped by a delta, left by an early end of line or end of bitmap) keep
// palette index 0. A stored row is padded to a multiple of four bytes and writers encode that
// padding too (ImageMagick does): runs and deltas may reach the end of the padded row, and the
// pixels past the image's width are dropped.
#include <cstddef>
#include <cstdint>

namespace plat::image {

// Expands the stream in data[0, size) into width x height palette indices, one word a pixel,
// written row after row from the TOP (the stream's last row first) into `indices`, which must hold
// width * height words. bitsPerPixel is 8 or 4. Returns false for a damaged stream: a run past the
// end of its padded row or above the top row, a delta that leaves the image, an end of line above
// the top row, or a stream that ends before its end-of-bitmap escape (a truncated pair, delta or
// absolute run included). Never reads outside data[0, size) nor writes outside the indices.
bool ExpandRle(const unsigned char* data, size_t size, int width, int height, int bitsPerPixel,
               uint32_t* indices);

} // namespace plat::image
