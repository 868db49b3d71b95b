// Imports arbitrary bytes as .reg text; whatever imports must export and import back unchanged.
#include "registry/registry_tree.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kavri::sim;
    RegistryTree tree;
    // importRegText returns an error for text it refuses, which is a normal end for arbitrary
    // input.
    if (importRegText(tree, std::string_view(reinterpret_cast<const char*>(data), size))) {
        return 0;
    }
    const std::string exported = exportRegText(tree);
    RegistryTree reread;
    if (const auto error = importRegText(reread, exported)) {
        std::fprintf(stderr, "exported text does not import: %s\n", error->message.c_str());
        std::abort();
    }
    // Equal trees alone are not enough: the second export must also match byte for byte, so an
    // export that depends on how the tree was built is caught too.
    if (!(reread == tree) || exportRegText(reread) != exported) {
        std::fprintf(stderr, "exported text imports as another tree:\n%s", exported.c_str());
        std::abort();
    }
    return 0;
}
