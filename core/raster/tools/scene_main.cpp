// Writes the reference scene, as PNG or JPEG, to a file for comparing the two builds.
#include <fstream>
#include <iostream>
#include <string_view>

#include "quillmoth/raster/reference_scene.hpp"

int main(int argc, char** argv) {
    if (argc != 3 || (std::string_view(argv[1]) != "png" && std::string_view(argv[1]) != "jpeg")) {
        std::cerr << "usage: qm-raster-scene png|jpeg OUTPUT\n";
        return 2;
    }
    const auto bytes = std::string_view(argv[1]) == "png"
                           ? quillmoth::raster::reference_scene_png()
                           : quillmoth::raster::reference_scene_jpeg();
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return out ? 0 : 1;
}
