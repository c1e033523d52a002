#include "common/model/analytics/process/picture_pool.h"

#include <algorithm>

namespace vms_common::kova_core {

using graphics::RyxBitmap;

PicturePool::PicturePool(int32_t limit) : limit_(std::max(1, limit))
{
}

PicturePool::~PicturePool()
{
    // Pictures coming back from now on are deleted by their deleters.
    detachObjects();
    for (RyxBitmap* picture : free_) {
        delete picture;
    }
}

PicturePool::Pointer PicturePool::acquire()
{
    RyxBitmap* picture = nullptr;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!free_.empty()) {
            picture = free_.back();
            free_.pop_back();
        } else if (made_ >= limit_.load()) {
            return {};
        } else {
            // Room for every picture in existence, so that a return never allocates.
            free_.reserve(static_cast<size_t>(made_) + 1);
            ++made_;
        }
    }
    if (picture == nullptr) {
        try {
            picture = new RyxBitmap();
        } catch (...) {
            std::lock_guard<std::mutex> guard(mutex_);
            --made_;
            throw;
        }
    }
    return Pointer(picture, deleterForObject());
}

void PicturePool::release(RyxBitmap* picture)
{
    if (picture == nullptr) {
        return;
    }
    graphics::BitmapResetPolicy().reset(picture);
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (made_ <= limit_.load()) {
            free_.push_back(picture);
            return;
        }
        --made_;
    }
    delete picture;
}

void PicturePool::setLimit(int32_t limit)
{
    limit = std::max(1, limit);
    std::vector<RyxBitmap*> surplus;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        limit_.store(limit);
        while (made_ > limit && !free_.empty()) {
            surplus.push_back(free_.back());
            free_.pop_back();
            --made_;
        }
    }
    for (RyxBitmap* picture : surplus) {
        delete picture;
    }
}

int32_t PicturePool::madeCount()
{
    std::lock_guard<std::mutex> guard(mutex_);
    return made_;
}

int32_t PicturePool::freeCount()
{
    std::lock_guard<std::mutex> guard(mutex_);
    return static_cast<int32_t>(free_.size());
}

}  // namespace vms_common::kova_core
