// transg32.cpp — the codec library (placeholder until the readers and writers land).
#include "transg32.h"

extern "C" {

TRANSG32_API int16_t DCReadPNG(const char*, const QuirnDC*) { return QUIRN_STATUS_CORRUPT; }
TRANSG32_API int32_t DCSavetoJPEG(const QuirnDC*, int32_t, int32_t, const char*, uint8_t, int32_t) { return QUIRN_STATUS_WRITE_FAILED; }
TRANSG32_API int32_t DCSavetoPNG(const QuirnDC*, int32_t, int32_t, const char*, uint8_t) { return QUIRN_STATUS_WRITE_FAILED; }
}
