#include "client/widgets/helpers/grown_height.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace {

// Owned by the widget it watches.
class GrownHeightFilter final : public QObject {
public:
    explicit GrownHeightFilter(QWidget& widget) : QObject(&widget) { widget.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->height() > widget->minimumHeight()) {
                widget->setMinimumHeight(widget->height());
            }
        }
        return false;
    }
};

}  // namespace

namespace vexor::ui {

void keepGrownHeight(QWidget& widget)
{
    new GrownHeightFilter(widget);
}

}  // namespace vexor::ui
