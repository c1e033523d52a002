// Small helpers every screen shares: ini keys of layout panels and their map items, model columns read by
// header name, combo-box and style-sheet helpers, the override cursor, modifier tests, the activity test of
// the automatic logout, BGR colours, polygons as text, UTF-8 lower-casing and a clear button for search
// fields. Only the column look-ups keep state (see there); all run on the UI thread.
#pragma once

#include "client/widgets/base/widget_style.h"

#include <QPolygonF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <string>
#include <string_view>

class QAbstractItemModel;
class QColor;
class QImage;
class QComboBox;
class QEvent;
class QKeyEvent;
class QLineEdit;
class QModelIndex;
class QWidget;

namespace kova {
class StringList;
}

namespace vms_common::graphics {
class RyxBitmap;
}

// ---- Ini keys of layout panels ("Panel.3.Type", "Panel.2.Map.1.Icon.4.Points.0.X"); indexes in signed decimal.
std::string panelKey(int panelIndex, const std::string& name);
std::string panelMapKey(int panelIndex, int mapIndex, const std::string& name);
std::string panelMapItemKey(int panelIndex, int mapIndex, const std::string& group, int itemIndex,
                            const std::string& name);
std::string panelMapPointKey(int panelIndex, int mapIndex, const std::string& group, int itemIndex, int pointIndex,
                             const std::string& name);

// ---- Model columns by header text: the first column whose horizontal header under the edit role equals the
// name exactly (case included); -1 when none does or the model is null. The texts are read once per model
// and kept per thread until the model announces a change of its headers or columns (headerDataChanged,
// columns inserted, removed or moved, a reset, a layout change) or its column count changes; a model that
// renames a column must announce it, as views need it to anyway.
int columnIndex(const QAbstractItemModel* model, const QString& name);
int columnIndex(const QAbstractItemModel* model, const std::string& name);
// The display data of the index's row in the named column, taken under the model's root; an invalid
// QVariant when the column is missing or the index has no model.
QVariant columnData(const QModelIndex& index, const QString& name);
QVariant columnData(const QModelIndex& index, const std::string& name);

// ---- Combo boxes
// Selects the first item whose user-role data equals the value exactly; no such item leaves no current item.
void setComboCurrentData(QComboBox* comboBox, const std::string& value);
// The current item's user-role data as UTF-8; empty without a current item or data.
std::string comboCurrentData(const QComboBox* comboBox);
QStringList toQStringList(const kova::StringList& list);
// Appends the list's lines (after emptying the combo box when clearFirst).
void fillComboBox(const kova::StringList& list, QComboBox* comboBox, bool clearFirst);

// ---- The application's override cursor stack
// Pushes the picture of the image file (or resource) as a cursor whose hot spot is its centre.
void pushOverrideCursor(const QString& imageFile);
// Pops override cursors until none is left.
void restoreOverrideCursors();

// ---- Keyboard modifiers of a key event (the keypad flag counts as a modifier)
bool hasNoKeyboardModifier(const QKeyEvent* event);
bool isControlDown(const QKeyEvent* event);
bool isAltDown(const QKeyEvent* event);
bool isShiftDown(const QKeyEvent* event);

// ---- Operator activity for the automatic logout: mouse move, key press and the program events posted
// with codes 8-11, 20, 38, 45, 69, 70, 74, 86 and 87.
bool isActivityEvent(const QEvent* event);

// ---- Colours exchanged with the core as 0x00BBGGRR (red in the low byte)
QColor colorFromBgr(unsigned value);
// 0 for an invalid colour.
int colorToBgr(const QColor& color);

// ---- Images and frame bitmaps
// A 32-bit RGB image (QImage::Format_RGB32) becomes a BGR24 bitmap of its size. Any other image format, and
// an image larger than a bitmap may be, leave the bitmap untouched (false).
bool imageToBitmap(const QImage& image, vms_common::graphics::RyxBitmap& bitmap);
// A copy of a 24-bit bitmap (BGR24 or RGB24) as an image of the same byte order; a null image for other
// formats and for an empty bitmap.
QImage bitmapToImage(const vms_common::graphics::RyxBitmap& bitmap);

// ---- Polygons as text: "x1;y1;x2;y2..." with 6 significant digits, '.' whatever the locale.
QString polygonToText(const QPolygonF& polygon);
// Reads the ";"-separated parts in (x, y) pairs; a part that is no finite number ("nan", "inf", "1e400")
// reads as 0 and an unpaired last part is ignored.
QPolygonF polygonFromText(const QString& text);

// ---- UTF-8 text lower-cased with Unicode rules
void toLowerUtf8(std::string& text);
std::string toLowerUtf8(std::string_view text);

// ---- Widgets
// A trailing clear button (":/images/clear_search.png") that empties the line edit; shown only while the
// line edit holds text.
void addClearSearchAction(QLineEdit* lineEdit);
// True when every ancestor of the widget is in the visible state (the widget itself is not tested).
bool isParentChainVisible(const QWidget* widget);
