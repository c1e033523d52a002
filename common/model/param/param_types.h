// Typed parameters: the building blocks of every settings object (camera record, server-wide settings,
// I/O modules, analytics process settings).
//
// A parameter has a name, a kind (type code), a value with (for most kinds) a default, and a change flag
// ("modified"). Each kind converts its value to and from text and writes one line of the parameter text
// form:
//
//   vms_common::param::TKVParamInteger port("CameraPort", 80, 1, 65536);
//   port.setText("70000");              // clamped to 65536, marked modified
//   port.toText("Cam", false);          // "name=Cam.CameraPort;type=2;id=0;flags=0;value=65536\n"
//
// Rules that hold for every kind:
// - Every constructor marks the parameter modified; setters mark only where their kind says so (see each
//   class). Nothing here clears the flag: the owners of the sets do (setModified(false)).
// - Number texts never depend on the process locale.
// - No operation fails on bad text: the conversions fall back to the default, 0 or the unchanged value.
// - Parameters take no locks; whoever shares one between threads guards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/base/strings/string_list.h"
#include "common/system/datetime/date_time.h"

class TRyxMemoryStream;

namespace vms_common::param {

class TKVSettings;

// The alignment of every parameter kind's object (none holds a member that needs more than a pointer):
// copies made in place are packed at it, not at the 16 bytes of any object.
constexpr std::size_t kvParamAlignment = alignof(void*);

// Type codes of the parameter kinds, as written in the "type" field of the text form.
enum TKVParamType : int32_t {
    kvpBoolean = 0,
    kvpMask = 1,
    kvpInteger = 2,
    kvpDateTime = 3,
    kvpNull = 4,
    kvpText = 5,
    kvpArray = 6,
    kvpColor = 7,
    kvpFloat = 8,
    kvpSettings = 9,
    kvpDouble = 10,
};

// The abstract parameter. The virtual operations give every kind the same surface: a kind that has no
// such value answers false, 0, an empty text or null, and its setters do nothing.
class TKVParam {
public:
    virtual ~TKVParam();

    // A new parameter of the same kind with every field copied (a copied mask is always modified).
    virtual TKVParam* clone() const = 0;
    // The bytes of this kind's object (0: a kind that is only copied by clone), and the copy of clone made
    // in place at `place` (objectSize() bytes, aligned as kvParamAlignment). The caller owns that copy: it
    // ends it by calling its destructor, never by delete.
    virtual std::size_t objectSize() const;
    virtual TKVParam* copyAt(void* place) const;
    // value := default (per kind; see each class).
    virtual void reset();
    // Applies one line of the text form: takes "name" and "value".
    virtual void fromText(const std::string& line);
    // One line "name=%s;type=%d;id=%d;flags=%d;value=%s\n"; empty when onlyModified and not modified.
    virtual std::string toText(const std::string& prefix, bool onlyModified) const;

    virtual bool getBool() const;
    virtual void setBool(bool value);
    virtual std::string getText() const;
    virtual void setText(const std::string& text);
    virtual kova::TDateTime getDateTime() const;
    virtual void setDateTime(const kova::TDateTime& value);
    virtual int32_t getInteger() const;
    virtual void setInteger(int32_t value);
    virtual float getFloat() const;
    virtual void setFloat(float value);
    virtual double getDouble() const;
    virtual void setDouble(double value);
    virtual TKVSettings* asSettings();
    virtual void assign(const TKVSettings& other);
    // The mask's own stream (not a copy); null for other kinds.
    virtual TRyxMemoryStream* getMask() const;
    // The mask takes ownership of the stream.
    virtual void setMask(TRyxMemoryStream* stream);
    // The array's choice list, to read; null for other kinds. TKVParamArray::editList changes it.
    virtual const kova::StringList* getList() const;
    virtual void setList(const kova::StringList* list);
    virtual uint32_t getColor() const;
    virtual void setColor(uint32_t value);
    // Itself when its name equals the blank-trimmed argument without regard to ASCII case, else null.
    virtual TKVParam* findByName(const std::string& name);
    // Itself when its id equals the argument, else null.
    virtual TKVParam* findById(uint32_t id);

    // Copies modified, name, alias, id, attribute and flags; the type code stays.
    void copyBase(const TKVParam& other);

    bool isModified() const { return modified_; }
    void setModified(bool modified) { modified_ = modified; }
    bool getExtraFlag() const { return extraFlag_; }
    void setExtraFlag(bool value) { extraFlag_ = value; }
    int32_t getAttribute() const { return attribute_; }
    void setAttribute(int32_t value) { attribute_ = value; }
    const std::string& getName() const { return *name_; }
    // Stored trimmed of blanks.
    void setName(const std::string& name);
    const std::string& getAlias() const { return *alias_; }
    // Turns name and alias into texts kept for the whole process, which every copy of this parameter then
    // shares instead of copying (a copy of a copy too), until a copy is given a name of its own. For the
    // fixed catalogues that records are copied from many times; each distinct text is kept once.
    void shareNames();
    uint32_t getId() const { return id_; }
    void setId(uint32_t id) { id_ = id; }
    int32_t getType() const { return type_; }
    uint32_t getFlags() const { return flags_; }
    void setFlags(uint32_t flags) { flags_ = flags; }

protected:
    explicit TKVParam(int32_t type);
    TKVParam(int32_t type, const std::string& name);
    TKVParam(int32_t type, const std::string& name, const std::string& alias);
    TKVParam(const TKVParam& other);
    // Copies every field; only parameters of one kind assign to each other, so the type code is the same.
    TKVParam& operator=(const TKVParam& other);

    // The fields of one text-form line (split at ";", each field trimmed).
    static kova::StringList splitLine(const std::string& line);
    // The text after "key=" of the first field whose part before its first "=" is exactly key.
    static std::string fieldValue(const kova::StringList& fields, const std::string& key);
    // prefix.empty() ? name : prefix + "." + name
    std::string writtenName(const std::string& prefix) const;
    void markModified() { modified_ = true; }

private:
    // Takes the other's name and alias: its own texts are copied, shared ones stay shared.
    void copyNames(const TKVParam& other);

    bool modified_ = true;
    bool extraFlag_ = true;
    int32_t attribute_ = 1;
    // The texts of a parameter that has names of its own; a parameter without a name or whose names are
    // shared holds none, so that a copy of a catalogue's member is no larger than its pointers (a device
    // record's 217 members carried 32 unused bytes each, nearly a quarter of their bytes).
    struct OwnNames {
        std::string name;
        std::string alias;
    };
    // Whether the text is one of own_'s.
    bool isOwnText(const std::string* text) const;

    // name_ points to own_->name, to a process-wide text of shareNames() or to the one empty text. alias_
    // is name_ while the two are one text (the usual case, which costs no second copy), else own_->alias or
    // a process-wide text.
    const std::string* name_;
    const std::string* alias_;
    std::unique_ptr<OwnNames> own_;
    uint32_t id_ = 0;
    int32_t type_;
    uint32_t flags_ = 0;
};

// A bool. Text "-1"/"0"; reads "1", "-1", "true" (any case, blanks trimmed) as true, "0", "false" and the
// empty text as false, anything else as the default.
class TKVParamBoolean : public TKVParam {
public:
    TKVParamBoolean();
    TKVParamBoolean(const std::string& name, bool defaultValue);
    TKVParamBoolean(const std::string& name, const std::string& alias, bool defaultValue);
    TKVParamBoolean(const TKVParamBoolean& other);
    TKVParamBoolean& operator=(const TKVParamBoolean& other) = default;

    TKVParam* clone() const override;
    std::size_t objectSize() const override;
    TKVParam* copyAt(void* place) const override;
    // Marks only on change.
    void reset() override;
    bool getBool() const override { return value_; }
    // Marks only on change.
    void setBool(bool value) override;
    std::string getText() const override;
    void setText(const std::string& text) override;

    bool getValue() const { return value_; }
    void setValue(bool value) { setBool(value); }
    bool getDefault() const { return default_; }
    // Never marks and leaves the value.
    void setDefault(bool value) { default_ = value; }

private:
    bool value_ = false;
    bool default_ = false;
};

// The number kinds with an optional range [min, max] (both 0: no range) share their value, default,
// bounds, constructors, copies and the bounded setter: an equal value changes nothing; any other value is
// stored and marks, and is then clamped into the range; a NaN is refused (the value stays). Derived is the
// concrete class (clone gives one of it), Kind its type code.
template <typename Derived, typename T, int32_t Kind>
class TKVRangedParam : public TKVParam {
public:
    TKVParam* clone() const override;
    std::size_t objectSize() const override;
    TKVParam* copyAt(void* place) const override;

    T getValue() const { return value_; }
    void setValue(T value);
    T getDefault() const { return default_; }
    T getMin() const { return min_; }
    T getMax() const { return max_; }

protected:
    TKVRangedParam();
    TKVRangedParam(const std::string& name, T defaultValue, T minValue, T maxValue);
    TKVRangedParam(const std::string& name, const std::string& alias, T defaultValue, T minValue, T maxValue);
    TKVRangedParam(const TKVRangedParam& other) = default;
    TKVRangedParam& operator=(const TKVRangedParam& other) = default;

    T value_ = 0;
    T default_ = 0;
    T min_ = 0;
    T max_ = 0;
};

class TKVParamInteger;
class TKVParamFloat;
class TKVParamDouble;
// Built once, beside the parameter kinds' code.
extern template class TKVRangedParam<TKVParamInteger, int32_t, kvpInteger>;
extern template class TKVRangedParam<TKVParamFloat, float, kvpFloat>;
extern template class TKVRangedParam<TKVParamDouble, double, kvpDouble>;

// A signed 32-bit integer. So setting 70000 on a port ranged 1..65536 marks and holds 65536.
class TKVParamInteger : public TKVRangedParam<TKVParamInteger, int32_t, kvpInteger> {
public:
    TKVParamInteger() = default;
    TKVParamInteger(const std::string& name, int32_t defaultValue, int32_t minValue, int32_t maxValue);
    TKVParamInteger(const std::string& name, const std::string& alias, int32_t defaultValue, int32_t minValue,
                    int32_t maxValue);

    // When the value differs: value := default, marked, clamped.
    void reset() override;
    std::string getText() const override;
    // Reads the number ("0x", "0b" prefixes, trailing text ignored); the default when none can be read.
    void setText(const std::string& text) override;
    int32_t getInteger() const override { return value_; }
    void setInteger(int32_t value) override { setValue(value); }

    void setDefault(int32_t value) { default_ = value; }
    void setMax(int32_t value) { max_ = value; }
};

// A float; written with six decimals ("%f").
class TKVParamFloat : public TKVRangedParam<TKVParamFloat, float, kvpFloat> {
public:
    TKVParamFloat() = default;
    TKVParamFloat(const std::string& name, float defaultValue, float minValue, float maxValue);
    TKVParamFloat(const std::string& name, const std::string& alias, float defaultValue, float minValue,
                  float maxValue);

    // value := default and marked in every case, without clamping.
    void reset() override;
    std::string getText() const override;
    // The default for the empty text; otherwise the leading decimal number (0 when none; "nan", "inf"
    // and hexadecimal texts hold none, a number beyond the float range is its largest value).
    void setText(const std::string& text) override;
    float getFloat() const override { return value_; }
    void setFloat(float value) override { setValue(value); }
};

// A double; written with fourteen decimals ("%.14f").
class TKVParamDouble : public TKVRangedParam<TKVParamDouble, double, kvpDouble> {
public:
    TKVParamDouble() = default;
    TKVParamDouble(const std::string& name, double defaultValue, double minValue, double maxValue);
    TKVParamDouble(const std::string& name, const std::string& alias, double defaultValue, double minValue,
                   double maxValue);

    // value := default and marked in every case, without clamping.
    void reset() override;
    std::string getText() const override;
    // The leading decimal number; 0 when the text (also an empty one) holds none ("nan", "inf" and
    // hexadecimal texts hold none).
    void setText(const std::string& text) override;
    double getDouble() const override { return value_; }
    void setDouble(double value) override { setValue(value); }
};

// An unsigned 32-bit colour, written as a signed decimal ("%d").
class TKVParamColor : public TKVParam {
public:
    TKVParamColor();
    TKVParamColor(const std::string& name, uint32_t defaultValue);
    TKVParamColor(const std::string& name, const std::string& alias, uint32_t defaultValue);
    TKVParamColor(const TKVParamColor& other);
    TKVParamColor& operator=(const TKVParamColor& other) = default;

    TKVParam* clone() const override;
    std::size_t objectSize() const override;
    TKVParam* copyAt(void* place) const override;
    void reset() override;
    std::string getText() const override;
    void setText(const std::string& text) override;
    int32_t getInteger() const override { return static_cast<int32_t>(value_); }
    void setInteger(int32_t value) override { setColor(static_cast<uint32_t>(value)); }
    uint32_t getColor() const override { return value_; }
    // Marks only on change.
    void setColor(uint32_t value) override;

    uint32_t getDefault() const { return default_; }

private:
    uint32_t value_ = 0;
    uint32_t default_ = 0;
};

// A text, taken and written unchanged. attribute is -1 unless a constructor gives another value.
class TKVParamText : public TKVParam {
public:
    TKVParamText();
    TKVParamText(const std::string& name, const std::string& defaultValue);
    TKVParamText(const std::string& name, const std::string& alias, const std::string& defaultValue);
    TKVParamText(const std::string& name, const std::string& defaultValue, int32_t attribute);
    TKVParamText(const std::string& name, const std::string& alias, const std::string& defaultValue, int32_t attribute);
    TKVParamText(const TKVParamText& other);
    TKVParamText& operator=(const TKVParamText& other);
    ~TKVParamText() override;

    TKVParam* clone() const override;
    std::size_t objectSize() const override;
    TKVParam* copyAt(void* place) const override;
    void reset() override;
    // True for "1", "-1" and "true" (any case, blanks trimmed); false for anything else.
    bool getBool() const override;
    // setText("-1") or setText("0").
    void setBool(bool value) override;
    std::string getText() const override { return value_; }
    // The text itself, without a copy.
    const std::string& getValue() const { return value_; }
    // Assigns and marks only when the text differs byte for byte.
    void setText(const std::string& text) override;
    // The value read as a number, 0 when it holds none.
    int32_t getInteger() const override;
    // The value becomes the number in decimal; never marks.
    void setInteger(int32_t value) override;

    const std::string& getDefault() const { return *default_; }
    void setDefault(const std::string& value);
    // value and default := text; never marks.
    void setValueAndDefault(const std::string& text);
    // Turns the default into a text kept for the whole process, which every copy of this parameter then
    // shares instead of copying, until a copy is given a default of its own. For the fixed catalogues
    // that records are copied from many times.
    void shareDefault();

private:
    std::string value_;
    // default_ points to ownDefault_'s text, to a process-wide text of shareDefault() or to the one empty
    // text: most defaults are empty or a catalogue's, and a copy then holds no second text.
    const std::string* default_;
    std::unique_ptr<std::string> ownDefault_;
};

// A choice out of a list of texts, held as the index into the list. Its text is the selected choice
// (empty when the index lies outside the list); a text selects the first choice equal to it without
// regard to ASCII case and leaves the index alone when no choice matches.
class TKVParamArray : public TKVParam {
public:
    TKVParamArray();
    explicit TKVParamArray(const std::string& name);
    TKVParamArray(const std::string& name, const std::string& alias);
    TKVParamArray(const TKVParamArray& other);
    TKVParamArray& operator=(const TKVParamArray& other);
    ~TKVParamArray() override;

    TKVParam* clone() const override;
    std::size_t objectSize() const override;
    TKVParam* copyAt(void* place) const override;
    // setText(default text): with an empty default text the index usually stays.
    void reset() override;
    // Also replaces the choices by the line's "list" field; an empty line changes nothing.
    void fromText(const std::string& line) override;
    // "name=%s;type=%d;id=%d;flags=%d;list=%s;value=%s\n", the choices joined by ",".
    std::string toText(const std::string& prefix, bool onlyModified) const override;
    std::string getText() const override;
    void setText(const std::string& text) override;
    int32_t getInteger() const override { return index_; }
    // Stores an index that differs and marks; the index is not checked against the list.
    void setInteger(int32_t value) override;
    const kova::StringList* getList() const override { return choices_; }
    // The array's own choice list, to change (a shared one is copied first); it stays the array's until
    // the array goes.
    kova::StringList* editList();
    // Copies lines and settings of the given list; null is ignored.
    void setList(const kova::StringList* list) override;
    // Turns the choice list into one kept for the whole process, which every copy of this array then
    // shares instead of copying, until a copy changes its choices. For the fixed catalogues that records
    // are copied from many times.
    void shareChoices();

    void addChoice(const std::string& text);
    void clearChoices();
    int32_t choiceCount() const;
    int32_t getIndex() const { return index_; }
    // Stores the index without range check and without marking.
    void setIndexSilently(int32_t index) { index_ = index; }
    const std::string& getDefaultText() const { return defaultText_; }
    void setDefaultText(const std::string& text) { defaultText_ = text; }

private:
    int32_t index_ = 0;
    std::string defaultText_;
    // choices_ is ownChoices_ or a process-wide list of shareChoices(); never null.
    std::unique_ptr<kova::StringList> ownChoices_;
    const kova::StringList* choices_ = nullptr;
};

// A date and time (day count); written as "%.15f" of the day count. Its setters of text and its reset
// never mark.
class TKVParamDateTime : public TKVParam {
public:
    TKVParamDateTime();
    TKVParamDateTime(const std::string& name, const kova::TDateTime& defaultValue);
    TKVParamDateTime(const std::string& name, const std::string& alias, const kova::TDateTime& defaultValue);
    TKVParamDateTime(const TKVParamDateTime& other);
    TKVParamDateTime& operator=(const TKVParamDateTime& other) = default;

    TKVParam* clone() const override;
    std::size_t objectSize() const override;
    TKVParam* copyAt(void* place) const override;
    void reset() override;
    std::string getText() const override;
    // The default's day count for the empty text, else the leading decimal number (0 when none).
    void setText(const std::string& text) override;
    kova::TDateTime getDateTime() const override { return value_; }
    // Marks only when the day counts differ.
    void setDateTime(const kova::TDateTime& value) override;

    kova::TDateTime getValue() const { return value_; }
    void setValue(const kova::TDateTime& value) { setDateTime(value); }

private:
    kova::TDateTime value_;
    kova::TDateTime default_;
};

// A bit mask of `length` bytes in a memory stream of its own. Its text keeps only whether each byte is
// zero ("00") or not ("01"); it reads pairs of hexadecimal digits.
class TKVParamMask : public TKVParam {
public:
    TKVParamMask();
    TKVParamMask(const std::string& name, int32_t length);
    // Takes the source's growth step, length and bytes; always marked.
    TKVParamMask(const TKVParamMask& other);
    TKVParamMask& operator=(const TKVParamMask& other);
    ~TKVParamMask() override;

    TKVParam* clone() const override;
    std::size_t objectSize() const override;
    TKVParam* copyAt(void* place) const override;
    std::string getText() const override;
    // clearMask, then one byte per pair of hexadecimal digits from position 0; never marks.
    void setText(const std::string& text) override;
    TRyxMemoryStream* getMask() const override { return stream_.get(); }
    // Takes ownership of the stream; the replaced stream is freed. Null is ignored. Never marks.
    void setMask(TRyxMemoryStream* stream) override;

    TRyxMemoryStream* getStream() const { return stream_.get(); }
    int32_t getLength() const { return length_; }
    // Size := length, every byte zero, position 0.
    void clearMask();
    // clearMask, then the stream's bytes from its start are written from position 0; marks.
    void assignMask(const TRyxMemoryStream* stream);

private:
    std::unique_ptr<TRyxMemoryStream> stream_;
    int32_t length_ = 0;
};

// A parameter without a value; also the "not found" answer of the sets.
class TKVParamNull : public TKVParam {
public:
    TKVParamNull();
    explicit TKVParamNull(const std::string& name);
    TKVParamNull(const std::string& name, const std::string& alias);
    TKVParamNull(const TKVParamNull& other);

    TKVParam* clone() const override;
    std::size_t objectSize() const override;
    TKVParam* copyAt(void* place) const override;
};

// Copies the source parameter's value into the target through the target's setter, chosen by the source's
// kind: Boolean, Integer, Float, Double, Colour and DateTime by value, a choice list by index, a mask by its
// bytes, any other kind as text. Clamping and the modified flag follow the target's setter.
void copyParamValue(TKVParam& target, const TKVParam& source);

}  // namespace vms_common::param
