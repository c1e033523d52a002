// The values of a layout that its layouts ini section is written from, held so that a change of one is
// seen: a save of thousands of layouts then writes again only the layouts whose panels are loaded, without
// comparing every other layout with what was written of it, as long as none of those changed since.
//
//   layout.changeMark.watch(true);               // the save wrote the layout from these values
//   layout.width = 1920;                         // counted (watched); reads convert: int w = layout.width;
//   if (LayoutChangeMark::changes() == seen) {}  // no watched layout changed since `seen` was taken
//
// Layouts live on the UI thread only; so does the count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

// A layout's note of its values' changes: one count for all watched layouts of the process.
class LayoutChangeMark {
public:
    // How many times a watched layout's value changed, or a layout went, in this process.
    static uint64_t changes();
    // Counts a change of the layout's values when it is watched.
    void changed()
    {
        if (watched_) {
            count();
        }
    }
    // A layout whose section a save keeps from these values is watched; one written whole is not.
    void watch(bool on) { watched_ = on; }
    bool watched() const { return watched_; }
    // Counted whatever the watch (a layout goes: another may come at its address).
    static void count();

private:
    bool watched_ = false;
};

// A counted value of a plain type (a number, a flag, a tag): reads as the value, assigning counts.
template <typename T>
class LayoutValue {
public:
    LayoutValue(LayoutChangeMark& mark, const T& value) : mark_(&mark), value_(value) {}
    LayoutValue(const LayoutValue& other) = delete;
    ~LayoutValue() = default;
    LayoutValue& operator=(const LayoutValue& other)
    {
        if (this != &other) {
            set(other.value_);
        }
        return *this;
    }
    LayoutValue& operator=(const T& value)
    {
        set(value);
        return *this;
    }
    // NOLINTNEXTLINE(google-explicit-constructor)
    operator const T&() const { return value_; }
    const T& get() const { return value_; }

    // For std::array tags.
    template <typename V>
    void fill(const V& value)
    {
        T filled = value_;
        filled.fill(value);
        set(filled);
    }
    // Declared only for the types that have them (a generic printer may ask any value for begin and end).
    template <typename U = T>
    auto data() const -> decltype(std::declval<const U&>().data())
    {
        return value_.data();
    }
    template <typename U = T>
    auto size() const -> decltype(std::declval<const U&>().size())
    {
        return value_.size();
    }
    template <typename U = T>
    auto begin() const -> decltype(std::declval<const U&>().begin())
    {
        return value_.begin();
    }
    template <typename U = T>
    auto end() const -> decltype(std::declval<const U&>().end())
    {
        return value_.end();
    }
    template <typename U = T>
    auto operator[](size_t index) const -> decltype(std::declval<const U&>()[index])
    {
        return value_[index];
    }

private:
    void set(const T& value)
    {
        value_ = value;
        mark_->changed();
    }
    LayoutChangeMark* mark_;
    T value_;
};

template <typename T>
bool operator==(const LayoutValue<T>& a, const T& b)
{
    return a.get() == b;
}
template <typename T>
bool operator==(const T& a, const LayoutValue<T>& b)
{
    return a == b.get();
}
template <typename T>
bool operator!=(const LayoutValue<T>& a, const T& b)
{
    return a.get() != b;
}
template <typename T>
bool operator!=(const T& a, const LayoutValue<T>& b)
{
    return a != b.get();
}

// A counted text (a name, an id): reads as a const std::string, assigning counts.
class LayoutText {
public:
    explicit LayoutText(LayoutChangeMark& mark) : mark_(&mark) {}
    LayoutText(const LayoutText& other) = delete;
    ~LayoutText() = default;
    LayoutText& operator=(const LayoutText& other)
    {
        if (this != &other) {
            set(other.value_);
        }
        return *this;
    }
    LayoutText& operator=(std::string value)
    {
        set(std::move(value));
        return *this;
    }
    LayoutText& operator=(const char* value)
    {
        set(value);
        return *this;
    }
    // NOLINTNEXTLINE(google-explicit-constructor)
    operator const std::string&() const { return value_; }
    // NOLINTNEXTLINE(google-explicit-constructor)
    operator std::string_view() const { return value_; }
    const std::string& get() const { return value_; }

    const char* c_str() const { return value_.c_str(); }
    const char* data() const { return value_.data(); }
    bool empty() const { return value_.empty(); }
    size_t size() const { return value_.size(); }
    size_t length() const { return value_.length(); }
    std::string::const_iterator begin() const { return value_.begin(); }
    std::string::const_iterator end() const { return value_.end(); }
    std::string substr(size_t from, size_t count = std::string::npos) const { return value_.substr(from, count); }
    size_t find(const std::string& text, size_t from = 0) const { return value_.find(text, from); }
    size_t find(char c, size_t from = 0) const { return value_.find(c, from); }
    size_t rfind(const std::string& text, size_t from = std::string::npos) const { return value_.rfind(text, from); }
    int compare(const std::string& other) const { return value_.compare(other); }
    char operator[](size_t index) const { return value_[index]; }

private:
    void set(std::string value)
    {
        value_ = std::move(value);
        mark_->changed();
    }
    LayoutChangeMark* mark_;
    std::string value_;
};

inline bool operator==(const LayoutText& a, const LayoutText& b)
{
    return a.get() == b.get();
}
inline bool operator==(const LayoutText& a, const std::string& b)
{
    return a.get() == b;
}
inline bool operator==(const std::string& a, const LayoutText& b)
{
    return a == b.get();
}
inline bool operator==(const LayoutText& a, const char* b)
{
    return a.get() == b;
}
inline bool operator!=(const LayoutText& a, const LayoutText& b)
{
    return a.get() != b.get();
}
inline bool operator!=(const LayoutText& a, const std::string& b)
{
    return a.get() != b;
}
inline bool operator!=(const std::string& a, const LayoutText& b)
{
    return a != b.get();
}
inline bool operator!=(const LayoutText& a, const char* b)
{
    return a.get() != b;
}
inline bool operator<(const LayoutText& a, const LayoutText& b)
{
    return a.get() < b.get();
}
inline std::ostream& operator<<(std::ostream& out, const LayoutText& text)
{
    return out << text.get();
}
inline std::string operator+(const LayoutText& a, const std::string& b)
{
    return a.get() + b;
}
inline std::string operator+(const std::string& a, const LayoutText& b)
{
    return a + b.get();
}
inline std::string operator+(const LayoutText& a, const char* b)
{
    return a.get() + b;
}
inline std::string operator+(const char* a, const LayoutText& b)
{
    return a + b.get();
}
inline std::string operator+(const LayoutText& a, char b)
{
    return a.get() + b;
}
inline std::string operator+(char a, const LayoutText& b)
{
    return a + b.get();
}

// A counted shared pointer (the layouts ini a layout belongs to): reads as the pointer, assigning counts.
template <typename T>
class LayoutPointer {
public:
    explicit LayoutPointer(LayoutChangeMark& mark) : mark_(&mark) {}
    LayoutPointer(LayoutChangeMark& mark, std::shared_ptr<T> value) : mark_(&mark), value_(std::move(value)) {}
    LayoutPointer(const LayoutPointer& other) = delete;
    ~LayoutPointer() = default;
    LayoutPointer& operator=(const LayoutPointer& other)
    {
        if (this != &other) {
            set(other.value_);
        }
        return *this;
    }
    LayoutPointer& operator=(std::shared_ptr<T> value)
    {
        set(std::move(value));
        return *this;
    }
    LayoutPointer& operator=(std::nullptr_t)
    {
        set(nullptr);
        return *this;
    }
    // NOLINTNEXTLINE(google-explicit-constructor)
    operator const std::shared_ptr<T>&() const { return value_; }
    const std::shared_ptr<T>& share() const { return value_; }
    T* get() const { return value_.get(); }
    T* operator->() const { return value_.get(); }
    T& operator*() const { return *value_; }
    explicit operator bool() const { return value_ != nullptr; }
    void reset() { set(nullptr); }

private:
    void set(std::shared_ptr<T> value)
    {
        const bool changed = value != value_;
        value_ = std::move(value);
        if (changed) {
            mark_->changed();
        }
    }
    LayoutChangeMark* mark_;
    std::shared_ptr<T> value_;
};

template <typename T, typename U>
bool operator==(const LayoutPointer<T>& a, const std::shared_ptr<U>& b)
{
    return a.get() == b.get();
}
template <typename T, typename U>
bool operator==(const std::shared_ptr<U>& a, const LayoutPointer<T>& b)
{
    return a.get() == b.get();
}
template <typename T, typename U>
bool operator!=(const LayoutPointer<T>& a, const std::shared_ptr<U>& b)
{
    return a.get() != b.get();
}
template <typename T, typename U>
bool operator!=(const std::shared_ptr<U>& a, const LayoutPointer<T>& b)
{
    return a.get() != b.get();
}
template <typename T>
bool operator==(const LayoutPointer<T>& a, std::nullptr_t)
{
    return a.get() == nullptr;
}
template <typename T>
bool operator!=(const LayoutPointer<T>& a, std::nullptr_t)
{
    return a.get() != nullptr;
}
