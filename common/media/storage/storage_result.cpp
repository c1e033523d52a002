/*
 * Builds the one-line text of a storage result: the words for its code first, then a part for each
 * file error number that is not 0. The numbers are added whatever the code is, so they also show
 * behind a code that counts as success.
 */
#include "common/media/storage/storage_result.h"

namespace vms_common::kova_storage {

namespace {

const char* storageResultCodeText(int32_t code)
{
    switch (code) {
    case 1:
        return "buffered";
    case 2:
        return "saved";
    case 3:
        return "flush ignored";
    case 0:
        // The stored logs and the tools that read them know this spelling.
        return "unkown";
    case -1:
        return "write failure";
    case -2:
        return "open file error";
    case -3:
        return "no output";
    case -4:
        return "no block";
    case -5:
        return "invalid timestamp";
    case -6:
        return "diskspace panic";
    case -7:
        return "storage inactive";
    case -8:
        return "storage path invalid";
    case -9:
        return "Storage path too long";
    // With no words for the code, the error parts still follow: {5, 0, 28} reads ", data file
    // error: 28", leading comma included.
    default:
        return "";
    }
}

}  // namespace

std::string StorageResult::text() const
{
    std::string result = storageResultCodeText(code);
    if (indexFileError != 0) {
        result += ", index file error: " + std::to_string(indexFileError);
    }
    if (dataFileError != 0) {
        result += ", data file error: " + std::to_string(dataFileError);
    }
    return result;
}

}  // namespace vms_common::kova_storage
