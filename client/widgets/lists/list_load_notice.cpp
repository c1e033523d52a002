#include "client/widgets/lists/list_load_notice.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>

#include <algorithm>

namespace {

// Light grey on the lists' dark background; an error in the light red of the forms' error texts.
constexpr const char* kListNoticeStyle = "QLabel { color: #b4b4b4; background: transparent; padding: 6px; }";
constexpr const char* kListNoticeErrorStyle = "QLabel { color: #ff8a80; background: transparent; padding: 6px; }";

}  // namespace

ListLoadNotice::ListLoadNotice(QAbstractItemView* view) : view_(view)
{
    if (view == nullptr) {
        return;
    }
    QWidget* parent = view->parentWidget() != nullptr ? view->parentWidget() : view->viewport();
    label_ = new QLabel(parent);
    label_->setObjectName(QStringLiteral("listLoadNotice"));
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_->setTextFormat(Qt::PlainText);
    // Clicks and drops go to the list under it.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->hide();
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
}

ListLoadNotice::~ListLoadNotice()
{
    if (view_) {
        view_->removeEventFilter(this);
        view_->viewport()->removeEventFilter(this);
    }
    delete label_.data();
}

QString ListLoadNotice::loadingText()
{
    return QCoreApplication::translate("ListLoadNotice", "Loading…");
}

void ListLoadNotice::loading()
{
    state_ = State::Loading;
    show(loadingText(), false);
}

void ListLoadNotice::failed(const QString& text)
{
    state_ = State::Failed;
    show(text, true);
}

void ListLoadNotice::loaded()
{
    state_ = State::Loaded;
    if (label_) {
        label_->clear();
        label_->hide();
    }
}

void ListLoadNotice::follow()
{
    if (!label_ || !view_ || state_ == State::Loaded) {
        return;
    }
    place();
    label_->setVisible(view_->isVisibleTo(label_->parentWidget()) || label_->parentWidget() == view_->viewport());
    label_->raise();
}

QLabel* ListLoadNotice::label() const
{
    return label_.data();
}

QString ListLoadNotice::text() const
{
    return label_ && state_ != State::Loaded ? label_->text() : QString();
}

void ListLoadNotice::show(const QString& text, bool error)
{
    if (!label_) {
        return;
    }
    label_->setStyleSheet(QString::fromLatin1(error ? kListNoticeErrorStyle : kListNoticeStyle));
    label_->setText(text);
    follow();
}

void ListLoadNotice::place()
{
    QWidget* viewport = view_->viewport();
    const int width = viewport->width();
    const int height = label_->heightForWidth(width) > 0 ? label_->heightForWidth(width) : label_->sizeHint().height();
    const QPoint origin =
        label_->parentWidget() == viewport ? QPoint(0, 0) : viewport->mapTo(label_->parentWidget(), QPoint(0, 0));
    label_->setGeometry(origin.x(), origin.y(), width, std::min(height, std::max(viewport->height(), 1)));
}

bool ListLoadNotice::eventFilter(QObject* watched, QEvent* event)
{
    if (view_ && (watched == view_ || watched == view_->viewport())) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::Show:
        case QEvent::Hide:
            follow();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
