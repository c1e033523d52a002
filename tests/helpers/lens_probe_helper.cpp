// Lists the lenses of the lens library found beside this program (<folder>/lib) and writes the count and
// the names, one per line, into the file named by its argument. The lens-library tests copy it into
// folders of their own to see which library a program loads.
#include "common/media/dewarp/lens_library.h"

#include <fstream>

int main(int argc, char** argv)
{
    if (argc < 2) {
        return 2;
    }
    const std::vector<std::string> names = vms_common::fish_eye::lensList();
    std::ofstream out(argv[1]);
    out << names.size() << "\n";
    for (const std::string& name : names) {
        out << name << "\n";
    }
    return out ? 0 : 1;
}
