#include "client/export/video/video_export_format_step.h"

#include "client/export/video/video_export_context.h"
#include "client/export/video/video_export_dialog.h"
#include "common/model/environment/client_environment.h"
#include "common/server_link/rights/operator_rights.h"

#include "ui_video_export_dialog.h"

VideoExportFormatStep::VideoExportFormatStep(const VideoExportContext& context) : context_(context), form_(context.form)
{
    connect(form_.cbFormat, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { applyFormat(exportFormatAt(index)); });
    connect(form_.cbFormat, QOverload<int>::of(&QComboBox::activated), this, &VideoExportFormatStep::changed);
    connect(form_.cbVCAdata, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VideoExportFormatStep::changed);
    connect(form_.cbLiftPrivacyMask, &QCheckBox::clicked, this, &VideoExportFormatStep::changed);
}

void VideoExportFormatStep::init()
{
    fillVcaDataChoices();
    fillOsmChoices();
    if (vms_common::kova_core_client::ClientEnvironment::instance().clientMode == 0) {
        // The player exports only its own store.
        form_.cbFormat->setEnabled(false);
    }
}

void VideoExportFormatStep::reset()
{
    selectNoVcaData();
    form_.cbOSM->setCurrentIndex(0);
}

void VideoExportFormatStep::prepare()
{
    form_.cbLiftPrivacyMask->setEnabled(context_.rights.liftPrivacyMask);
}

void VideoExportFormatStep::setOsmStyles(const ryx::mvc::Model<OSMModel>& styles)
{
    osmStyles_ = styles;
    fillOsmChoices();
}

void VideoExportFormatStep::setIncludePlayer(bool include)
{
    form_.cxIncludeKovaPlayer->setChecked(include);
}

bool VideoExportFormatStep::includePlayer() const
{
    return form_.cxIncludeKovaPlayer->isChecked();
}

ExportFormat VideoExportFormatStep::exportFormat() const
{
    return exportFormatAt(form_.cbFormat->currentIndex());
}

std::string VideoExportFormatStep::vcaData() const
{
    return form_.cbVCAdata->currentData().toString().toUtf8().toStdString();
}

std::string VideoExportFormatStep::osmId() const
{
    return form_.cbOSM->currentData().toString().toUtf8().toStdString();
}

bool VideoExportFormatStep::liftPrivacyMask() const
{
    return context_.rights.liftPrivacyMask && form_.cbLiftPrivacyMask->isChecked();
}

void VideoExportFormatStep::applyFormat(ExportFormat format)
{
    const bool clip = format == ExportFormat::Clip;
    form_.laVCAData->setEnabled(clip);
    form_.cbVCAdata->setEnabled(clip);
    selectNoVcaData();
    form_.cbLiftPrivacyMask->setEnabled(context_.rights.liftPrivacyMask);
    form_.cbOSM->setCurrentIndex(0);
    form_.cxIncludeKovaPlayer->setEnabled(!clip);
    emit formatApplied(format);
}

void VideoExportFormatStep::selectNoVcaData()
{
    const int none = form_.cbVCAdata->findData(QStringLiteral("none"));
    if (none >= 0) {
        form_.cbVCAdata->setCurrentIndex(none);
    }
}

void VideoExportFormatStep::fillVcaDataChoices()
{
    form_.cbVCAdata->clear();
    form_.cbVCAdata->addItem(TfoVideoExportDlg::tr("All VCA"), QStringLiteral("all"));
    form_.cbVCAdata->addItem(TfoVideoExportDlg::tr("VCA alarms / lines"), QStringLiteral("alarms"));
    form_.cbVCAdata->addItem(TfoVideoExportDlg::tr("VCA objects"), QStringLiteral("objects"));
    form_.cbVCAdata->addItem(TfoVideoExportDlg::tr("No VCA"), QStringLiteral("none"));
    form_.cbVCAdata->setCurrentIndex(form_.cbVCAdata->findData(QStringLiteral("none"), Qt::UserRole, Qt::MatchExactly));
}

void VideoExportFormatStep::fillOsmChoices()
{
    form_.cbOSM->clear();
    form_.cbOSM->addItem(QString());
    for (const OSMModel& style : osmStyles_.items) {
        form_.cbOSM->addItem(QString::fromStdString(style.name), QString::fromStdString(style.id));
    }
    // The first style; without styles the empty entry.
    form_.cbOSM->setCurrentIndex(form_.cbOSM->count() > 1 ? 1 : 0);
}
