#include "client/viewer/editor/new_layout_dialog.h"

#include "client/viewer/layouts/layout_model.h"
#include "client/widgets/dialogs/discard_question.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "client/widgets/fields/field_rules.h"
#include "common/base/text/text_conversions.h"

#include "ui_new_layout_dialog.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QIcon>

#include <cmath>

namespace {

struct NewLayoutTemplate {
    int id;
    const char* text;
};

// The built-in arrangements, live first, in the order the list shows them.
constexpr NewLayoutTemplate kNewLayoutLiveTemplates[] = {
    {8, "Live 1+12"}, {9, "Live 9+1"}, {10, "Live 12+1"}, {32, "Event Live+Playback+Controls"}};
constexpr NewLayoutTemplate kNewLayoutPlaybackTemplates[] = {{18, "Playback 1+12"},
                                                             {19, "Playback 9+1"},
                                                             {20, "Playback 12+1"},
                                                             {26, "Playback 9+1+Controls"},
                                                             {27, "Playback 12+1+Controls"}};
constexpr int kNewLayoutCopyId = 31;

QString newLayoutText(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

std::string newLayoutUtf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QString newLayoutNameWhat()
{
    return QCoreApplication::translate("TfoNewLayout", "Layout name");
}

}  // namespace

TfoNewLayoutDialog::TfoNewLayoutDialog(QWidget* parent) : QCustomDialog(parent), ui_(std::make_unique<Ui_foNewLayout>())
{
    ui_->setupUi(this);
    modes_ = new QButtonGroup(this);
    modes_->setExclusive(true);
    modes_->addButton(ui_->rbCreateEmpty);
    modes_->addButton(ui_->rbCreateTemplate);
    modes_->addButton(ui_->rbGenerateLayout);
    new DragEventFilter(ui_->laTitleBar, this);
    // Escape asks before typed choices are dropped.
    DiscardQuestion::watch(*this);
}

TfoNewLayoutDialog::~TfoNewLayoutDialog() = default;

void TfoNewLayoutDialog::init()
{
    setWindowFlags(Qt::FramelessWindowHint);
    fillTemplates();
    ui_->laWarning->hide();
    ui_->btOK->setEnabled(false);
    connect(ui_->tbResolutions, &QCustomSlider::clicked, this, &TfoNewLayoutDialog::setResolutions,
            Qt::UniqueConnection);
}

void TfoNewLayoutDialog::fillTemplates()
{
    ui_->cbTemplates->clear();
    for (const NewLayoutTemplate& entry : kNewLayoutLiveTemplates) {
        ui_->cbTemplates->addItem(QIcon(), entry.text, entry.id);
    }
    for (const NewLayoutTemplate& entry : kNewLayoutPlaybackTemplates) {
        ui_->cbTemplates->addItem(QIcon(), entry.text, entry.id);
    }
    for (const std::string& name : layoutNames.lines) {
        ui_->cbTemplates->addItem(QIcon(), newLayoutText(name), kNewLayoutCopyId);
    }
}

void TfoNewLayoutDialog::update(const GenericModel* model)
{
    if (model == nullptr) {
        return;
    }
    std::vector<NewLayoutMonitor> monitors;
    if (monitorsOf && monitorsOf(model, monitors)) {
        ui_->cbMonitors->clear();
        for (const NewLayoutMonitor& monitor : monitors) {
            if (monitor.kind == 0 && monitor.inUse) {
                ui_->cbMonitors->addItem(newLayoutText(monitor.name), newLayoutText(monitor.tag));
            }
        }
        if (!monitors.empty()) {
            ui_->cbMonitors->setCurrentIndex(0);
        }
        return;
    }
    const auto* layouts = dynamic_cast<const LayoutModel*>(model);
    if (layouts == nullptr) {
        return;
    }
    if (!layouts->layouts.empty()) {
        layoutNames.lines.clear();
        for (const LayoutInfo& layout : layouts->layouts) {
            layoutNames.add(layout.name);
        }
    }
    const int selected = layouts->selectedIndex;
    if (selected >= 0 && selected < static_cast<int>(layouts->layouts.size())) {
        const int index = layouts->layouts[static_cast<size_t>(selected)].resolutionIndex;
        setResolutionIndex(index);
        if (const Resolution* resolution = layouts->getResolution(index)) {
            showResolution(resolution->width, resolution->height);
        }
    }
}

void TfoNewLayoutDialog::update(const GenericModel* model, int /*code*/)
{
    std::vector<NewLayoutMonitor> monitors;
    if (model != nullptr && monitorsOf && monitorsOf(model, monitors)) {
        update(model);
    }
}

bool TfoNewLayoutDialog::execute()
{
    ui_->btOK->setEnabled(false);
    ui_->edLayoutName->clear();
    ui_->cbMonitors->setCurrentIndex(0);
    ui_->cbTemplates->setCurrentIndex(0);
    ui_->cbVideoFit->setCurrentIndex(0);
    on_rbCreateEmpty_clicked();
    ui_->cxFullResolution->setChecked(false);
    ui_->edLayoutName->setFocus();
    ui_->rbCreateEmpty->setChecked(true);
    fillTemplates();
    ui_->cbTemplates->setCurrentIndex(0);
    return modal_dialogs::runModal(*this) == 1;
}

void TfoNewLayoutDialog::showNameValidity(bool valid)
{
    if (valid) {
        ui_->laWarning->clear();
    } else {
        ui_->laWarning->setText(fieldTakenReason(newLayoutNameWhat(), ui_->edLayoutName->text().trimmed()));
    }
    ui_->laWarning->setVisible(!valid);
    ui_->btOK->setEnabled(valid);
}

void TfoNewLayoutDialog::setResolutionMaximum(int maximum)
{
    ui_->tbResolutions->setMaximum(maximum);
}

void TfoNewLayoutDialog::setResolutionIndex(int index)
{
    ui_->tbResolutions->setValue(index);
}

int TfoNewLayoutDialog::resolutionIndex() const
{
    return ui_->tbResolutions->value();
}

void TfoNewLayoutDialog::showResolution(int width, int height)
{
    ui_->laResolution->setText(QString::asprintf("%d x %d", width, height));
}

std::string TfoNewLayoutDialog::layoutName() const
{
    return kova::trim(newLayoutUtf8(ui_->edLayoutName->text()));
}

bool TfoNewLayoutDialog::isFullResolution() const
{
    return ui_->cxFullResolution->isChecked();
}

std::string TfoNewLayoutDialog::monitorTag() const
{
    return ui_->cbMonitors->count() == 0 ? std::string() : newLayoutUtf8(ui_->cbMonitors->currentData().toString());
}

std::string TfoNewLayoutDialog::monitorName() const
{
    return newLayoutUtf8(ui_->cbMonitors->currentText());
}

bool TfoNewLayoutDialog::isGenerateLayout() const
{
    return ui_->rbGenerateLayout->isChecked();
}

bool TfoNewLayoutDialog::isFromTemplate() const
{
    return ui_->rbCreateTemplate->isChecked();
}

int TfoNewLayoutDialog::templateId() const
{
    return ui_->cbTemplates->currentData().toInt();
}

std::string TfoNewLayoutDialog::templateName() const
{
    return newLayoutUtf8(ui_->cbTemplates->currentText());
}

bool TfoNewLayoutDialog::isLive() const
{
    return ui_->rbLive->isChecked();
}

bool TfoNewLayoutDialog::includeControls() const
{
    return ui_->cbIncludeControls->isChecked();
}

int TfoNewLayoutDialog::rowCount() const
{
    return ui_->sbLayoutRows->value();
}

int TfoNewLayoutDialog::columnCount() const
{
    return ui_->sbLayoutColumns->value();
}

int TfoNewLayoutDialog::videoFit() const
{
    return ui_->cbVideoFit->currentIndex();
}

void TfoNewLayoutDialog::setResolutions(double value)
{
    ui_->tbResolutions->setValue(static_cast<int>(std::trunc(value)));
    if (onResolutionChanged) {
        onResolutionChanged();
    }
}

void TfoNewLayoutDialog::on_tbResolutions_activated(int /*value*/)
{
    if (onResolutionChanged) {
        onResolutionChanged();
    }
}

void TfoNewLayoutDialog::on_cbMonitors_activated(int /*index*/)
{
    if (onMonitorActivated) {
        onMonitorActivated();
    }
}

void TfoNewLayoutDialog::on_cbTemplates_activated(int /*index*/)
{
    if (ui_->edLayoutName->text().isEmpty() || !nameEdited) {
        ui_->edLayoutName->setText(ui_->cbTemplates->currentText());
        checkName(newLayoutUtf8(ui_->edLayoutName->text()));
    }
}

void TfoNewLayoutDialog::on_edLayoutName_textEdited(const QString& text)
{
    nameEdited = !text.isEmpty();
    checkName(newLayoutUtf8(text));
}

void TfoNewLayoutDialog::checkName(const std::string& name)
{
    // An empty or overlong name is refused here with its reason, before the owner is asked about it.
    const QString reason =
        fieldNameRule(newLayoutNameWhat())(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
    if (!reason.isEmpty()) {
        ui_->laWarning->setText(reason);
        ui_->laWarning->show();
        ui_->btOK->setEnabled(false);
        return;
    }
    // Ok waits for the owner's verdict (showNameValidity), which may come later.
    if (onCheckName) {
        onCheckName(kova::trim(name));
    }
}

void TfoNewLayoutDialog::on_btOK_clicked()
{
    done(1);
}

void TfoNewLayoutDialog::on_btCancel_clicked()
{
    done(0);
}

void TfoNewLayoutDialog::setOptionGroups(bool templates, bool generate)
{
    ui_->laTemplate->setEnabled(templates);
    ui_->cbTemplates->setEnabled(templates);
    for (QWidget* each : {static_cast<QWidget*>(ui_->laLayoutType), static_cast<QWidget*>(ui_->wiGenerateLayout),
                          static_cast<QWidget*>(ui_->wiRowsColumns), static_cast<QWidget*>(ui_->cbIncludeControls),
                          static_cast<QWidget*>(ui_->laVideoFit), static_cast<QWidget*>(ui_->cbVideoFit),
                          static_cast<QWidget*>(ui_->laQuestionmark)}) {
        each->setEnabled(generate);
    }
}

void TfoNewLayoutDialog::on_rbCreateEmpty_clicked()
{
    setOptionGroups(false, false);
}

void TfoNewLayoutDialog::on_rbCreateTemplate_clicked()
{
    setOptionGroups(true, false);
}

void TfoNewLayoutDialog::on_rbGenerateLayout_clicked()
{
    setOptionGroups(false, true);
}

void TfoNewLayoutDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui_->retranslateUi(this);
    }
    QCustomDialog::changeEvent(event);
}
