#include "client/widgets/helpers/place_log.h"

#include "common/system/logger/logger.h"

#include <QEvent>
#include <QObject>
#include <QRect>
#include <QWidget>

#include <utility>

namespace {

class PlaceLogger : public QObject {
public:
    PlaceLogger(QWidget* widget, std::string name) : QObject(widget), widget_(widget), name_(std::move(name)) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget_ && event->type() == QEvent::Hide && !told_.isNull()) {
            told_ = QRect();
            vms_common::logger::Logger::instance().debugf("Widget '%s' hidden", name_.c_str());
        } else if (watched == widget_ && event->type() == QEvent::Paint && widget_->isVisible()) {
            const QRect place(widget_->mapToGlobal(QPoint(0, 0)), widget_->size());
            if (place != told_) {
                told_ = place;
                vms_common::logger::Logger::instance().debugf("Widget '%s' at %d,%d %dx%d", name_.c_str(), place.x(),
                                                              place.y(), place.width(), place.height());
            }
        }
        return false;
    }

private:
    QWidget* widget_;
    const std::string name_;
    QRect told_;
};

}  // namespace

void logPlaceWhenPainted(QWidget* widget, const std::string& name)
{
    if (widget != nullptr) {
        widget->installEventFilter(new PlaceLogger(widget, name));
    }
}
