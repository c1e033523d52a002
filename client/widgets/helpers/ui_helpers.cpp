#include "client/widgets/helpers/ui_helpers.h"

#include "client/events/activity_events.h"
#include "client/widgets/base/widgets_resources.h"
#include "common/base/strings/string_list.h"
#include "common/base/text/text_conversions.h"
#include "common/media/bitmap/ryx_bitmap.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QCursor>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <QWidget>

#include <atomic>
#include <cmath>
#include <cstring>
#include <iterator>
#include <unordered_map>

std::string panelKey(int panelIndex, const std::string& name)
{
    // Built directly: a formatted print per key was a large share of reading a long layouts text.
    std::string key = "Panel.";
    key += std::to_string(panelIndex);
    key += '.';
    key += name;
    return key;
}

std::string panelMapKey(int panelIndex, int mapIndex, const std::string& name)
{
    return panelKey(panelIndex, kova::format("Map.%d.%s", mapIndex, name.c_str()));
}

std::string panelMapItemKey(int panelIndex, int mapIndex, const std::string& group, int itemIndex,
                            const std::string& name)
{
    return panelMapKey(panelIndex, mapIndex, kova::format("%s.%d.%s", group.c_str(), itemIndex, name.c_str()));
}

std::string panelMapPointKey(int panelIndex, int mapIndex, const std::string& group, int itemIndex, int pointIndex,
                             const std::string& name)
{
    return panelMapItemKey(panelIndex, mapIndex, group, itemIndex,
                           kova::format("Points.%d.%s", pointIndex, name.c_str()));
}

namespace {

// Counts the changes that can rename, add, remove or move a column, of every model whose columns a look-up
// has read: a thread's names of a model are good while this still holds the value they were read at.
// Any change of any such model drops every model's names; such changes are rare beside the reads.
std::atomic<uint64_t> uiColumnGeneration{0};

// The header texts of one model, as columnIndex finds them (the first column of a text).
struct UiColumnNames {
    // Null once the model is gone, so that another model at the same address is told from it.
    QPointer<const QAbstractItemModel> model;
    uint64_t generation = 0;
    int columns = -1;
    QHash<QString, int> byName;
    // The last text asked and its column: a loop over rows asks for the same one again and again.
    QString lastName;
    int lastColumn = -1;
};

// Per thread, so reads need no lock: a model is read on its own thread.
struct UiColumnNamesOfThread {
    std::unordered_map<const QAbstractItemModel*, UiColumnNames> models;
    size_t sweepAt = 16;
    // The model of the last look-up, which a loop over rows asks again and again.
    const QAbstractItemModel* lastModel = nullptr;
    UiColumnNames* lastNames = nullptr;
};

thread_local UiColumnNamesOfThread uiColumnNamesOfThread;

void uiWatchColumns(const QAbstractItemModel* watched)
{
    auto* model = const_cast<QAbstractItemModel*>(watched);
    const auto drop = [] { uiColumnGeneration.fetch_add(1, std::memory_order_release); };
    // Direct connections: the names are dropped before the signal's other listeners run, on the thread that
    // changed the model. A model's columnCount is compared too, for models that change it unannounced.
    QObject::connect(model, &QAbstractItemModel::headerDataChanged, drop);
    QObject::connect(model, &QAbstractItemModel::columnsInserted, drop);
    QObject::connect(model, &QAbstractItemModel::columnsRemoved, drop);
    QObject::connect(model, &QAbstractItemModel::columnsMoved, drop);
    QObject::connect(model, &QAbstractItemModel::modelReset, drop);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, drop);
    QObject::connect(model, &QObject::destroyed, drop);
}

UiColumnNames& uiColumnNamesOf(const QAbstractItemModel* model)
{
    UiColumnNamesOfThread& thread = uiColumnNamesOfThread;
    const uint64_t generation = uiColumnGeneration.load(std::memory_order_acquire);
    const int columns = model->columnCount();
    UiColumnNames* names = thread.lastModel == model ? thread.lastNames : nullptr;
    if (names != nullptr && names->generation == generation && names->columns == columns) {
        return *names;
    }
    if (names == nullptr) {
        if (thread.models.size() >= thread.sweepAt) {
            // Names of models that are gone.
            for (auto at = thread.models.begin(); at != thread.models.end();) {
                at = at->second.model.isNull() ? thread.models.erase(at) : std::next(at);
            }
            thread.sweepAt = 2 * thread.models.size() + 16;
        }
        names = &thread.models[model];
        thread.lastModel = model;
        thread.lastNames = names;
        if (names->generation == generation && names->columns == columns) {
            return *names;
        }
    }
    if (names->model.isNull()) {
        // A model not seen before on this thread, or a new one at a gone model's address.
        uiWatchColumns(model);
        names->model = model;
    }
    names->byName.clear();
    names->lastName.clear();
    names->lastColumn = -1;
    for (int column = 0; column < columns; ++column) {
        const QString header = model->headerData(column, Qt::Horizontal, Qt::EditRole).toString();
        if (!names->byName.contains(header)) {
            names->byName.insert(header, column);
        }
    }
    names->generation = generation;
    names->columns = columns;
    return *names;
}

}  // namespace

int columnIndex(const QAbstractItemModel* model, const QString& name)
{
    if (!model) {
        return -1;
    }
    // Read once per model and change of its columns rather than one header scan per call.
    UiColumnNames& names = uiColumnNamesOf(model);
    if (names.lastColumn >= 0 && name == names.lastName) {
        return names.lastColumn;
    }
    const auto found = names.byName.constFind(name);
    if (found == names.byName.constEnd()) {
        return -1;
    }
    names.lastName = name;
    names.lastColumn = found.value();
    return found.value();
}

int columnIndex(const QAbstractItemModel* model, const std::string& name)
{
    return columnIndex(model, QString::fromStdString(name));
}

QVariant columnData(const QModelIndex& index, const QString& name)
{
    const QAbstractItemModel* model = index.model();
    const int column = columnIndex(model, name);
    if (column < 0) {
        return QVariant();
    }
    return model->index(index.row(), column, QModelIndex()).data(Qt::DisplayRole);
}

QVariant columnData(const QModelIndex& index, const std::string& name)
{
    return columnData(index, QString::fromStdString(name));
}

void setComboCurrentData(QComboBox* comboBox, const std::string& value)
{
    if (!comboBox) {
        return;
    }
    const int found =
        comboBox->findData(QString::fromStdString(value), Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    comboBox->setCurrentIndex(found);
}

std::string comboCurrentData(const QComboBox* comboBox)
{
    if (!comboBox || comboBox->currentIndex() < 0) {
        return std::string();
    }
    const QVariant data = comboBox->currentData(Qt::UserRole);
    if (!data.isValid()) {
        return std::string();
    }
    return data.toString().toStdString();
}

QStringList toQStringList(const kova::StringList& list)
{
    QStringList result;
    result.reserve(list.count());
    for (const std::string& line : list.lines) {
        result.append(QString::fromStdString(line));
    }
    return result;
}

void fillComboBox(const kova::StringList& list, QComboBox* comboBox, bool clearFirst)
{
    if (!comboBox) {
        return;
    }
    if (clearFirst) {
        comboBox->clear();
    }
    comboBox->addItems(toQStringList(list));
}

void pushOverrideCursor(const QString& imageFile)
{
    QApplication::setOverrideCursor(QCursor(QPixmap(imageFile), -1, -1));
}

void restoreOverrideCursors()
{
    while (QApplication::overrideCursor()) {
        QApplication::restoreOverrideCursor();
    }
}

bool hasNoKeyboardModifier(const QKeyEvent* event)
{
    return event && event->modifiers() == Qt::NoModifier;
}

bool isControlDown(const QKeyEvent* event)
{
    return event && event->modifiers().testFlag(Qt::ControlModifier);
}

bool isAltDown(const QKeyEvent* event)
{
    return event && event->modifiers().testFlag(Qt::AltModifier);
}

bool isShiftDown(const QKeyEvent* event)
{
    return event && event->modifiers().testFlag(Qt::ShiftModifier);
}

bool isActivityEvent(const QEvent* event)
{
    return event && isActivityEventType(static_cast<int>(event->type()));
}

QColor colorFromBgr(unsigned value)
{
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

int colorToBgr(const QColor& color)
{
    if (!color.isValid()) {
        return 0;
    }
    const QColor rgb = color.toRgb();
    return rgb.red() + rgb.green() * 256 + rgb.blue() * 65536;
}

bool imageToBitmap(const QImage& image, vms_common::graphics::RyxBitmap& bitmap)
{
    using vms_common::graphics::RyxBitmap;
    if (image.format() != QImage::Format_RGB32 || image.width() > RyxBitmap::kMaxDimension ||
        image.height() > RyxBitmap::kMaxDimension || !bitmap.ownsMemory()) {
        return false;
    }
    bitmap.setFormat(vms_common::graphics::BGR24);
    if (!bitmap.resize(image.width(), image.height(), false)) {
        return false;
    }
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const auto* source = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uint8_t* target = bitmap.plane(0) + size_t(y) * size_t(bitmap.stride(0));
        for (int x = 0; x < width; ++x) {
            target[3 * x] = static_cast<uint8_t>(qBlue(source[x]));
            target[3 * x + 1] = static_cast<uint8_t>(qGreen(source[x]));
            target[3 * x + 2] = static_cast<uint8_t>(qRed(source[x]));
        }
    }
    return true;
}

QImage bitmapToImage(const vms_common::graphics::RyxBitmap& bitmap)
{
    // Rows of other formats hold other bytes: copying them as these rows would read past the picture.
    const int format = bitmap.format();
    const int pixelBytes = format == vms_common::graphics::RGB32 ? 4 : 3;
    if ((format != vms_common::graphics::BGR24 && format != vms_common::graphics::RGB24 &&
         format != vms_common::graphics::RGB32) ||
        bitmap.width() <= 0 || bitmap.height() <= 0 || !bitmap.plane(0) ||
        bitmap.stride(0) < bitmap.width() * pixelBytes) {
        return QImage();
    }
    const QImage::Format imageFormat = format == vms_common::graphics::RGB32   ? QImage::Format_RGB32
                                       : format == vms_common::graphics::BGR24 ? QImage::Format_BGR888
                                                                               : QImage::Format_RGB888;
    QImage image(bitmap.width(), bitmap.height(), imageFormat);
    if (image.isNull()) {
        return QImage();
    }
    const size_t rowBytes = size_t(bitmap.width()) * size_t(pixelBytes);
    for (int y = 0; y < bitmap.height(); ++y) {
        std::memcpy(image.scanLine(y), bitmap.plane(0) + size_t(y) * size_t(bitmap.stride(0)), rowBytes);
    }
    return image;
}

QString polygonToText(const QPolygonF& polygon)
{
    QStringList parts;
    parts.reserve(polygon.size() * 2);
    for (const QPointF& point : polygon) {
        parts.append(QString::number(point.x(), 'g', 6));
        parts.append(QString::number(point.y(), 'g', 6));
    }
    return parts.join(QLatin1Char(';'));
}

QPolygonF polygonFromText(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    QPolygonF polygon;
    polygon.reserve(parts.size() / 2);
    // "nan", "inf" and numbers beyond a double's range read as a number would, but no shape can use them.
    auto coordinate = [](const QString& part) {
        const double value = part.toDouble();
        return std::isfinite(value) ? value : 0.0;
    };
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        polygon.append(QPointF(coordinate(parts[i]), coordinate(parts[i + 1])));
    }
    return polygon;
}

void toLowerUtf8(std::string& text)
{
    text = QString::fromStdString(text).toLower().toStdString();
}

std::string toLowerUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size())).toLower().toStdString();
}

void addClearSearchAction(QLineEdit* lineEdit)
{
    if (!lineEdit) {
        return;
    }
    widgets::ensureResources();
    QIcon icon;
    icon.addFile(QStringLiteral(":/images/clear_search.png"), QSize(16, 16));
    QAction* action = lineEdit->addAction(icon, QLineEdit::TrailingPosition);
    action->setObjectName(QStringLiteral("clearSearchAction"));
    action->setVisible(false);
    QObject::connect(action, &QAction::triggered, lineEdit, &QLineEdit::clear);
    QObject::connect(lineEdit, &QLineEdit::textChanged, action,
                     [action](const QString& text) { action->setVisible(!text.isEmpty()); });
}

bool isParentChainVisible(const QWidget* widget)
{
    if (!widget) {
        return true;
    }
    for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (!parent->testAttribute(Qt::WA_WState_Visible)) {
            return false;
        }
    }
    return true;
}
