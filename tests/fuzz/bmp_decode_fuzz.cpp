// Fuzz target: the bitmap decoder behind texture creation, fed any bytes. A decoded image must be
// whole (width x height opaque pixels); a refusal must leave no image behind.
#include "platform/image/image.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::image::Image img;
    if (plat::image::DecodeBmp(data, size, img)) {
        if (img.width <= 0 || img.height <= 0 || img.pixels.size() != static_cast<size_t>(img.width) * img.height)
            std::abort();
        for (uint32_t p : img.pixels) {
            if ((p >> 24) != 0xFF) std::abort();
        }
        plat::image::ApplyColorKey(img, 0xFF00FF00u);
    } else if (img.width != 0 || img.height != 0 || img.bitCount != 0 || !img.pixels.empty()) {
        std::abort();
    }
    return 0;
}
