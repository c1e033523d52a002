// Shared precompiled header for widget code: pch_core.h plus QtGui and QtWidgets.
#pragma once
#include "pch_core.h"
#ifdef __cplusplus
#include <QtGui>
#include <QtWidgets>
#endif
