#pragma once
// Drawing the placeholder images and writing the whole asset set into a folder: images and
// sounds packed into "data.pak", music as files under "bgm/".
#include <string>

#include "tools/mkassets/asset_table.h"
#include "tools/mkassets/canvas.h"

namespace mkassets {

// The image `index` of a row: background, each cell outlined in the colour of the image's
// class, its shape and its label.
Canvas DrawImage(const ImageSpec& spec, int index);

// What WriteAssetSet produced.
struct SetSummary {
    int images = 0;
    int sounds = 0;
    int music = 0;
};

// Writes data.pak and bgm/*.ogg into `folder` (a disk path; created when missing). Loose image
// and sound files are staged in a temporary sub-folder that is removed afterwards. 1 on
// success; 0 on any failure, with a reason in `error`.
int WriteAssetSet(const std::string& folder, SetSummary& summary, std::string& error);

} // namespace mkassets
