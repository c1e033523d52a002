#include "client/setup/camera/camera_detail_tabs.h"

#include "ui_setup_devices_cameras_detail_view.h"

#include <QCoreApplication>
#include <QSignalBlocker>

#include <utility>

CameraDetailTabs::CameraDetailTabs(Ui_SetupDevicesCamerasDetailView_& form, CameraDetailCall call)
    : form_(form), call_(std::move(call))
{
    connect(form_.devicesTabs, &QTabWidget::currentChanged, this, [this](int index) {
        const int code = codeOf(form_.devicesTabs->widget(index));
        call_("tabChanged", [code](ICameraDetailHandler& h) { h.tabChanged(code); });
    });
}

int CameraDetailTabs::codeOf(const QWidget* page) const
{
    const std::pair<const QWidget*, int> codes[] = {
        {form_.tsGeneral, 0}, {form_.tsAdvanced, 1},   {form_.tsStreaming, 2},   {form_.tsPTZ, 3},
        {form_.tsLive, 4},    {form_.tsVCA, 5},        {form_.tsDewarp, 6},      {form_.tsDistortionCorrection, 7},
        {form_.tsDorsk, 9},   {form_.tsOnvifEdge, 10}, {form_.tsPrivacyMask, 11}};
    for (const auto& [known, code] : codes) {
        if (known == page) {
            return code;
        }
    }
    return 0;
}

int CameraDetailTabs::currentCode() const
{
    return codeOf(form_.devicesTabs->currentWidget());
}

void CameraDetailTabs::showStreaming(bool offered)
{
    QTabWidget* tabs = form_.devicesTabs;
    const int streamingIndex = tabs->indexOf(form_.tsStreaming);
    if (streamingIndex < 0 && offered) {
        tabs->insertTab(tabs->indexOf(form_.tsAdvanced) + 1, form_.tsStreaming, QStringLiteral("Streaming"));
    } else if (streamingIndex >= 0 && !offered) {
        if (tabs->currentIndex() == streamingIndex) {
            const QSignalBlocker blocker(tabs);
            tabs->setCurrentIndex(streamingIndex + 1 < tabs->count() ? streamingIndex + 1 : 0);
            // The page that follows is the PTZ page in the form's order (index and code 3).
            const int reported = codeOf(tabs->currentWidget());
            call_("tabChanged", [reported](ICameraDetailHandler& h) { h.tabChanged(reported); });
        }
        tabs->removeTab(tabs->indexOf(form_.tsStreaming));
    }
}

bool CameraDetailTabs::isShown(QWidget* page) const
{
    return form_.devicesTabs->indexOf(page) >= 0;
}

void CameraDetailTabs::showOptional(QWidget* page, const char* label, bool show)
{
    QTabWidget* tabs = form_.devicesTabs;
    if (show && !isShown(page)) {
        tabs->addTab(page, QCoreApplication::translate("SetupDevicesCamerasDetailView_", label));
    } else if (!show && isShown(page)) {
        tabs->removeTab(tabs->indexOf(page));
    }
}

void CameraDetailTabs::showDewarp(bool show)
{
    showOptional(form_.tsDewarp, "Dewarping", show);
}

void CameraDetailTabs::showOnvifEdge(bool show)
{
    showOptional(form_.tsOnvifEdge, "Onvif Edge", show);
}

void CameraDetailTabs::showPrivacyMask(bool show)
{
    showOptional(form_.tsPrivacyMask, "Privacy Mask", show);
}

void CameraDetailTabs::showDorsk(bool show)
{
    showOptional(form_.tsDorsk, "Dorsk", show);
}

void CameraDetailTabs::setPagesEnabled(bool enabled)
{
    for (QWidget* page :
         {form_.tsGeneral, form_.tsAdvanced, form_.tsStreaming, form_.tsPTZ, form_.tsLive, form_.tsDewarp, form_.tsVCA,
          form_.tsDistortionCorrection, form_.tsGeoLocation, form_.tsDorsk}) {
        page->setEnabled(enabled);
    }
}

QWidget* CameraDetailTabs::vcaFrame() const
{
    return form_.frVCA;
}

QWidget* CameraDetailTabs::dorskFrame() const
{
    return form_.frDorsk;
}

QWidget* CameraDetailTabs::privacyMaskFrame() const
{
    return form_.frPrivacyMask;
}

QWidget* CameraDetailTabs::largePreviewPanel() const
{
    return form_.paPreviewLarge;
}

QWidget* CameraDetailTabs::dewarpPreviewPanel() const
{
    return form_.paDewarpPreview;
}

QWidget* CameraDetailTabs::distortionPreviewPanel() const
{
    return form_.paDistortionPreview;
}
