/*
 * Implements a colour picker whose entries mirror the namedColors() table, and a combo box that
 * reports its popup's state. In the picker, entry 0 is the custom colour and entry i + 1 belongs
 * to entryNames_[i]; color() and setColor() both rely on this, so entries must not be inserted,
 * removed or sorted from outside.
 */
#include "client/views/generic/combo_boxes.h"

#include "client/views/generic/named_colors.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>

namespace {

constexpr int kColorSwatchSize = 16;

QIcon colorSwatch(const QColor& color)
{
    QPixmap pixmap(kColorSwatchSize, kColorSwatchSize);
    pixmap.fill(color);
    return QIcon(pixmap);
}

}  // namespace

ColorCombobox::ColorCombobox(QWidget* parent) : QComboBox(parent)
{
    addItem(colorSwatch(customColor_), QCoreApplication::translate("Color", "Custom color"));
    for (const auto& [name, color] : namedColors()) {
        addItem(colorSwatch(color), QCoreApplication::translate("Color", name.c_str()));
        entryNames_.push_back(name);
    }
}

ColorCombobox::~ColorCombobox() = default;

QColor ColorCombobox::color() const
{
    const int index = currentIndex();
    // Entry 1 reads entryNames_[0]; entry 0 and the -1 of no selection fall through to the custom
    // colour.
    if (index > 0 && static_cast<size_t>(index) <= entryNames_.size()) {
        const auto found = namedColors().find(entryNames_[static_cast<size_t>(index) - 1]);
        if (found != namedColors().end()) {
            return found->second;
        }
    }
    return customColor_;
}

QColor ColorCombobox::currentColor() const
{
    return color();
}

void ColorCombobox::setColor(const QColor& color)
{
    for (const auto& [name, tableColor] : namedColors()) {
        if (tableColor != color) {
            continue;
        }
        int entry = -1;
        for (size_t i = 0; i < entryNames_.size(); ++i) {
            if (entryNames_[i] == name) {
                entry = static_cast<int>(i) + 1;
                break;
            }
        }
        setCurrentIndex(entry);
        return;
    }
    // Stored before entry 0 becomes current, so a slot connected directly to currentIndexChanged
    // reads the new colour. If entry 0 was current already, Qt emits no such signal.
    customColor_ = color;
    setItemIcon(0, colorSwatch(customColor_));
    setCurrentIndex(0);
}

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent)
{
}

ComboBox::~ComboBox() = default;

void ComboBox::showPopup()
{
    // Changed before the signal, so popupShown() is already true in slots connected directly to
    // beforeShowPopup.
    popupShown_ = true;
    emit beforeShowPopup();
    QComboBox::showPopup();
    emit afterShowPopup();
}

void ComboBox::hidePopup()
{
    popupShown_ = false;
    emit beforeHidePopup();
    QComboBox::hidePopup();
    emit afterHidePopup();
}

void ComboBox::keyPressEvent(QKeyEvent* event)
{
    const QCompleter* completer = this->completer();
    // completer() is null for a box that is not editable; Return then goes on to Qt's handling.
    if (event->key() == Qt::Key_Return && completer != nullptr && completer->popup() != nullptr &&
        completer->popup()->isVisible()) {
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}
