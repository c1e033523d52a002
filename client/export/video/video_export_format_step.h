// VideoExportFormatStep: the format of the video export dialog and the options that go with it: the native
// store (with the player or without) or MP4 clips, the analytics data and the on-screen-message style burnt
// into clips, and lifting the privacy mask (with the right "LiftPrivacyMask" only). A new format first sets
// its own options, then is told with formatApplied() so the other steps follow; a changed option says
// changed(), and the dialog checks every choice again.
//
// Texts are UTF-8. UI thread only.
#pragma once

#include "client/export/video/export_format.h"
#include "common/model/osm/osm_model.h"

#include <QObject>

#include <string>

class Ui_foVideoExportDlg;
struct VideoExportContext;

class VideoExportFormatStep : public QObject {
    Q_OBJECT

public:
    // The context is the dialog's and outlives the step; its rights are read as the operator chooses.
    explicit VideoExportFormatStep(const VideoExportContext& context);

    // Fills the choices; the player exports only its own store. Once, from the dialog's init.
    void init();
    // No analytics data and no style for a new export; the format and the player box keep theirs.
    void reset();
    // Before each opening: the privacy mask box as the rights allow.
    void prepare();

    // Copies the styles (and the current index) and fills the on-screen-message choice again.
    void setOsmStyles(const ryx::mvc::Model<OSMModel>& styles);
    void setIncludePlayer(bool include);
    bool includePlayer() const;

    ExportFormat exportFormat() const;
    // "all", "alarms", "objects" or "none".
    std::string vcaData() const;
    // The chosen style's id; empty for none.
    std::string osmId() const;
    // Only with the right "LiftPrivacyMask".
    bool liftPrivacyMask() const;

signals:
    void formatApplied(ExportFormat format);
    void changed();

private:
    void applyFormat(ExportFormat format);
    void selectNoVcaData();
    void fillVcaDataChoices();
    void fillOsmChoices();

    const VideoExportContext& context_;
    Ui_foVideoExportDlg& form_;
    ryx::mvc::Model<OSMModel> osmStyles_;
};
