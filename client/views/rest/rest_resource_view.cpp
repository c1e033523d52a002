#include "client/views/rest/rest_resource_view.h"

#include "client/widgets/dialogs/delete_question.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "client/widgets/helpers/window_over_opener.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>

#include <memory>

namespace {

bool resourceViewConfirm(const QString& text)
{
    return askToDelete(text);
}

}  // namespace

ResourceView::ResourceView(const std::string& collection, QWidget* parent)
    : QWidget(parent), service(collection), addDialog(nullptr)
{
}

ResourceView::~ResourceView()
{
    breakConnections();
}

void ResourceView::setAddView(AddView* view)
{
    addView_ = view;
}

void ResourceView::setListView(QAbstractItemView* view)
{
    listView_ = view;
}

void ResourceView::addEditView(EditView* view)
{
    editViews_.emplace_back(view);
}

void ResourceView::breakConnections()
{
    for (const QMetaObject::Connection& connection : connections_) {
        disconnect(connection);
    }
    connections_.clear();
}

void ResourceView::emitEmptySelectionChange() const
{
    if (listView_ != nullptr && listView_->selectionModel() != nullptr) {
        emit listView_->selectionModel()->selectionChanged(QItemSelection(), QItemSelection());
    }
}

void ResourceView::init()
{
    beforeInit();
    // The unique checks ask the collection through a copy of the service: it holds only the name.
    const RecordUniqueCheck uniqueCheck = [service = service](const std::string& value, const std::string& member,
                                                              bool caseSensitive) {
        return service.isUnique(value, member, caseSensitive);
    };
    if (listView_ != nullptr) {
        if (listView_->model() == nullptr) {
            listView_->setModel(service.model());
        }
        QAbstractItemModel* model = listView_->model();
        if (model != nullptr) {
            connections_.push_back(
                connect(model, &QAbstractItemModel::modelReset, this, [this] { emitEmptySelectionChange(); }));
            connections_.push_back(connect(model, &QAbstractItemModel::rowsRemoved, this, [this, model] {
                if (model->rowCount() == 0) {
                    emitEmptySelectionChange();
                }
            }));
            if (auto* list = qobject_cast<QListView*>(listView_.data())) {
                list->setModelColumn(::columnIndex(model, QStringLiteral("name")));
            }
            // A reset reaches the selection's watchers twice; screens rely on the second one.
            connections_.push_back(
                connect(model, &QAbstractItemModel::modelReset, this, [this] { emitEmptySelectionChange(); }));
        }
        for (const QPointer<EditView>& editView : editViews_) {
            if (editView == nullptr) {
                continue;
            }
            editView->setModel(model);
            editView->setSelectionModel(listView_->selectionModel());
            connections_.push_back(connect(editView, &EditView::isValid, this, [this](bool valid) {
                if (valid) {
                    edit(currentIndex());
                }
            }));
            editView->uniqueCheck = uniqueCheck;
        }
    }
    if (addView_ != nullptr) {
        addDialog.setView(addView_);
        addView_->uniqueCheck = uniqueCheck;
    }
    rowIndex = QModelIndex();
    afterInit();
}

void ResourceView::disconnectModel()
{
    beforeDisconnect();
    breakConnections();
    for (const QPointer<EditView>& editView : editViews_) {
        if (editView != nullptr) {
            editView->setSelectionModel(nullptr);
            editView->setModel(nullptr);
        }
    }
    if (listView_ != nullptr) {
        listView_->setModel(nullptr);
    }
    afterDisconnect();
}

QString ResourceView::refusalReason(int status, const std::string& message)
{
    if (!message.empty()) {
        return QString::fromStdString(message);
    }
    if (status > 0) {
        return tr("the server answered with status %1").arg(status);
    }
    return tr("the server did not answer or gave no reason");
}

DataService::Callback ResourceView::outcomeOf(const QString& refusedText)
{
    const QPointer<ResourceView> alive(this);
    return [alive, refusedText](int status, const std::string& message) {
        if (alive != nullptr) {
            alive->showOutcome(status == 0 ? QString() : refusedText.arg(refusalReason(status, message)));
        }
    };
}

void ResourceView::load()
{
    beforeLoad();
    service.reload({}, {}, outcomeOf(tr("The list could not be loaded: %1")));
    afterLoad();
}

void ResourceView::add()
{
    if (addView_ == nullptr) {
        return;
    }
    const std::unique_ptr<QAbstractItemModel> model(service.createModel());
    if (model == nullptr) {
        return;
    }
    addView_->setModel(model.get());
    // The record is sent from the dialog's OK, so that a refusal is said there with the inputs kept.
    QAbstractItemModel* record = model.get();
    addDialog.setAcceptCheck([this, record] {
        QString refused;
        service.add(record->index(0, 0), [&refused](int status, const std::string& message) {
            if (status != 0) {
                refused = tr("Not added: %1").arg(refusalReason(status, message));
            }
        });
        return refused;
    });
    keepOverOpener(addDialog, this);
    addDialog.exec();
    addDialog.setAcceptCheck(nullptr);
    addView_->clearInputs();
    addView_->setModel(nullptr);
}

void ResourceView::edit(const QModelIndex& index)
{
    if (index.isValid()) {
        service.update(index, outcomeOf(tr("The change was not saved: %1")));
    }
}

void ResourceView::remove()
{
    if (!canRemove()) {
        return;
    }
    const QModelIndexList rows = selectedRows();
    const QString collection = recordName.isEmpty() ? QString::fromStdString(service.name()) : recordName;
    if (rows.size() > 1) {
        if (resourceViewConfirm(QObject::tr("You've selected multiple %1s.\nAre you sure you want to delete them all?")
                                    .arg(collection))) {
            for (const QModelIndex& row : rows) {
                service.remove(row, outcomeOf(tr("Not deleted: %1")));
            }
        }
    } else {
        // The row the operator selected; the current row only when nothing is selected.
        const QModelIndex index = rows.size() == 1 ? rows.front() : currentIndex();
        if (index.isValid() &&
            resourceViewConfirm(QObject::tr("Are you sure you want to delete this %1?").arg(collection))) {
            service.remove(index, outcomeOf(tr("Not deleted: %1")));
        }
    }
    afterRemove();
}

QModelIndex ResourceView::currentIndex() const
{
    return listView_ != nullptr ? listView_->currentIndex() : QModelIndex();
}

QModelIndexList ResourceView::selectedRows() const
{
    if (listView_ == nullptr || listView_->selectionModel() == nullptr) {
        return {};
    }
    return listView_->selectionModel()->selectedRows(0);
}

int ResourceView::columnIndex(const QString& header) const
{
    return ::columnIndex(service.model(), header);
}

void ResourceView::selectFirstIfNone()
{
    if (listView_ == nullptr || listView_->model() == nullptr || listView_->selectionModel() == nullptr) {
        return;
    }
    QAbstractItemModel* model = listView_->model();
    QItemSelectionModel* selection = listView_->selectionModel();
    if (model->rowCount() == 0 || selection->hasSelection()) {
        return;
    }
    const auto* list = qobject_cast<QListView*>(listView_.data());
    selection->setCurrentIndex(model->index(0, list != nullptr ? list->modelColumn() : 0),
                               QItemSelectionModel::SelectCurrent);
}

void ResourceView::keyPressEvent(QKeyEvent* event)
{
    if (listView_ != nullptr && listView_->selectionModel() != nullptr && listView_->selectionModel()->hasSelection() &&
        event->key() == Qt::Key_Delete) {
        remove();
    }
    // Every key that reaches the view ends here, handled or not.
    event->accept();
}

void ResourceView::showEvent(QShowEvent* event)
{
    load();
    QWidget::showEvent(event);
}

void ResourceView::hideEvent(QHideEvent* event)
{
    beforeHide();
    service.clear();
    afterHide();
    QWidget::hideEvent(event);
}
