#include "client/setup/camera/camera_edit_tracker.h"

#include "ui_setup_devices_cameras_detail_view.h"

#include <algorithm>
#include <utility>

void CameraEditTracker::restart()
{
    modified_ = false;
    typedEdits_.clear();
}

void CameraEditTracker::keepShownAddress()
{
    shownAddress_ = form_.edAddress->text();
}

void CameraEditTracker::keepShownTexts()
{
    const Ui_SetupDevicesCamerasDetailView_& f = form_;
    shownTexts_.clear();
    for (const QObject* field :
         {static_cast<const QObject*>(f.edName), static_cast<const QObject*>(f.edPort),
          static_cast<const QObject*>(f.edUserName), static_cast<const QObject*>(f.edPassword),
          static_cast<const QObject*>(f.edEventPort), static_cast<const QObject*>(f.edStreamProfile),
          static_cast<const QObject*>(f.edStreamPort), static_cast<const QObject*>(f.edRtspPort),
          static_cast<const QObject*>(f.edChannel), static_cast<const QObject*>(f.edMaxStorage),
          static_cast<const QObject*>(f.edDomeAddress), static_cast<const QObject*>(f.edAddress),
          static_cast<const QObject*>(f.edEventAddress), static_cast<const QObject*>(f.edEventUrl),
          static_cast<const QObject*>(f.cbLocation)}) {
        shownTexts_[field] = typedText(field);
    }
    otherEdited_ = false;
}

void CameraEditTracker::take(const QObject* source)
{
    if (source == nullptr) {
        modified_ = false;
    } else if (shownTexts_.count(source) != 0) {
        modified_ = otherEdited_ || textsDiffer();
    } else {
        takeOther();
    }
}

void CameraEditTracker::takeOther()
{
    otherEdited_ = true;
    modified_ = true;
}

void CameraEditTracker::setModified(bool modified)
{
    modified_ = modified;
    otherEdited_ = modified;
    if (!modified) {
        addressEdited_ = false;
        // Saved or dropped: what was typed so far is settled, and the texts shown now are the camera's.
        typedEdits_.clear();
        keepShownTexts();
    }
}

QString CameraEditTracker::typedText(const QObject* field) const
{
    if (field == form_.cbLocation) {
        return form_.cbLocation->currentText();
    }
    const auto* edit = qobject_cast<const QLineEdit*>(field);
    return edit != nullptr ? edit->text() : QString();
}

bool CameraEditTracker::textsDiffer() const
{
    return std::any_of(shownTexts_.begin(), shownTexts_.end(),
                       [this](const std::pair<const QObject* const, QString>& shown) {
                           return typedText(shown.first) != shown.second;
                       });
}
