// ExportReportWriter: the still pictures of a panel and the PDF reports made of them. Each picture comes
// from a display-type-14 viewer through the synchroniser's single pictures, is rendered as the panel shows
// it (dewarped with the panel's view, its analytics overlay drawn, blurred where privacy masks apply unless
// they are lifted), encoded as JPEG and offered to the writer that asked (the image export's and the
// bookmark's, or the reports'), which keeps the one nearest the requested time as its selected picture;
// code 23 tells the UI thread of a new selected picture of the image export.
//
//   ExportReportWriter reports(context, worker);
//   reports.requestPictures(&reports.pictures(), serverId, deviceId, time, 2, 1, false);
//   reports.writeReport(page, serverId, deviceId, start, false, [](bool written, int error) { ... });
//
// UI thread, except onExportImage (engine threads) and the report's job (the worker).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class IExportLayoutCtrl;
class QRect;
class TPdfExport;
class TPdfExportImage;

namespace kova {
class TDateTime;
}
namespace vms_common::core {
class AsioWorker;
}
namespace vms_common::graphics {
class JpegEncoder;
class RyxBitmap;
}  // namespace vms_common::graphics
namespace vms_common::kova_core_client {
class DewarperCache;
class IStorageExport;
class TExportSynchronizer;
class TProcessItemViewer;
}  // namespace vms_common::kova_core_client

// Copies the rectangle (its corners inclusive, clipped to the picture) of a 24-bit picture into target,
// which takes its size and format; false, target untouched, when nothing of it lies on the picture.
bool cropBitmap(const vms_common::graphics::RyxBitmap& source, const QRect& rectangle,
                vms_common::graphics::RyxBitmap& target);

class ExportReportWriter {
public:
    // Display type of the viewers that give still pictures.
    static constexpr int32_t imageExportDisplayType = 14;

    // What the controller holds and the writer reads.
    struct Context {
        vms_common::kova_core_client::IStorageExport* storageExport;  // Not owned; may be null.
        const std::shared_ptr<vms_common::kova_core_client::TExportSynchronizer>& synchronizer;
        IExportLayoutCtrl* const& layouts;  // May be null.
        // Moves the first playback to a picture's moment; may be empty.
        const std::function<void(const kova::TDateTime& utc)>& movePlayback;
        // How long a report waits for its picture before it is written without one.
        const std::chrono::milliseconds& pictureWait;
    };
    // The thread the reports are written on.
    using Worker = std::function<vms_common::core::AsioWorker&()>;

    // One report page: its file, the comment lines, the person reference and the operator.
    struct Page {
        std::string path;
        std::vector<std::string> comments;
        std::string reference;
        std::string operatorName;
    };

    ExportReportWriter(Context context, Worker worker);
    ~ExportReportWriter();
    ExportReportWriter(const ExportReportWriter&) = delete;
    ExportReportWriter& operator=(const ExportReportWriter&) = delete;

    // The image export's and the bookmark's pictures; the reports have a writer of their own.
    TPdfExport& pictures() { return *pictures_; }
    TPdfExport& reportPdf() { return *reportPdf_; }
    // The fisheye dewarpers of the pictures (read only while no picture arrives).
    const vms_common::kova_core_client::DewarperCache& dewarpCache() const { return *dewarpCache_; }
    // The moment of the last picture request (UTC days).
    double imageTime() const { return imageTime_; }

    // Takes the selected panel's fisheye view for the pictures to come.
    void takeSelectedPanelView();
    // Asks for pictures of a device around the moment for the writer; an earlier request ends.
    void requestPictures(TPdfExport* target, uint64_t serverId, int32_t deviceId, const kova::TDateTime& time,
                         int32_t before, int32_t after, bool liftMasks);
    // The current request ends unless a newer one (of another writer) replaced it. Any thread.
    void forgetPictureRequest(const TPdfExport* target);
    // The synchroniser's single pictures, on the engine thread that delivers them.
    void onExportImage(vms_common::kova_core_client::TProcessItemViewer* source);
    // The still-picture viewers go.
    void releaseViewers();
    // After an image export or a bookmark: the dewarpers and the work picture go, with the preview when asked.
    void releasePictures(bool withPreview);
    // What saving a picture came to.
    enum class SaveOutcome { Written, NoPicture, Failed };
    // The image export's selected picture as JPEG at that quality (1 to 100), cropped when a rectangle is
    // given. NoPicture when none came, and nothing is written.
    SaveOutcome savePreviewJpeg(const std::string& path, const QRect* crop, int quality);

    // The report of the device's picture at the moment: the picture asked for here, the page written on
    // the worker once it came (or the context's wait passed). finished hears on the worker whether the
    // page was written and, when not, the errno of it; not at all once the report was cancelled.
    void writeReport(Page page, uint64_t serverId, int32_t deviceId, const kova::TDateTime& time, bool liftMasks,
                     std::function<void(bool written, int error)> finished);
    // The report in progress gives up (its job posts nothing).
    void cancelReport();
    // The last report's end is no concern any more (it is not cancelled).
    void forgetReport() { reportCancelled_.reset(); }
    // A text's lines, split at its line breaks (none for an empty text).
    static std::vector<std::string> commentLines(const std::string& text);

private:
    // What the pictures arriving now belong to.
    struct PictureRequest {
        TPdfExport* target = nullptr;  // null: none wanted
        uint64_t serverId = 0;
        int32_t deviceId = 0;
        double time = 0;
        bool liftMasks = false;
    };
    // Engine thread, under pictureMutex_; imageSource ends at the picture to encode.
    void renderSnapshot(vms_common::kova_core_client::TProcessItemViewer& source, TPdfExportImage& picture,
                        vms_common::graphics::RyxBitmap*& imageSource);
    bool encodeSnapshot(vms_common::kova_core_client::TProcessItemViewer& source, TPdfExportImage& picture,
                        const vms_common::graphics::RyxBitmap& imageSource);

    Context context_;
    Worker worker_;
    double imageTime_ = 0;
    std::unique_ptr<TPdfExport> pictures_;
    std::unique_ptr<TPdfExport> reportPdf_;
    // One lock for what the engine threads write and the UI thread reads or empties: the current request,
    // the server names, the encoder, the bitmaps, the dewarpers and the panel's view.
    mutable std::mutex pictureMutex_;
    std::unique_ptr<PictureRequest> request_;
    std::map<uint64_t, std::string> serverDescriptions_;
    std::unique_ptr<vms_common::graphics::JpegEncoder> jpegEncoder_;
    std::unique_ptr<vms_common::graphics::RyxBitmap> workBitmap_;
    std::unique_ptr<vms_common::graphics::RyxBitmap> convertedBitmap_;
    std::unique_ptr<vms_common::graphics::RyxBitmap> previewBitmap_;
    std::unique_ptr<vms_common::kova_core_client::DewarperCache> dewarpCache_;
    float viewPan_ = 0.0f;
    float viewTilt_ = 0.0f;
    float viewZoom_ = 0.0f;
    // A report waits here for its picture; a cancel sets its flag and wakes it.
    std::mutex pdfMutex_;
    std::condition_variable pdfCondition_;
    std::shared_ptr<std::atomic<bool>> reportCancelled_;
};
