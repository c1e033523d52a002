// The client settings page that chooses how this client decodes video: "software" or one of the hardware
// device types the linked FFmpeg offers. The page is a plain list; filling and selecting call nothing, so
// the owner fills it, selects the stored choice and only then installs the callback:
//
//   page->setDecoderTypes(videoDecoderChoices());
//   page->setCurrentDecoderType(QString::fromStdString(options.getString(ClientOption::VideoDecoderType)));
//   page->setHardwareDevices(videoDecoderDevices());
//   page->onDecoderChosen = [&](const QString& name) { applyVideoDecoderChoice(options, media, name); };
//
// UI thread only.
#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class SystemTabVideoDecoderView;
}

namespace vms_common::kova_core {
class OptionsInterface;
}
namespace vms_common::kova_core_client {
class IMediaService;
}

class SystemTabVideoDecoderView : public QWidget {
    Q_OBJECT

public:
    explicit SystemTabVideoDecoderView(QWidget* parent = nullptr);
    ~SystemTabVideoDecoderView() override;

    // One entry per name, its text and item data the name.
    void setDecoderTypes(const QStringList& names);
    // Selects the entry of that text; an unknown name leaves the selection.
    void setCurrentDecoderType(const QString& name);
    // The hardware device types whose device this machine has: with none the page says that no hardware
    // decoder is attached (a hardware type chosen then decodes in software).
    void setHardwareDevices(const QStringList& available);

    Ui::SystemTabVideoDecoderView& form() const { return *form_; }

    // The name of the entry chosen (empty when none is current); may be empty.
    std::function<void(const QString&)> onDecoderChosen;

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_cbVideoDecoder_currentIndexChanged(int index);

private:
    std::unique_ptr<Ui::SystemTabVideoDecoderView> form_;
};

// "software", then the hardware device type names of the linked FFmpeg in its own order.
QStringList videoDecoderChoices();
// The hardware device types of the linked FFmpeg whose default device opens on this machine.
QStringList videoDecoderDevices();

// Stores a changed choice in the option "VideoDecoderType" (saving the file) and hands it to the media
// service when there is one (not owned; null skips it). Returns false when the save failed.
bool applyVideoDecoderChoice(vms_common::kova_core::OptionsInterface& options,
                             vms_common::kova_core_client::IMediaService* media, const QString& name);
