#include "common/media_engine/display_contexts.h"

#include "common/base/threads/thread_locks.h"
#include "common/media_engine/osd_style.h"

namespace vms_common::kova_core_client {

using kova_core_types::IBitmapOutput;
using kova_core_types::IBitmapOutputHandle;

// ---- TDisplayContextItem

TDisplayContextItem::TDisplayContextItem(std::unique_ptr<IBitmapOutput> output, int32_t width, int32_t height)
    : output(std::move(output)), width(width), height(height), lock(std::make_unique<kova::TReadWriteLock>()),
      style(std::make_shared<const osd::Style>())
{
}

TDisplayContextItem::~TDisplayContextItem() = default;

void TDisplayContextItem::setStyle(const osd::Style& value)
{
    style = std::make_shared<const osd::Style>(value);
}

void TDisplayContextItem::present(const graphics::RyxBitmap& frame)
{
    output->draw(frame);
}

void TDisplayContextItem::handOver(graphics::RyxBitmap& frame)
{
    output->handOver(frame);
}

// ---- TDisplayContextList

TDisplayContextList::TDisplayContextList(bool ownsItems) : kova::TSharedSafeTypedList<TDisplayContextItem*>(ownsItems)
{
}

TDisplayContextList::~TDisplayContextList() = default;

int32_t TDisplayContextList::indexOf(const IBitmapOutputHandle* handle) const
{
    for (int32_t i = 0; i < Count(); ++i) {
        const TDisplayContextItem* item = (*this)[static_cast<size_t>(i)];
        if (item && kova_core_types::sameOutputHandle(item->handle(), handle)) {
            return i;
        }
    }
    return -1;
}

TDisplayContextItem* TDisplayContextList::find(const IBitmapOutputHandle* handle) const
{
    const int32_t index = indexOf(handle);
    return index >= 0 ? (*this)[static_cast<size_t>(index)] : nullptr;
}

void TDisplayContextList::remove(const IBitmapOutputHandle* handle)
{
    const int32_t index = indexOf(handle);
    if (index >= 0) {
        Delete(index);
    }
}

TDisplayContextItem* TDisplayContextList::add(std::unique_ptr<IBitmapOutput>& output, int32_t width, int32_t height)
{
    if (!output || indexOf(output->handle()) >= 0) {
        return nullptr;
    }
    auto* item = new TDisplayContextItem(std::move(output), width, height);
    Add(item);
    return item;
}

}  // namespace vms_common::kova_core_client
