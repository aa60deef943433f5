/* The version resource's values, read by the program and by the Windows resource script. */
#pragma once

#include "talmoro_version.h"

#define TALMORO_COMPANY_NAME ""
#define TALMORO_FILE_DESCRIPTION "Talmoro MFC Application"
#define TALMORO_FILE_VERSION TALMORO_VERSION_NUMBERS_TEXT
#define TALMORO_INTERNAL_NAME "Talmoro"
#define TALMORO_LEGAL_TRADEMARKS ""
#define TALMORO_ORIGINAL_FILENAME "Talmoro.EXE"
#define TALMORO_PRODUCT_NAME "Talmoro Application"
#define TALMORO_PRODUCT_VERSION TALMORO_VERSION_NUMBERS_TEXT
