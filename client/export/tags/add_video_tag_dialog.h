// TfoAddVideotagDlg: the frameless modal dialog in which the operator tags a stretch of a camera's
// recording: the camera and the server, the range's start and end, a title, a comment and whether
// bookmarks are set at both ends. While the range is reversed or reaches past the present it shows a
// warning, colours both date-time fields red and disables Save. The dialog sends nothing itself.
//
//   TfoAddVideotagDlg dialog;
//   dialog.init();
//   dialog.clear();
//   dialog.setStartDateTime(startUtc);
//   dialog.setEndDateTime(endUtc);
//   if (dialog.exec() == 1) { tag(dialog.getStartDateTime(), dialog.getEndDateTime(), dialog.getTitle()); }
//
// UI thread only.
#pragma once

#include "client/widgets/base/custom_dialog.h"

#include <QDateTime>

#include <string>

class QEvent;
class Ui_foAddVideotagDlg;

namespace kova {
class TDateTime;
}

class TfoAddVideotagDlg : public QCustomDialog {
    Q_OBJECT

public:
    // The fields' text colours with and without a warning.
    static constexpr const char* kWarningColour = "#DE0813";
    static constexpr const char* kNormalColour = "#CCCCCC";

    explicit TfoAddVideotagDlg(QWidget* parent = nullptr);
    ~TfoAddVideotagDlg() override;

    // Frameless; both date-time fields show the user's short date and time pattern.
    void init();
    // Empties the values, the fields, the title and the comment; bookmarks off, no warning text.
    void clear();
    // UTC; shown in local time. A changed value runs the range check.
    void setStartDateTime(const kova::TDateTime& utc);
    void setEndDateTime(const kova::TDateTime& utc);
    void setCameraName(const std::string& name);
    void setServerName(const std::string& name);

    // What the operator chose, the times in UTC and the texts in UTF-8.
    kova::TDateTime getStartDateTime() const;
    kova::TDateTime getEndDateTime() const;
    std::string getTitle() const;
    std::string getComment() const;
    bool includeBookmarks() const;

    Ui_foAddVideotagDlg* form() const { return ui_; }

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_btSaveNormal_clicked();
    void on_btCancel_clicked();
    void on_dtStartTime_dateTimeChanged(const QDateTime& value);
    void on_dtEndTime_dateTimeChanged(const QDateTime& value);

private:
    // The range check: the warning, the fields' colour and Save follow the range and the present, read
    // only now.
    void validateDateTimes();

    Ui_foAddVideotagDlg* ui_;  // Owned.
};
