/*
 * Shows the decoder names in a combo box and passes the chosen one to a callback, while free
 * functions supply the names and apply the choice to the stored options and the media service. The
 * widget itself knows neither options nor service; its owner connects the two parts.
 */
#include "client/admin/system_tab_video_decoder_view.h"

#include "client/admin/admin_callbacks.h"
#include "common/media/decoders/video_decoder.h"
#include "common/media_service/media_service.h"
#include "common/model/options/client_options.h"
#include "common/system/logger/logger.h"

#include "ui_system_tab_video_decoder_view.h"

#include <QEvent>

#include <string>

using vms_common::kova_core_client::ClientOption;

SystemTabVideoDecoderView::SystemTabVideoDecoderView(QWidget* parent)
    : QWidget(parent), form_(std::make_unique<Ui::SystemTabVideoDecoderView>())
{
    form_->setupUi(this);
}

SystemTabVideoDecoderView::~SystemTabVideoDecoderView() = default;

void SystemTabVideoDecoderView::setDecoderTypes(const QStringList& names)
{
    // Clearing the box and adding the first entry can both move the current index and so run the
    // change slot. A callback installed before this point would receive those intermediate values
    // as choices.
    form_->cbVideoDecoder->clear();
    for (const QString& name : names) {
        form_->cbVideoDecoder->addItem(name, name);
    }
}

void SystemTabVideoDecoderView::setCurrentDecoderType(const QString& name)
{
    // The match is exact, including case: "software" finds its entry, "Software" gives -1 and
    // changes nothing.
    const int index = form_->cbVideoDecoder->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) {
        form_->cbVideoDecoder->setCurrentIndex(index);
    }
}

void SystemTabVideoDecoderView::setHardwareDevices(const QStringList& available)
{
    form_->laNoHardwareDecoder->setVisible(available.isEmpty());
}

void SystemTabVideoDecoderView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
    }
    QWidget::changeEvent(event);
}

void SystemTabVideoDecoderView::on_cbVideoDecoder_currentIndexChanged(int)
{
    // Passes the item data, not the displayed text. With no current entry the data is invalid and
    // converts to an empty string.
    runAdminCallback(__func__, onDecoderChosen, form_->cbVideoDecoder->currentData().toString());
}

QStringList videoDecoderChoices()
{
    QStringList names{QStringLiteral("software")};
    for (const std::string& name : vms_common::graphics::hardwareDecoderNames()) {
        names.append(QString::fromStdString(name));
    }
    return names;
}

QStringList videoDecoderDevices()
{
    QStringList names;
    for (const std::string& name : vms_common::graphics::openableHardwareDecoderNames()) {
        names.append(QString::fromStdString(name));
    }
    return names;
}

bool applyVideoDecoderChoice(vms_common::kova_core::OptionsInterface& options,
                             vms_common::kova_core_client::IMediaService* media, const QString& name)
{
    const std::string chosen = name.toStdString();
    bool saved = true;
    // An unchanged choice skips the write to disk, and saved stays true.
    if (options.getString(ClientOption::VideoDecoderType) != chosen) {
        options.setString(ClientOption::VideoDecoderType, chosen);
        saved = options.save();
        if (!saved) {
            vms_common::logger::Logger::instance().warningf("%s", "the client options could not be saved");
        }
    }
    // Runs even when the choice was unchanged or the save failed, so the decoder can be in use now
    // although it was not stored; the return value reports only the save.
    if (media != nullptr) {
        media->setVideoDecoder(chosen);
    }
    return saved;
}
