/*
 * Decides whether the shown camera counts as modified, by comparing the tracked fields' texts with
 * a stored copy and remembering an edit of anything else in one flag. keepShownTexts makes the
 * copy, take compares against it, and setModified(false) renews it. Until that copy exists, take
 * treats a tracked text like any other edit, so a fill has to end with keepShownTexts.
 */
#include "client/setup/camera/camera_edit_tracker.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <utility>

void CameraEditTracker::track(std::vector<const QObject*> texts, const QLineEdit* address)
{
    texts_ = std::move(texts);
    address_ = address;
}

void CameraEditTracker::restart()
{
    modified_ = false;
    typedEdits_.clear();
}

void CameraEditTracker::keepShownAddress()
{
    shownAddress_ = address_ != nullptr ? address_->text() : QString();
}

void CameraEditTracker::keepShownTexts()
{
    shownTexts_.clear();
    for (const QObject* field : texts_) {
        shownTexts_[field] = typedText(field);
    }
    otherEdited_ = false;
}

void CameraEditTracker::take(const QObject* source)
{
    if (source == nullptr) {
        modified_ = false;
    } else if (shownTexts_.count(source) != 0) {
        // Changing "cam1" to "cam2" sets the mark and typing "cam1" again clears it, unless
        // something outside the texts was edited too.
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
    // Carried over so that a mark set by the owner survives a text being typed back.
    otherEdited_ = modified;
    if (!modified) {
        addressEdited_ = false;
        // Saved or dropped: what was typed so far is settled, and the texts shown now are the camera's.
        typedEdits_.clear();
        keepShownTexts();
    }
}

QString CameraEditTracker::typedText(const QObject* field)
{
    if (const auto* box = qobject_cast<const QComboBox*>(field)) {
        return box->currentText();
    }
    const auto* edit = qobject_cast<const QLineEdit*>(field);
    return edit != nullptr ? edit->text() : QString();
}

bool CameraEditTracker::textsDiffer() const
{
    return std::any_of(
        shownTexts_.begin(), shownTexts_.end(),
        [](const std::pair<const QObject* const, QString>& shown) { return typedText(shown.first) != shown.second; });
}
