// The writer of one stream of one recording block: a data file of frame records and an index file of
// one entry per frame, both behind the 8-byte header "KOVA" and a 32-bit version.
//
//   data record:  time (double) | payload size n (int32) | payload (n bytes)
//   index entry:  time (double) | offset of the record in the data file (int64) | n (int32)
//
// Frames are collected in two pooled buffers and reach the files at flush(), data first and index
// second, so that no index entry on disk ever points at bytes that are not there. A flush that fails
// cuts both files back to their last good size and forgets the frames of that flush; the counters stay
// those of the good part. The files are created at the first frame, never over existing files, the index
// first: a crash between the two leaves an index without entries (an empty stream), never a data file
// that no index describes.
//
//   TDeviceDataOutput output("Video", 2, blockPath, blockId, std::move(data), std::move(index));
//   output.writeFrame(time, bytes, length, keyFrame);     // {1, 0, buffered bytes}
//   StorageResult r = output.flush(false);                  // {2, 0, 0}, or {-1, index errno, data errno}
//
// An output is used under its block list's write lock only and holds no lock of its own.
#pragma once

#include "common/media/storage/storage_result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TRyxMemoryStream;

namespace vms_common::kova_storage {

// A memory stream that returns to its pool when the pointer lets it go.
using PooledStream = std::unique_ptr<TRyxMemoryStream, std::function<void(TRyxMemoryStream*)>>;

class TDeviceDataOutput {
public:
    static constexpr int32_t kHeaderSize = 8;
    static constexpr int32_t kRecordHeaderSize = 12;
    static constexpr int32_t kIndexEntrySize = 20;

    struct FrameResult {
        int32_t code = 0;
        int32_t unused = 0;
        int64_t bufferedBytes = 0;
    };

    // Takes both buffers over and empties them (their memory is kept).
    TDeviceDataOutput(std::string streamName, int32_t version, std::string blockPath, uint64_t blockId,
                      PooledStream dataBuffer, PooledStream indexBuffer);
    // The output's last write when finish() was not called (its result is lost), then closes the files and
    // hands the buffers back.
    virtual ~TDeviceDataOutput();
    TDeviceDataOutput(const TDeviceDataOutput&) = delete;
    TDeviceDataOutput& operator=(const TDeviceDataOutput&) = delete;

    // Writes both buffers (data, then index); with sync the files reach the device. Code 2 when both were
    // written (an empty buffer counts as written), -1 when a write failed, -2 when the files are not
    // open. Calls onFlushed afterwards, whatever the code.
    virtual StorageResult flush(bool sync);
    // The last write of the output, done once: flushes what is still buffered.
    virtual StorageResult finish();

    // Creates the block's folder and both files when they are not open. 2 when both are open, -2 for an
    // empty block path, -9 when the system calls a path too long, -8 for any other failure, an existing
    // file included (it belongs to someone else and is left alone).
    int32_t openFiles();
    // Buffers one frame; opens the files first when needed. {1, 0, data buffer size}, or {openFiles code,
    // 0, 0} when a file is not open (nothing is buffered then).
    FrameResult writeFrame(double time, const void* data, int32_t length, bool keyFrame);

    // Bytes on disk of both files, each rounded up to 64 KiB.
    int64_t diskBytes() const;
    // Bytes still in the buffers.
    int64_t pendingBytes() const;

    const std::string& streamName() const { return streamName_; }
    const std::string& blockPath() const { return blockPath_; }
    const std::string& dataPath() const { return dataPath_; }
    const std::string& indexPath() const { return indexPath_; }
    int32_t version() const { return version_; }
    uint64_t blockId() const { return blockId_; }
    // Of the frames written so far, buffered ones included.
    double lastFrameTime() const { return lastFrameTime_; }
    int32_t frameCount() const { return frameCount_; }
    double lastKeyFrameTime() const { return lastKeyFrameTime_; }
    int64_t dataBytes() const { return dataBytes_; }
    int64_t indexBytes() const { return indexBytes_; }
    int64_t dataBufferSize() const;
    bool filesOpen() const { return dataFd_ >= 0 && indexFd_ >= 0; }

    // Called after every flush with this output (the block list refreshes the block's record).
    std::function<void(TDeviceDataOutput*)> onFlushed;

protected:
    // The write step of flush, without calling onFlushed.
    StorageResult writeBuffers(bool sync);
    // After a failed write: both files back to their last good size, the buffered frames forgotten and
    // the counters back to those of the good part.
    void dropBuffered();
    TRyxMemoryStream& dataBuffer() { return *dataBuffer_; }
    bool finished_ = false;

private:
    int32_t createFile(const std::string& path, int& fd, int64_t& bytes, const char* what);

    std::string streamName_;
    std::string blockPath_;
    std::string dataPath_;
    std::string indexPath_;
    int32_t version_;
    PooledStream indexBuffer_;
    uint64_t blockId_;
    int dataFd_ = -1;
    int indexFd_ = -1;
    int64_t nextRecordOffset_ = 0;
    int64_t dataBytes_ = 0;
    int64_t indexBytes_ = 0;
    bool reportErrors_ = true;
    double lastFrameTime_ = 0.0;
    int32_t frameCount_ = 0;
    double lastKeyFrameTime_ = 0.0;
    // The same three of the frames on disk.
    double writtenLastFrameTime_ = 0.0;
    int32_t writtenFrameCount_ = 0;
    double writtenLastKeyFrameTime_ = 0.0;
    PooledStream dataBuffer_;
};

// An output that keeps the block's whole data in memory and writes it encrypted with the installation's
// site keys when it is finished, so that any client of the installation can play it and nobody else. The
// index stays plain and addresses the plain layout. When the data cannot be encrypted nothing of it is
// written (never the plain data): the finish fails with -1.
class DeviceEncryptOutput : public TDeviceDataOutput {
public:
    using TDeviceDataOutput::TDeviceDataOutput;
    ~DeviceEncryptOutput() override;

    // Writes nothing: {3, 0, 0}, without calling onFlushed.
    StorageResult flush(bool sync) override;
    // Encrypts the buffered data and writes it with the index.
    StorageResult finish() override;
};

}  // namespace vms_common::kova_storage
