/*
 * Holds the single unsynchronised counter that the marks of watched layouts increment.
 */
#include "client/viewer/layouts/layout_value.h"

namespace {

uint64_t layoutChangeCount = 0;

}  // namespace

uint64_t LayoutChangeMark::changes()
{
    return layoutChangeCount;
}

void LayoutChangeMark::count()
{
    ++layoutChangeCount;
}
