/*
 * Writes one stream of a recording block as a data file and an index file that describes its
 * records. Frames are first collected in two memory buffers, one for each file, and a flush
 * appends both at offsets the object tracks itself. These tracked sizes and the frame values saved
 * after a successful flush form the point to which a failed one returns, so both files keep
 * matching. The encrypting variant writes no frames until it is finished, then replaces the
 * buffered data by its encrypted form and uses the same path to disk.
 */
#include "common/media/storage/storage_output.h"

#include "common/base/files/file_functions.h"
#include "common/base/files/file_paths.h"
#include "common/base/streams/memory_stream.h"
#include "common/platform/platform_files.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/logger/logger.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace vms_common::kova_storage {

namespace {

constexpr char kOutputMagic[4] = {'K', 'O', 'V', 'A'};

// 70,000 becomes 131,072, while 0 and exact multiples such as 65,536 stay as they are.
int64_t outputRoundedTo64k(int64_t bytes)
{
    return (bytes & 0xFFFF) != 0 ? (bytes & ~int64_t{0xFFFF}) + 0x10000 : bytes;
}

// pwrite of every byte; 0 or the errno of the failed call.
int outputWriteAt(int fd, const char* data, size_t length, int64_t offset)
{
    size_t done = 0;
    while (done < length) {
        const ssize_t n = pwrite(fd, data + done, length - done, offset + static_cast<int64_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return errno;
        }
        // A write that makes no progress is turned into an error, since the loop would otherwise
        // never end.
        if (n == 0) {
            return EIO;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

// Resets the caller's descriptor, so a second call on it does nothing.
void outputClose(int& fd)
{
    if (fd >= 0) {
        vexor::platform::closeFile(fd);
        fd = -1;
    }
}

}  // namespace

// Touches no file: the files are created by openFiles(), which writeFrame() calls when they are
// not open. A buffer that is not supplied is replaced by one the object owns, and both are emptied
// because a supplied one may still hold bytes.
TDeviceDataOutput::TDeviceDataOutput(std::string streamName, int32_t version, std::string blockPath, uint64_t blockId,
                                     PooledStream dataBuffer, PooledStream indexBuffer)
    : streamName_(std::move(streamName)), blockPath_(std::move(blockPath)), version_(version),
      indexBuffer_(std::move(indexBuffer)), blockId_(blockId), dataBuffer_(std::move(dataBuffer))
{
    dataPath_ = blockPath_ + "." + streamName_ + ".data";
    indexPath_ = blockPath_ + "." + streamName_ + ".index";
    if (!dataBuffer_) {
        dataBuffer_ = PooledStream(new TRyxMemoryStream, [](TRyxMemoryStream* s) { delete s; });
    }
    if (!indexBuffer_) {
        indexBuffer_ = PooledStream(new TRyxMemoryStream, [](TRyxMemoryStream* s) { delete s; });
    }
    dataBuffer_->setSize(0, true);
    indexBuffer_->setSize(0, true);
}

TDeviceDataOutput::~TDeviceDataOutput()
{
    // By now a derived destructor has already run. The call is qualified because only this class's
    // part of the object is left.
    if (!finished_) {
        TDeviceDataOutput::finish();
    }
    outputClose(dataFd_);
    outputClose(indexFd_);
    dataBuffer_->setSize(0, true);
    indexBuffer_->setSize(0, true);
}

// Answers 2 on success, -9 when the name is too long and -8 for other failures. `fd` and `bytes`
// change only on success, so openFiles() can tell from the descriptor whether the file is there.
int32_t TDeviceDataOutput::createFile(const std::string& path, int& fd, int64_t& bytes, const char* what)
{
    // Never over an existing file: it is another recording's (or a leftover) and stays as it is.
    int result = vexor::platform::openFile(path, O_RDWR | O_CREAT | O_EXCL, 0644);
    int error = 0;
    if (result >= 0) {
        char header[kHeaderSize];
        std::memcpy(header, kOutputMagic, 4);
        std::memcpy(header + 4, &version_, 4);
        error = outputWriteAt(result, header, sizeof(header), 0);
        if (error != 0) {
            // A file without its header would block every later attempt: it goes again.
            vexor::platform::closeFile(result);
            unlink(path.c_str());
            result = -error;
        }
    } else {
        error = -result;
    }
    if (result >= 0) {
        fd = result;
        bytes = kHeaderSize;
        return 2;
    }
    if (reportErrors_) {
        vms_common::logger::Logger::instance().debugf("Storage: %s, Could not create %s %s", "openFiles", what,
                                                      path.c_str());
    }
    return error == ENAMETOOLONG ? -9 : -8;
}

// Answers 2 when both files are open, -2 without a block path, and -8 or -9 when a directory or
// file cannot be created. Calling it again with the files open changes nothing.
int32_t TDeviceDataOutput::openFiles()
{
    if (blockPath_.empty()) {
        return -2;
    }
    if (filesOpen()) {
        return 2;
    }
    std::string directory = kova::ExtractFileDir(blockPath_);
    int error = 0;
    if (!kova::ForceDirectories(directory, error)) {
        vms_common::logger::Logger::instance().debugf("Storage: %s, Could not create directory %s, error: %d",
                                                      "openFiles", directory.c_str(), error);
        return error == ENAMETOOLONG ? -9 : -8;
    }
    // The index first: a process killed between the two leaves an index without entries, which every reader
    // takes for an empty stream, and never a data file that no index describes.
    int32_t code = 2;
    // Taken before the index is created, so that the cleanup below removes only an index made by
    // this very call.
    const bool indexCreated = indexFd_ < 0;
    if (indexFd_ < 0) {
        code = createFile(indexPath_, indexFd_, indexBytes_, "index-file");
    }
    if (code == 2 && dataFd_ < 0) {
        code = createFile(dataPath_, dataFd_, dataBytes_, "data-file");
        if (dataFd_ >= 0) {
            // The first record goes right behind the header, at offset 8.
            nextRecordOffset_ = dataBytes_;
        }
    }
    if (code != 2 && indexCreated && indexFd_ >= 0) {
        // The two files of a stream exist together or not at all while the process lives (the disk filled
        // up between the two): the index goes again.
        outputClose(indexFd_);
        unlink(indexPath_.c_str());
        indexBytes_ = 0;
    }
    return code;
}

TDeviceDataOutput::FrameResult TDeviceDataOutput::writeFrame(double time, const void* data, int32_t length,
                                                             bool keyFrame)
{
    if (!filesOpen()) {
        const int32_t code = openFiles();
        if (!filesOpen()) {
            // Every later frame tries to open the files again; this keeps createFile() from
            // logging the same failure each time. The next frame accepted turns the messages on
            // again.
            reportErrors_ = false;
            return {code, 0, 0};
        }
    }
    // An unusable payload becomes a record of length 0, so the frame still has one record and one
    // index entry.
    if (length < 0 || (!data && length > 0)) {
        length = 0;
    }
    indexBuffer_->writeDouble(time);
    // This is where the record will stand once the buffer is written, counting the records still
    // waiting before it.
    indexBuffer_->writeInt64(nextRecordOffset_);
    indexBuffer_->writeInt32(length);
    dataBuffer_->writeDouble(time);
    dataBuffer_->writeInt32(length);
    dataBuffer_->write(data, length);
    // kRecordHeaderSize has to match the time and length written above, 12 bytes, or all later
    // index entries point to wrong places. A frame of 1,000 bytes at offset 8 puts the next one at
    // 1,020.
    nextRecordOffset_ += int64_t{length} + kRecordHeaderSize;
    lastFrameTime_ = time;
    if (keyFrame) {
        lastKeyFrameTime_ = time;
    }
    ++frameCount_;
    reportErrors_ = true;
    return {1, 0, static_cast<int64_t>(dataBuffer_->size())};
}

// Writes at the tracked end of each file, not at the descriptor's own position. With `sync`, the
// data is synced before the index is written, which keeps the order of the two on the disk as
// well. The result holds the errno of the file that failed.
StorageResult TDeviceDataOutput::writeBuffers(bool sync)
{
    if (!filesOpen()) {
        return {-2, 0, 0};
    }
    StorageResult result{2, 0, 0};
    const int64_t dataSize = static_cast<int64_t>(dataBuffer_->size());
    const int64_t indexSize = static_cast<int64_t>(indexBuffer_->size());
    // Data first: an index entry reaches the file only when its record is there.
    if (dataSize > 0) {
        result.dataFileError = outputWriteAt(dataFd_, dataBuffer_->memory(), static_cast<size_t>(dataSize), dataBytes_);
        if (result.dataFileError == 0 && sync) {
            result.dataFileError = vexor::platform::syncFile(dataFd_);
        }
    }
    if (result.dataFileError == 0 && indexSize > 0) {
        result.indexFileError =
            outputWriteAt(indexFd_, indexBuffer_->memory(), static_cast<size_t>(indexSize), indexBytes_);
        if (result.indexFileError == 0 && sync) {
            result.indexFileError = vexor::platform::syncFile(indexFd_);
        }
    }
    if (result.dataFileError != 0 || result.indexFileError != 0) {
        result.code = -1;
        // The buffered frames are given up, not kept for another try. When only the index failed,
        // the data already written is cut off again, since no entry would lead to it.
        dropBuffered();
        return result;
    }
    // Moved only after both writes succeeded, because dropBuffered() relies on these values
    // describing complete files.
    dataBytes_ += dataSize;
    indexBytes_ += indexSize;
    writtenLastFrameTime_ = lastFrameTime_;
    writtenFrameCount_ = frameCount_;
    writtenLastKeyFrameTime_ = lastKeyFrameTime_;
    dataBuffer_->setSize(0, true);
    indexBuffer_->setSize(0, true);
    return result;
}

// Brings files, counters and buffers back to the last successful flush. If dataBytes_ is 5,000 and
// a write stopped after 1,200 more bytes, the file is cut to 5,000 and the next record gets that
// offset.
void TDeviceDataOutput::dropBuffered()
{
    // Cutting a file shorter needs no room, so this works on a full disk too.
    if (dataFd_ >= 0) {
        (void)ftruncate(dataFd_, dataBytes_);
    }
    if (indexFd_ >= 0) {
        (void)ftruncate(indexFd_, indexBytes_);
    }
    nextRecordOffset_ = dataBytes_;
    lastFrameTime_ = writtenLastFrameTime_;
    frameCount_ = writtenFrameCount_;
    lastKeyFrameTime_ = writtenLastKeyFrameTime_;
    dataBuffer_->setSize(0, true);
    indexBuffer_->setSize(0, true);
}

StorageResult TDeviceDataOutput::flush(bool sync)
{
    const StorageResult result = writeBuffers(sync);
    // Called after a failed write too, when the buffers have already been emptied.
    if (onFlushed) {
        onFlushed(this);
    }
    return result;
}

StorageResult TDeviceDataOutput::finish()
{
    // Set first so that the destructor does not finish a second time. The files stay open until
    // the object is destroyed.
    finished_ = true;
    return TDeviceDataOutput::flush(false);
}

// Counts what has been written, not what is buffered. A data file of 70,000 bytes and an index of
// 8 give 131,072 + 65,536 = 196,608.
int64_t TDeviceDataOutput::diskBytes() const
{
    return outputRoundedTo64k(dataBytes_) + outputRoundedTo64k(indexBytes_);
}

int64_t TDeviceDataOutput::pendingBytes() const
{
    return static_cast<int64_t>(dataBuffer_->size() + indexBuffer_->size());
}

int64_t TDeviceDataOutput::dataBufferSize() const
{
    return static_cast<int64_t>(dataBuffer_->size());
}

// ---- DeviceEncryptOutput -------------------------------------------------------------------------------

DeviceEncryptOutput::~DeviceEncryptOutput()
{
    // Has to happen here: the base destructor would run its own finish() and write the buffered
    // frames unencrypted.
    if (!finished_) {
        DeviceEncryptOutput::finish();
    }
}

// Writes nothing and does not call onFlushed; the data is encrypted as one piece, so it stays in
// memory until finish(). Code 3 tells this apart from a completed write, which gives 2.
StorageResult DeviceEncryptOutput::flush(bool sync)
{
    return {3, 0, 0};
}

StorageResult DeviceEncryptOutput::finish()
{
    finished_ = true;
    TRyxMemoryStream& data = dataBuffer();
    if (data.size() > 0) {
        const std::optional<std::string> sealed =
            crypto::encrypt(std::string_view(data.memory(), data.size()), crypto::KeySet::site);
        if (!sealed) {
            // Nothing of the block's data may reach the disk in the clear; its index goes with it.
            dropBuffered();
            if (onFlushed) {
                onFlushed(this);
            }
            // Both error fields are 0 here, unlike after a failed file write, which carries an
            // errno.
            return {-1, 0, 0};
        }
        // The encrypted bytes take the place of the plain ones in the same buffer, so the base
        // class writes them right behind the unencrypted file header. The index is not encrypted,
        // and its offsets keep counting in plain bytes.
        data.setSize(0, true);
        data.write(sealed->data(), static_cast<int>(sealed->size()));
    }
    return TDeviceDataOutput::flush(false);
}

}  // namespace vms_common::kova_storage
