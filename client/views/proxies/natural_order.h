// Natural order of model texts for the sorting proxies: texts are compared as their UTF-8 bytes with
// kova::naturalLess / kova::naturalCompare (digit runs by value and before other characters, letters
// without regard to case).
#pragma once

#include <QString>

#include <vector>

class QAbstractItemModel;
class QModelIndex;
class QStringList;

namespace views::details {

bool naturalLessText(const QString& left, const QString& right);
// 0 for identical texts, negative when left sorts first, positive otherwise.
int naturalCompareText(const QString& left, const QString& right);

// The source columns of the header texts, in list order (-1 for a text no header has).
std::vector<int> sortColumnNumbers(const QAbstractItemModel* source, const QStringList& headers);

// Orders two top-level rows of the source by the columns' display texts in turn: the first column whose
// texts differ decides. Rows equal in every column are not less.
bool naturalLessByColumns(const QAbstractItemModel* source, int leftRow, int rightRow, const std::vector<int>& columns);

}  // namespace views::details
