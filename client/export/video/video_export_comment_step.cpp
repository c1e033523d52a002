/*
 * Drives the comment widgets of the form and decides whether the comment lets an export start. An
 * edit reaches textChanged, which redraws the line counter and then calls context_.validate, the
 * dialog's common check; check() gives this step's own answer and sets the label beside the
 * button. The right to leave the comment empty is read anew on each call and not kept, so
 * prepare() has to run before an opening to bring the widgets in line with it.
 */
#include "client/export/video/video_export_comment_step.h"

#include "client/export/video/video_export_context.h"
#include "client/export/video/video_export_dialog.h"
#include "client/export/video/video_export_layout.h"
#include "common/base/text/text_conversions.h"
#include "common/server_link/rights/operator_rights.h"

#include "ui_video_export_dialog.h"

#include <QBoxLayout>
#include <QColor>
#include <QLabel>

VideoExportCommentStep::VideoExportCommentStep(const VideoExportContext& context)
    : context_(context), form_(context.form)
{
    // clicked follows the user's click and not setChecked, so init and prepare show the field and
    // the counter themselves.
    connect(form_.cxComments, &QCheckBox::clicked, this, [this] {
        const bool checked = form_.cxComments->isChecked();
        form_.edComments->setVisible(checked);
        form_.laCharacterLimit->setVisible(checked);
    });
    connect(form_.edComments, &QTextEdit::textChanged, this, &VideoExportCommentStep::textChanged);
    // Without the right to leave it empty the comment is required: the box is named so in the place of the
    // "Add comments" check box, which that user does not get, and the reason Export stays off stands beside it.
    requiredTitle_ = new QLabel(TfoVideoExportDlg::tr("Comment (required)"), form_.cxComments->parentWidget());
    requiredTitle_->setObjectName(QStringLiteral("laCommentsRequired"));
    requiredTitle_->hide();
    videoExportAddInCellOf(requiredTitle_, form_.cxComments, 4);
    requiredTitle_->setBuddy(form_.edComments);
    form_.edComments->setAccessibleName(TfoVideoExportDlg::tr("Comments"));
    blockedReason_ = new QLabel(form_.paButtons);
    blockedReason_->setObjectName(QStringLiteral("laExportBlocked"));
    blockedReason_->setStyleSheet(QStringLiteral("color: rgb(222, 8, 19);"));
    blockedReason_->hide();
    // The index of btOk puts the label just before the button. Under another kind of layout it
    // stays a child of paButtons without a place in the row.
    if (auto* row = qobject_cast<QBoxLayout*>(form_.paButtons->layout())) {
        row->insertWidget(row->indexOf(form_.btOk), blockedReason_);
    }
}

void VideoExportCommentStep::init()
{
    form_.cxComments->setChecked(true);
    form_.edComments->show();
    // Clearing runs textChanged, connected since construction, and through it context_.validate,
    // which must be callable by now.
    form_.edComments->clear();
    form_.laCharacterLimit->show();
}

void VideoExportCommentStep::reset()
{
    form_.edComments->clear();
}

void VideoExportCommentStep::prepare()
{
    const bool emptyAllowed = context_.rights.allowEmptyVideoExportComment;
    form_.cxComments->setVisible(emptyAllowed);
    requiredTitle_->setVisible(!emptyAllowed);
    if (!emptyAllowed) {
        // The box is hidden for this user but still ticked, since isAddCommentsChecked reads it in
        // either case.
        form_.cxComments->setChecked(true);
        form_.edComments->show();
        form_.laCharacterLimit->show();
    }
}

void VideoExportCommentStep::retranslate()
{
    requiredTitle_->setText(TfoVideoExportDlg::tr("Comment (required)"));
    form_.edComments->setAccessibleName(TfoVideoExportDlg::tr("Comments"));
}

bool VideoExportCommentStep::isAddCommentsChecked() const
{
    return form_.cxComments->isChecked();
}

std::string VideoExportCommentStep::comments() const
{
    return form_.edComments->toPlainText().toUtf8().toStdString();
}

int VideoExportCommentStep::commentLineCount() const
{
    // Counts the breaks in the text itself, not the lines a narrow field wraps it to.
    return static_cast<int>(kova::splitString(comments(), "\n", true).size());
}

bool VideoExportCommentStep::check()
{
    const bool commentOk =
        (context_.rights.allowEmptyVideoExportComment || !form_.edComments->toPlainText().isEmpty()) &&
        commentLineCount() <= kCommentLines;
    // The other reasons are told in their places; the comment's is told here, where the operator looks.
    if (commentOk) {
        blockedReason_->hide();
    } else {
        // The message spells out 12, so it has to change together with kCommentLines. Within the
        // limit, the one cause left is an empty comment.
        blockedReason_->setText(commentLineCount() > kCommentLines
                                    ? TfoVideoExportDlg::tr("The comment has more than 12 lines")
                                    : TfoVideoExportDlg::tr("A comment is required to export"));
        blockedReason_->show();
    }
    return commentOk;
}

void VideoExportCommentStep::textChanged()
{
    const bool emptyAllowed = context_.rights.allowEmptyVideoExportComment;
    const int lines = commentLineCount();
    const bool empty = form_.edComments->toPlainText().isEmpty();
    // Five lines show (5/12) in gray; 14 lines show 12 - 14, so (-2/12), in red. An empty text
    // shows (1/12) in gray where it is allowed and (0/12) in red where it is not.
    int count = lines;
    bool wrong = false;
    if (lines > kCommentLines) {
        count = kCommentLines - lines;
        wrong = true;
    } else if (empty) {
        count = emptyAllowed ? 1 : 0;
        wrong = !emptyAllowed;
    }
    const QString colour = QColor(wrong ? Qt::red : Qt::gray).name();
    form_.laCharacterLimit->setStyleSheet(
        QStringLiteral("QLabel:disabled { color: #606060; } QLabel { color: %1; }").arg(colour));
    form_.laCharacterLimit->setText(QStringLiteral("(%1/%2)").arg(count).arg(kCommentLines));
    context_.validate();
}
