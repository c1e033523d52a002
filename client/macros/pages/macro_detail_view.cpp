#include "client/macros/pages/macro_detail_view.h"

#include "client/macros/models/macro_models.h"
#include "client/macros/pages/macro_detail_form.h"
#include "client/widgets/controls/custom_label.h"
#include "client/widgets/controls/custom_line_edit.h"
#include "client/widgets/controls/custom_push_button.h"
#include "client/widgets/dialogs/discard_question.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "client/widgets/fields/field_rules.h"
#include "client/widgets/helpers/window_over_opener.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/profiles/profile.h"
#include "common/model/analytics/profiles/profile_list.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QIntValidator>
#include <QLabel>
#include <QSignalBlocker>
#include <QSizeGrip>
#include <QVBoxLayout>

namespace {

const QString kRedText = QStringLiteral("QCustomLineEdit { color: red }");

QString macroNameWhat()
{
    return QCoreApplication::translate("MacroDetailView", "Macro name");
}

// The timeout field's number; 0 when it holds none.
int timeoutOf(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

}  // namespace

bool sameIgnoringAsciiCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

MacroDetailView::MacroDetailView(QWidget* parent) : QCustomDialog(parent), ui(std::make_unique<Ui_MacroDetailView>())
{
    ui->setupUi(this);
    // Escape asks before typed edits are dropped.
    DiscardQuestion::watch(*this);
    setProfilesVisible(true);
    new DragEventFilter(ui->laTitleBar, this);
}

MacroDetailView::~MacroDetailView() = default;

void MacroDetailView::prepare()
{
    // A dialog to the window system too: only a dialog's transient parent reaches the window manager.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    fillProfiles();
    fillConditions();
    if (ui->paResize->layout() == nullptr) {
        auto* layout = new QVBoxLayout(ui->paResize);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    if (ui->paResize->findChild<QSizeGrip*>() == nullptr) {
        auto* grip = new QSizeGrip(ui->paResize);
        ui->paResize->layout()->addWidget(grip);
        ui->paResize->layout()->setAlignment(grip, Qt::AlignBottom | Qt::AlignRight);
    }
    if (ui->edTimeout->validator() == nullptr) {
        ui->edTimeout->setValidator(new QIntValidator(1, 3600, ui->edTimeout));
    }
    nameTaken_ = false;
    namePending_ = false;
    refreshOk();
}

bool MacroDetailView::runModal()
{
    if (timeoutOf(ui->edTimeout->text()) == 0) {
        ui->edTimeout->setText(QStringLiteral("1"));
        markTimeout();
    }
    // Over the window it was opened from, inside its screen at any scale.
    keepOverOpener(*this, parentWidget());
    return modal_dialogs::runModal(*this) == QDialog::Accepted;
}

void MacroDetailView::setProfiles(std::shared_ptr<vms_common::kova_core::TProfileList> list)
{
    profiles = std::move(list);
    fillProfiles();
}

void MacroDetailView::update(const GenericModel* model)
{
    const auto* macro = dynamic_cast<const MacroModel*>(model);
    if (macro == nullptr) {
        return;
    }
    ui->edName->setText(QString::fromStdString(macro->name));
    ui->edTimeout->setText(QString::number(macro->timeout));
    ui->cxMacroActive->setChecked(macro->active);
    ui->paProfiles->setVisible(macro->type != MacroTypeViewer);
    if (profiles && ui->cbProfileList->count() > 0) {
        int index = 0;
        {
            kova::TReadLocker reader(*profiles->lock);
            index = profiles->indexOf(macro->profileId);
        }
        ui->cbProfileList->setCurrentIndex(index >= 0 && index < ui->cbProfileList->count() ? index : 0);
    }
    {
        const QSignalBlocker blocker(ui->cbConditional);
        ui->cbConditional->setCurrentIndex(macro->conditionAnd ? 0 : 1);
    }
    showTimeoutRow(macro->conditionAnd);
    markTimeout();
}

std::string MacroDetailView::name() const
{
    return ui->edName->text().toStdString();
}

bool MacroDetailView::isActive() const
{
    return ui->cxMacroActive->isChecked();
}

int MacroDetailView::profileId() const
{
    return ui->cbProfileList->currentData(Qt::UserRole).toInt();
}

bool MacroDetailView::conditionAnd() const
{
    return ui->cbConditional->currentIndex() == 0;
}

int MacroDetailView::timeout() const
{
    return timeoutOf(ui->edTimeout->text());
}

void MacroDetailView::setNameExists(bool exists)
{
    nameTaken_ = exists;
    refreshOk();
}

QString MacroDetailView::nameReason() const
{
    const QString text = ui->edName->text();
    QString reason = fieldNameRule(macroNameWhat())(text);
    if (reason.isEmpty() && nameTaken_) {
        reason = fieldTakenReason(macroNameWhat(), text.trimmed());
    }
    return reason;
}

void MacroDetailView::setNamePending(bool pending)
{
    namePending_ = pending;
    refreshOk();
}

void MacroDetailView::setProfilesVisible(bool visible)
{
    ui->paProfiles->setVisible(visible);
}

QWidget* MacroDetailView::signalContainer() const
{
    return ui->signalContainer;
}

QWidget* MacroDetailView::actionContainer() const
{
    return ui->actionContainer;
}

void MacroDetailView::changeEvent(QEvent* event)
{
    if (event != nullptr && event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        const bool all = conditionAnd();
        fillConditions();
        // Refilling selects "Any"; the macro's condition stays what the operator chose.
        const QSignalBlocker blocker(ui->cbConditional);
        ui->cbConditional->setCurrentIndex(all ? 0 : 1);
        refreshOk();
    }
    QCustomDialog::changeEvent(event);
}

void MacroDetailView::on_btOk_clicked()
{
    if (!ui->btOk->isEnabled()) {
        return;
    }
    if (okClicked) {
        okClicked();
    }
    accept();
}

void MacroDetailView::on_btCancel_clicked()
{
    reject();
}

void MacroDetailView::on_edTimeout_textEdited(const QString& /*text*/)
{
    markTimeout();
}

void MacroDetailView::on_edName_textChanged(const QString& text)
{
    const std::string typed = text.toStdString();
    // The macro keeps its own name (no other macro can hold it), or the name is refused before anyone is
    // asked whether it is taken: no question about it goes to the server.
    if (sameIgnoringAsciiCase(typed, initialName) || !fieldNameRule(macroNameWhat())(text).isEmpty()) {
        nameTaken_ = false;
        namePending_ = false;
        refreshOk();
        return;
    }
    refreshOk();
    if (nameChanged) {
        nameChanged();
    }
}

void MacroDetailView::on_cbConditional_currentIndexChanged(int index)
{
    showTimeoutRow(index == 0);
    refreshOk();
}

void MacroDetailView::fillProfiles()
{
    ui->cbProfileList->clear();
    if (!profiles) {
        return;
    }
    const QString defaultText = QCoreApplication::translate("Settings", "Default Profile");
    kova::TReadLocker reader(*profiles->lock);
    for (const vms_common::kova_core::TProfile* profile : *profiles) {
        if (profile == nullptr) {
            continue;
        }
        const bool isDefault = sameIgnoringAsciiCase(profile->name(), "Default Profile");
        ui->cbProfileList->addItem(isDefault ? defaultText : QString::fromStdString(profile->name()),
                                   QVariant(int(profile->id())));
    }
    if (ui->cbProfileList->count() > 0) {
        ui->cbProfileList->setCurrentIndex(0);
    }
}

void MacroDetailView::fillConditions()
{
    const QSignalBlocker blocker(ui->cbConditional);
    ui->cbConditional->clear();
    ui->cbConditional->addItem(QCoreApplication::translate("General", "All"));
    ui->cbConditional->addItem(QCoreApplication::translate("General", "Any"));
    ui->cbConditional->setCurrentIndex(1);
}

void MacroDetailView::showTimeoutRow(bool visible)
{
    ui->laWithin->setVisible(visible);
    ui->edTimeout->setVisible(visible);
    ui->laSeconds->setVisible(visible);
}

void MacroDetailView::markTimeout()
{
    const int value = timeoutOf(ui->edTimeout->text());
    const bool inRange = value > 0 && value <= 3600;
    ui->edTimeout->setStyleSheet(inRange ? QString() : kRedText);
    refreshOk();
}

void MacroDetailView::refreshOk()
{
    const int value = timeoutOf(ui->edTimeout->text());
    const bool timeoutOk = !conditionAnd() || (value > 0 && value <= 3600);
    const QString reason = nameReason();
    ui->edName->setStyleSheet(reason.isEmpty() ? QString() : kRedText);
    ui->laNameExists->setText(reason);
    ui->laNameExists->setVisible(!reason.isEmpty());
    const bool nameOk = reason.isEmpty() && !namePending_;
    ui->btOk->setEnabled(nameOk && timeoutOk);
}
