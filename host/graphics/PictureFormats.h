// Picture formats: decoders turn the bytes of a picture (a binary field, a file) into pixels.
// The host reads its own bitmaps; libraries of other formats register a decoder.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "host/graphics/Graphics.h"

namespace kel {

KEL_EXCEPTION(EInvalidGraphic, Exception);

// Fills `into` and returns true when the bytes are of the decoder's formats; false otherwise.
// A decoder that recognises its format but finds the bytes damaged raises EInvalidGraphic.
using TPictureDecoder = std::function<bool(std::string_view bytes, TBitmap& into)>;

// A second decoder with the same name replaces the first.
void RegisterPictureDecoder(const std::string& name, TPictureDecoder decoder);

// Decodes `bytes` with the registered decoders, then as a device-independent bitmap. Empty
// bytes give an empty picture; bytes that no decoder takes raise EInvalidGraphic.
void LoadPictureFromBytes(std::string_view bytes, TPicture& picture);

}  // namespace kel
