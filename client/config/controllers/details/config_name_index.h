// The names in one column of a controller's records, grouped by parent, from which the controller picks
// a unique name without walking every record for every new one. It follows the record model by the
// model's change counts: appended rows are read as they come, any other change reads the rows again at
// the next question. Records are expected to change through the model (as views need it too).
//
//   index.sync(model, nameColumn);
//   const int counter = index.freeCounter("new polygon", "map uid");  // 0: the plain name is free
//
// UI thread only, like the controller that owns it.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

class AbstractBaseModel;

namespace config_ctrl_details {

class ConfigNameIndex {
public:
    // Brings the index up to the model's rows, reading the given column.
    void sync(const AbstractBaseModel& model, int column);
    // For the names under the parent (every record's for the empty parent): 0 when the plain name is free,
    // else the smallest counter from 2 whose "<plain>(<counter>)" is free; -1 when a record under the parent
    // holds no text in the column (the index does not answer for such columns).
    int freeCounter(const std::string& plain, const std::string& parentUid);

private:
    // The canonical counters (digits without a leading zero) of the names "<prefix>(<counter>)" of one prefix.
    struct Counters {
        std::unordered_set<int> taken;
        // Every counter from 2 below it is taken; names are only added between rebuilds, so it only grows.
        int firstFree = 2;
    };
    struct Names {
        std::unordered_set<std::string> exact;
        std::unordered_map<std::string, Counters> byPrefix;
        int notText = 0;
    };

    void clear();
    void add(Names& names, const std::string* text);

    int column_ = -1;
    uint64_t revision_ = 0;
    size_t rows_ = 0;
    std::unordered_map<std::string, Names> byParent_;
    Names all_;
};

}  // namespace config_ctrl_details
