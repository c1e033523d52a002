// Which edits of the camera detail page count as changes of the shown camera. The typed texts count by what
// they hold: a field typed back to the text it was filled with (or last saved with) is no change. Any other
// edit counts until the camera is saved, dropped or shown again. The address, the event address and the
// event path report at the end of an edit, and only when they were typed into since their last report.
//
//   CameraEditTracker edits;
//   edits.track(texts, address);              // once, the fields made
//   edits.restart(); ...fill...; edits.keepShownAddress(); edits.keepShownTexts();
//   edits.take(sender);                       // each reported edit
//   if (edits.isModified()) ...
//
// UI thread only.
#pragma once

#include <QString>

#include <map>
#include <set>
#include <vector>

class QLineEdit;
class QObject;

class CameraEditTracker {
public:
    // The texts that count by what they hold (line edits, and editable choice lists by their current text),
    // the address among them. Not owned: the page's fields outlive the tracker.
    void track(std::vector<const QObject*> texts, const QLineEdit* address);

    // Another camera is being shown: nothing is modified or typed into.
    void restart();
    // The address the shown camera has, as filled (or none).
    void keepShownAddress();
    void clearShownAddress() { shownAddress_.clear(); }
    // The typed texts as filled now are the camera's own; nothing else was edited.
    void keepShownTexts();

    // An edit of that field (null: the program's own refresh, which clears the modified mark).
    void take(const QObject* source);
    // An edit of a part the page embeds (the circle, the stream settings): it counts.
    void takeOther();
    // A field that reports at the end of an edit was typed into.
    void typedInto(const QLineEdit* edit) { typedEdits_.insert(edit); }
    // The end of an edit of such a field: whether it was typed into since its last report.
    bool finishTyped(const QLineEdit* edit) { return typedEdits_.erase(edit) != 0; }
    // Whether the address differs from the one the camera has.
    bool isAddressNew(const QString& address) const { return address != shownAddress_; }
    // The address was edited since the last save: the camera must be detected again.
    void takeAddressEdit() { addressEdited_ = true; }
    bool isAddressEdited() const { return addressEdited_; }

    bool isModified() const { return modified_; }
    // Set by the owner: false after a save or a drop settles what was typed.
    void setModified(bool modified);

private:
    // The text of a tracked field (a line edit's, or a choice list's current text).
    static QString typedText(const QObject* field);
    bool textsDiffer() const;

    std::vector<const QObject*> texts_;
    const QLineEdit* address_ = nullptr;
    bool modified_ = false;
    bool addressEdited_ = false;
    // Whether anything other than the tracked texts was edited since the camera was shown or saved.
    bool otherEdited_ = false;
    // The fields that report at the end of an edit, while typed into since their last report.
    std::set<const QLineEdit*> typedEdits_;
    // The address the shown camera has (the form's at the last fill).
    QString shownAddress_;
    // The typed texts of the shown camera, by field, as they were filled or last saved.
    std::map<const QObject*, QString> shownTexts_;
};
