#pragma once
// Helpers shared by the image decoder's tests.
#include "platform/image/image.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace imagetest {

using Bytes = std::vector<unsigned char>;

// Little-endian fields of a file being built.
void Put16(Bytes& b, size_t at, uint32_t v);
void Put32(Bytes& b, size_t at, uint32_t v);

// Decodes from a heap block of exactly the file's size, so that the sanitizer reports any read
// past its end.
int Decode(const Bytes& file, plat::image::Image& out);

// Expects the file to be refused and the image handed in (filled beforehand) to be left empty.
void ExpectRefused(const Bytes& file);

} // namespace imagetest
