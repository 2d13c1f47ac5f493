// Decoders for the pictures held in binary fields: PNG, JPEG and BMP.
#pragma once

namespace kel::pictures {

void Register();

}  // namespace kel::pictures
