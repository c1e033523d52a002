// TfoBookmarkDlg: the frameless modal dialog in which the operator confirms a bookmark: the picture of the
// bookmarked moment, the camera, server, date, time and operator, and a one-line comment. The bookmark is
// stored as "<operator>: <comment>" in at most 255 bytes, so the comment's length is bounded by what the
// operator's name leaves.
//
//   TfoBookmarkDlg dialog;
//   dialog.init();
//   dialog.clear();
//   dialog.setDateTime(bookmarkUtc);
//   if (dialog.execute()) { store(dialog.bookmarkTime.localToUtc(), dialog.getOperatorName(), dialog.getComment()); }
//
// The picture and its texts may arrive while the dialog runs. UI thread only.
#pragma once

#include "client/widgets/base/custom_dialog.h"
#include "common/system/datetime/date_time.h"

#include <memory>
#include <string>

class QEvent;
class TDatabaseImageViewer;
class Ui_foBookmarkDlg;

namespace vms_common::kova_core {
class TDatabaseImage;
}

class TfoBookmarkDlg : public QCustomDialog {
    Q_OBJECT

public:
    // The stored text's limit and the separator between the operator and the comment.
    static constexpr int kBookmarkTextLimit = 255;
    static constexpr const char* kOperatorSeparator = ": ";

    explicit TfoBookmarkDlg(QWidget* parent = nullptr);
    ~TfoBookmarkDlg() override;

    // Frameless.
    void init();
    // Empties the five values and the comment and hides the picture; the time and the operator stay.
    void clear();
    void setImage(const vms_common::kova_core::TDatabaseImage& image);
    void setCameraName(const std::string& name);
    void setServerName(const std::string& name);
    // UTC; kept and shown in local time.
    void setDateTime(const kova::TDateTime& utc);
    void setOperatorName(const std::string& name);
    // Bounds the comment by the operator name held now, then runs modally; true for Save.
    bool execute();
    std::string getOperatorName() const;
    std::string getComment() const;
    // The comment's bound for an operator name: 255 less the name and ": " in bytes, never below 0.
    static int commentLimit(const std::string& operatorName);

    // The bookmark's time in local time.
    kova::TDateTime bookmarkTime{0.0};

    Ui_foBookmarkDlg* form() const { return ui_; }
    TDatabaseImageViewer& preview() { return *preview_; }

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_btCancel_clicked();
    void on_btSave_clicked();

private:
    Ui_foBookmarkDlg* ui_;  // Owned.
    std::unique_ptr<TDatabaseImageViewer> preview_;
    std::string operatorName_;
};
