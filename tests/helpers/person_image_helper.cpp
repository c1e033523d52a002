// Saves one reference image of a person, as the person database does, so that a test can run the save
// under resource limits (prlimit --fsize) in a process of its own. Exit status 0 when the save reported
// success, 1 when it reported failure, 2 for bad arguments.
//
//   person_image_helper <key file> <base folder> <id> <index> <angle> <image file>
#include "common/base/files/file_functions.h"
#include "common/base/text/text_conversions.h"
#include "common/model/analytics/persons/person.h"
#include "common/system/crypto/crypto_keys.h"

#include <csignal>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s <key file> <base folder> <id> <index> <angle> <image file>\n", argv[0]);
        return 2;
    }
    // Beyond the file size limit a write then fails with EFBIG instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    crypto::setKeyFilePath(argv[1]);
    vms_common::kova_core::TPerson person;
    person.setId(kova::strToIntDef(argv[3], 0));
    if (!person.setFolder(argv[2])) {
        return 2;
    }
    const std::string image = kova::readFileToString(argv[6]);
    const bool saved = person.SaveReferenceImage(image.data(), static_cast<int64_t>(image.size()),
                                                 kova::strToIntDef(argv[4], 0), kova::strToIntDef(argv[5], 0));
    std::printf("%s\n", saved ? "saved" : "failed");
    return saved ? 0 : 1;
}
