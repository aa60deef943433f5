/* The version resource's values, read by the program and by the Windows resource script. */
#pragma once

#define TALMORO_VERSION_NUMBERS 1, 0, 0, 1
#define TALMORO_VERSION_DOTTED "1.0.0.1"
#define TALMORO_COMPANY_NAME ""
#define TALMORO_FILE_DESCRIPTION "Talmoro MFC Application"
#define TALMORO_FILE_VERSION "1, 0, 0, 1"
#define TALMORO_INTERNAL_NAME "Talmoro"
#define TALMORO_LEGAL_TRADEMARKS ""
#define TALMORO_ORIGINAL_FILENAME "Talmoro.EXE"
#define TALMORO_PRODUCT_NAME "Talmoro Application"
#define TALMORO_PRODUCT_VERSION "1, 0, 0, 1"
