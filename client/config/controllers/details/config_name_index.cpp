/*
 * Groups the names in one column of a record model by parent, and once more over the records as a
 * whole, so that a free "(n)" suffix is found without walking the records. A call to sync comes
 * first: it reads on from the last known row, or drops the groups and starts over. It passes the
 * text through add twice, for the parent's group and for the whole. freeCounter then answers from
 * one of the two.
 */
#include "client/config/controllers/details/config_name_index.h"

#include "client/config/config_members.h"
#include "client/views/config/abstract_base_model.h"

namespace config_ctrl_details {

namespace {

// Counters of more digits cannot be the smallest free one of any set of records that fits in memory.
constexpr size_t kNameIndexMaxCounterDigits = 9;

}  // namespace

// Leaves column_ and revision_ as they are, since sync sets both itself; rows_ at 0 makes its loop
// start from the top row.
void ConfigNameIndex::clear()
{
    byParent_.clear();
    all_ = Names();
    rows_ = 0;
}

void ConfigNameIndex::sync(const AbstractBaseModel& model, int column)
{
    const std::vector<AbstractBaseModel::Record>& records = model.items();
    // Reading on is valid only for the same column and when nothing but appends happened since
    // revision_. With 10 rows read and 12 now there, the loop below reads rows 10 and 11.
    if (column != column_ || model.rewrittenAt() > revision_ || records.size() < rows_) {
        clear();
        column_ = column;
    } else if (model.revision() == revision_) {
        return;
    }
    for (size_t row = rows_; row < records.size(); ++row) {
        const vms_common::config::BaseConfig* record = records[row].get();
        if (record == nullptr) {
            continue;
        }
        // A column outside the members, or one whose member is not a String, ends as a null text,
        // which add counts in notText.
        const auto& members = record->members();
        const auto* text = size_t(column) < members.size()
                               ? dynamic_cast<const vms_common::config::String*>(members[size_t(column)])
                               : nullptr;
        const std::string* value = text != nullptr ? &text->value : nullptr;
        add(byParent_[record->parentUid.value], value);
        add(all_, value);
    }
    rows_ = records.size();
    revision_ = model.revision();
}

void ConfigNameIndex::add(Names& names, const std::string* text)
{
    if (text == nullptr) {
        ++names.notText;
        return;
    }
    const std::string& value = *text;
    names.exact.insert(value);
    // "<prefix>(<digits>)": the prefix ends at the last "(", since digits hold none.
    if (value.size() < 3 || value.back() != ')') {
        return;
    }
    const size_t open = value.rfind('(');
    if (open == std::string::npos) {
        return;
    }
    // For "new polygon(12)" the size is 15 and open is 11, so digits is 2. A leading zero is
    // refused because "(02)" does not occupy "(2)", and nine digits at most keep the counter
    // within an int.
    const size_t digits = value.size() - open - 2;
    if (digits == 0 || digits > kNameIndexMaxCounterDigits || value[open + 1] == '0') {
        return;
    }
    int counter = 0;
    for (size_t at = open + 1; at + 1 < value.size(); ++at) {
        const char c = value[at];
        if (c < '0' || c > '9') {
            return;
        }
        counter = counter * 10 + (c - '0');
    }
    if (counter >= 2) {
        names.byPrefix[value.substr(0, open)].taken.insert(counter);
    }
}

int ConfigNameIndex::freeCounter(const std::string& plain, const std::string& parentUid)
{
    Names* names = &all_;
    if (!parentUid.empty()) {
        const auto found = byParent_.find(parentUid);
        if (found == byParent_.end()) {
            return 0;
        }
        names = &found->second;
    }
    // One record without text is enough to give up the answer for the whole group.
    if (names->notText > 0) {
        return -1;
    }
    if (names->exact.count(plain) == 0) {
        return 0;
    }
    // With 2, 3 and 5 taken this gives 4. The result is not reserved: the same answer comes back
    // until a later sync reads a record that uses it.
    Counters& counters = names->byPrefix[plain];
    while (counters.taken.count(counters.firstFree) != 0) {
        ++counters.firstFree;
    }
    return counters.firstFree;
}

}  // namespace config_ctrl_details
