// Writes a long four-channel tracker module, for measuring how the kernel
// opens and plays music that takes a while to decode.
//
//   make_module [output] [orders]   (default: long.mod, 32 orders = 245.76 s)
#include "../tests/support/TrackerModule.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const std::string path = argc > 1 ? argv[1] : "long.mod";
    const int orders = argc > 2 ? std::atoi(argv[2]) : 32;
    const std::vector<unsigned char> bytes = omztest::MakeTrackerModule(orders);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "%s: cannot write the module; check the folder exists and is writable.\n", path.c_str());
        return 1;
    }
    std::printf("%s: %zu bytes, %d orders (%.2f s at the default speed)\n", path.c_str(), bytes.size(), orders,
                orders * 7.68);
    return 0;
}
