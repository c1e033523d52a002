// VideoExportCommentStep: the comment of the video export dialog: the "Add comments" box, the text of at most
// kCommentLines lines with its line count, and, for a user without the right "AllowEmptyVideoExportComment",
// the required comment, named so in the box's place, with the reason Export stays off beside the button.
//
// Texts are UTF-8. UI thread only.
#pragma once

#include <QObject>

#include <string>

class QLabel;
class Ui_foVideoExportDlg;
struct VideoExportContext;

class VideoExportCommentStep : public QObject {
    Q_OBJECT

public:
    static constexpr int kCommentLines = 12;

    // The context is the dialog's and outlives the step; its rights are read as the operator writes.
    explicit VideoExportCommentStep(const VideoExportContext& context);

    // The box checked and the text shown; once, from the dialog's init.
    void init();
    void reset();
    // Before each opening: the box, or the required title, as the rights say.
    void prepare();
    void retranslate();

    bool isAddCommentsChecked() const;
    std::string comments() const;
    // Shows why the comment keeps the export from starting, beside the button; true when it does not.
    bool check();

private:
    // The text of the comment split at line breaks (an empty text is one line).
    int commentLineCount() const;
    void textChanged();

    const VideoExportContext& context_;
    Ui_foVideoExportDlg& form_;
    QLabel* requiredTitle_ = nullptr;  // Owned by the form.
    QLabel* blockedReason_ = nullptr;  // Owned by the form.
};
