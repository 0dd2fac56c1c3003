// mkassets [folder]: writes the placeholder asset set into the folder (default: the working
// directory): "data.pak" with every image and sound, and the music under "bgm/".
#include <cstdio>
#include <string>

#include "tools/mkassets/asset_set.h"

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: mkassets [output-folder]\n");
        return 2;
    }
    const std::string folder = argc == 2 ? argv[1] : ".";
    mkassets::SetSummary summary;
    std::string error;
    if (!mkassets::WriteAssetSet(folder, summary, error)) {
        std::fprintf(stderr, "mkassets: %s\n", error.c_str());
        return 1;
    }
    std::printf("mkassets: %d images and %d sounds in %s/data.pak, %d music tracks in %s/bgm\n", summary.images,
                summary.sounds, folder.c_str(), summary.music, folder.c_str());
    return 0;
}
